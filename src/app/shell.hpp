#pragma once
// The application shell around the page: tray, hotkey, hide-to-tray, the
// Sunday scheduled clean and the shell's own page commands.
#include "platform/platform.hpp"

namespace rgw {

struct App;

inline constexpr const char* kTrayTip = "Rigwarden \u2014 Ctrl+Shift+Q queue";

enum TrayMenuId { kMenuShow = 1, kMenuExit = 2, kMenuQuickOptimize = 3, kMenuPreQueue = 4 };

// Routes tray clicks, menu choices and the hotkey to the program.
class TrayHandler final : public platform::TrayEvents {
public:
    explicit TrayHandler(App& app) : app_(app) {}
    void trayShow() override;
    void trayMenu(int itemId) override;
    void hotkey() override;
    void sessionEnding() override;

private:
    App& app_;
};

// The part of the shutdown order that must be done before the process may
// end: the quit request, the running task's grace, the protection threads,
// settings and store saved, the timer resolution and the presence pipe let
// go. At the end of the Windows session it runs on its own, from the tray;
// the shutdown after the loop, if Windows lets it come, runs it again, which
// only saves the same state once more.
void stopAndSave(App& app);

// Writes the activity log to rigwarden_log.txt beside the executable.
void exportLog(App& app);
// Called every 30 s by the fallback loop.
void scheduledCleanCheck(App& app);

// The pre-queue ritual the tray and the hotkey start; its feature fills it in.
void preQueueAction(App& app);
// Quick Optimize and the pre-queue ritual as named tasks, from the tray, the
// hotkey and the Sunday schedule; nothing starts while another task runs.
void startQuickOptimize(App& app);
void startPreQueue(App& app);

}  // namespace rgw
