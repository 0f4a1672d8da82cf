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
    {"quickOptimize", Runs::Task, run<quickOptimize>},
    {"scan", Runs::Task, run<scanTargets>},
    {"scanToggle", Runs::Inline, scanToggle},
    {"cleanSelected", Runs::Task, run<cleanSelected>},
    {"deepClean", Runs::Task, run<deepClean>},
    {"thumbnails", Runs::Task, run<clearThumbnails>},
    {"recycle", Runs::Task, run<emptyRecycleBin>},
    {"quarantineRestore", Runs::Task, run<restoreLatest>},
    {"quarantineEmpty", Runs::Task, run<emptyQuarantine>},
    {"storageScan", Runs::Task, run<StorageScan::run>},
    {"deleteDumps", Runs::Task, run<deleteCrashDumps>},
};

}  // namespace

std::span<const Command> cleaningCommands() {
    return kCleaningCommands;
}

}  // namespace rgw
