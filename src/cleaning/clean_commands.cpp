/*
 * Connects the cleaning commands to the actions that carry them out. Actions that need nothing
 * from the page go through the run template, which drops the message; scanToggle and openFolder
 * take a list position from the message's key instead. The finished table is handed out by
 * cleaningCommands.
 */
#include "cleaning/clean_actions.hpp"
#include "cleaning/clean_targets.hpp"
#include "cleaning/quarantine.hpp"
#include "common/text.hpp"
#include "core/app.hpp"
#include "core/command.hpp"

namespace rgw {

namespace {

// The action is a template argument, so each one gets its own plain function with the handler
// signature and the table can stay constexpr.
template <void (*action)(App&)>
void run(App& app, const PageMessage&) {
    action(app);
}

// A key that is not a number reads as 0, like atoi.
void scanToggle(App& app, const PageMessage& m) {
    CleanTargets::toggle(app, leadingInt(m.key));
}

// Opens a folder of the last storage scan in Explorer: the key is its place in that list, never a path.
void openFolder(App& app, const PageMessage& m) {
    std::string path;
    // At most four digits, so std::stoul can neither throw nor overflow: 12 is looked up, while
    // -1, 12a and an empty key leave path empty.
    if (!m.key.empty() && m.key.size() <= 4 && m.key.find_first_not_of("0123456789") == std::string::npos) {
        const size_t i = std::stoul(m.key);
        std::lock_guard lock(app.clean.lock);
        if (i < app.clean.folders.size()) path = app.clean.folders[i].path;
    }
    if (path.empty()) {
        app.notices.notice("That folder is not in the list any more. Scan large folders again.");
        return;
    }
    if (app.pc.files.type(path) != platform::PathType::Directory) {
        app.notices.notice(path + " is gone. Scan large folders again.");
        return;
    }
    if (app.pc.shell.open(path))
        app.notices.done("Opened " + path + " in Explorer.");
    else
        app.notices.issue("Windows could not open " + path + ".");
}

// Actions that scan, move or delete files run as Task; the two Inline ones only flip a tick or
// open a folder.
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
    {"openFolder", Runs::Inline, openFolder, "Open folder"},
};

}  // namespace

std::span<const Command> cleaningCommands() {
    return kCleaningCommands;
}

}  // namespace rgw
