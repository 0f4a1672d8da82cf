#include "systools/repair_tools.hpp"

#include "app/app.hpp"
#include "systools/command_runner.hpp"

namespace rgw::systools {

namespace {

struct RepairTool {
    bool updateGate;         // refused while Windows Update works
    const char* adminLabel;  // Administrator gate label, or none
    const char* boxTitle;    // confirmation box (when confirmClean is on), or none
    const char* boxText;
    const char* restoreLabel;  // restore point label, or none
    const char* commandLine;
    const char* runningNotice;
    bool finalIsDone;  // the final notice's kind: Done, else Notice
    const char* finalText;
};

constexpr RepairTool kSfc{true,
                          "This action",
                          "SFC",
                          "System File Checker can take 10\u201320 minutes. UI will stay in Working.",
                          "SFC",
                          "sfc /scannow",
                          "SFC running. Leave the app open.",
                          true,
                          "SFC finished."};
constexpr RepairTool kDism{false,
                           "This action",
                           "DISM",
                           "DISM can take 10\u201320 minutes.",
                           "DISM",
                           "DISM /Online /Cleanup-Image /RestoreHealth",
                           "DISM running. Leave the app open.",
                           true,
                           "DISM finished."};
constexpr RepairTool kComponentCleanup{false,
                                       "Component cleanup (DISM)",
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       "DISM /Online /Cleanup-Image /StartComponentCleanup",
                                       nullptr,
                                       true,
                                       "Component cleanup requested."};
constexpr RepairTool kChkdsk{
    false,   nullptr, "CHKDSK",           "Schedule CHKDSK on reboot?", nullptr, "echo Y | chkdsk C: /F",
    nullptr, false,   "CHKDSK scheduled."};

void runRepairTool(App& app, const RepairTool& t) {
    if (t.updateGate && app.sys.facts().updateBusy) {
        app.notices.notice("Windows Update is busy. Don't run SFC now.");
        return;
    }
    if (t.adminLabel && !requireAdmin(app, t.adminLabel)) return;
    if (t.boxTitle && app.settings.confirmClean && !app.pc.shell.askYesNo(t.boxTitle, t.boxText)) return;
    if (t.restoreLabel) RestorePoint::create(app, t.restoreLabel);
    if (t.runningNotice) app.notices.notice(t.runningNotice);
    // The exit code is not looked at: the final notice is the same either way.
    CommandRunner::run(app, t.commandLine, nullptr);
    if (t.finalIsDone)
        app.notices.done(t.finalText);
    else
        app.notices.notice(t.finalText);
}

}  // namespace

void runSfc(App& app) {
    runRepairTool(app, kSfc);
}
void runDism(App& app) {
    runRepairTool(app, kDism);
}
void runComponentCleanup(App& app) {
    runRepairTool(app, kComponentCleanup);
}
void scheduleChkdsk(App& app) {
    runRepairTool(app, kChkdsk);
}

}  // namespace rgw::systools
