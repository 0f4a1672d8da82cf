#include "app/app.hpp"
#include "cleaning/clean_actions.hpp"
#include "cleaning/clean_targets.hpp"
#include "cleaning/quarantine.hpp"
#include "common/text.hpp"
#include "webhost/dispatcher.hpp"

namespace rgw {

namespace {

template <void (*action)(App&)>
void run(App& app, const PageMessage&) {
    action(app);
}

// A key that is not a number reads as 0, like atoi.
void scanToggle(App& app, const PageMessage& m) {
    CleanTargets::toggle(app, leadingInt(m.key));
}

constexpr Command kCleaningCommands[] = {
    {"quickOptimize", Runs::Task, run<quickOptimize>, "Quick Optimize"},
    {"scan", Runs::Task, run<scanTargets>, "Scan"},
    {"scanToggle", Runs::Inline, scanToggle, "Tick clean target"},
    {"cleanSelected", Runs::Task, run<cleanSelected>, "Clean selected files"},
    {"deepClean", Runs::Task, run<deepClean>, "Deep Clean"},
    {"thumbnails", Runs::Task, run<clearThumbnails>, "Clear thumbnails"},
    {"recycle", Runs::Task, run<emptyRecycleBin>, "Empty Recycle Bin"},
    {"quarantineRestore", Runs::Task, run<restoreLatest>, "Restore latest quarantine"},
    {"quarantineEmpty", Runs::Task, run<emptyQuarantine>, "Empty quarantine"},
    {"storageScan", Runs::Task, run<StorageScan::run>, "Storage scan"},
    {"deleteDumps", Runs::Task, run<deleteCrashDumps>, "Delete crash dumps"},
};

}  // namespace

std::span<const Command> cleaningCommands() {
    return kCleaningCommands;
}

}  // namespace rgw
