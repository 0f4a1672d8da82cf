#include "app/shell.hpp"

#include <chrono>

#include "app/run.hpp"
#include "cleaning/clean_actions.hpp"
#include "common/text.hpp"
#include "common/version.hpp"
#include "core/app.hpp"
#include "core/page_host.hpp"
#include "core/run_log.hpp"
#include "discord/account_link.hpp"
#include "discord/rich_presence.hpp"
#include "games/edge_tools.hpp"
#include "persistence/store_file.hpp"
#include "services/command_runner.hpp"
#include "update/updater.hpp"
#include "webhost/dispatcher.hpp"
#include "webhost/host_window.hpp"
#include "webhost/state_snapshot.hpp"

namespace rgw {

void TrayHandler::trayShow() {
    bringHostToFront(app_);
}

void TrayHandler::trayMenu(int itemId) {
    switch (itemId) {
        case kMenuShow: bringHostToFront(app_); break;
        case kMenuExit: app_.requestQuit(); break;
        case kMenuQuickOptimize: startQuickOptimize(app_); break;
        case kMenuPreQueue: startPreQueue(app_); break;
        default: break;
    }
}

void TrayHandler::hotkey() {
    startPreQueue(app_);
}

// As the tray's Exit, with the saving done before this returns: the loop
// only gets to its shutdown if Windows has not ended the process by then.
void TrayHandler::sessionEnding() {
    app_.requestQuit();
    stopAndSave(app_);
}

void stopAndSave(App& app) {
    // A running task sees the quit request: cleans and restores stop between
    // two files and a console tool is left running, so it ends within moments.
    // One stuck in a single long step is not waited for beyond this.
    diagnostic("shutting down");
    app.quitRequested = true;
    // A side command's tool sees the quit request too and is left running, so
    // this returns within moments; its notices come before the tray goes.
    app.side.stop();
    app.tasks.waitFor(kTaskGraceOnExit);
    if (app.tasks.busy()) diagnostic("a task is still running; saving without waiting for it");
    app.protection.shutDown();
    endLinkDiscord(app, std::chrono::milliseconds(500));
    saveSettingsAndStore(app);
    app.pc.system.releaseTimerResolution();
    richPresenceClose(app);
}

// Started under their command names, like the page's own, so the page shows
// them running and gets their outcome.
void startQuickOptimize(App& app) {
    app.tasks.start(
        "quickOptimize", commandLabel("quickOptimize"), [&app] { quickOptimize(app); }, TaskOrigin::Shell);
}

void startPreQueue(App& app) {
    app.tasks.start(
        "preQueue", commandLabel("preQueue"), [&app] { preQueueAction(app); }, TaskOrigin::Shell);
}

void scheduledCleanCheck(App& app) {
    if (!app.settings.scheduleOn) return;
    const auto now = app.pc.clock.localNow();
    if (now.weekday != 0 || now.hour != app.settings.scheduleHour) return;
    if (app.store.lastScheduledRun != 0) {
        const auto last = app.pc.clock.local(app.store.lastScheduledRun);
        if (last.year == now.year && last.yearDay == now.yearDay) return;
    }
    if (app.gameLocked()) return;
    app.store.lastScheduledRun = app.pc.clock.unixNow();
    StoreFile::save(app);
    app.notices.balloon("Scheduled clean", "Sunday quiet optimize starting.", platform::BalloonIcon::Info);
    startQuickOptimize(app);
}

void exportLog(App& app) {
    // Done either way, as the log dock always said: the file is a convenience copy.
    app.pc.files.write(app.exeFile("rigwarden_log.txt"), app.log.exportText());
    app.notices.done("Log exported.");
}

// The tray and the hotkey leave the selected game as it is.
void preQueueAction(App& app) {
    edge::preQueue(app);
}

// ---- the shell's page commands ----------------------------------------------------

namespace {

bool isOn(const std::string& v) {
    return v == "1" || v == "true";
}

void uiReady(App& app, const PageMessage&) {
    // A page that just loaded shows its figures at once, not after the next timed snapshot.
    pushState(app);
    postUpdateOffer(app);
}

void openSite(App& app, const PageMessage&) {
    app.pc.shell.open(kProductSite);
    app.log.add(std::string("Opened ") + kProductSiteName + " in your browser.", kLightGrey);
}

void setOpt(App& app, const PageMessage& m) {
    const bool on = isOn(m.user);
    Settings& s = app.settings;
    if (m.key == "toasts")
        s.toasts = on;
    else if (m.key == "rpc")
        s.rpc = on;
    else if (m.key == "tray")
        s.trayClose = on;
    else if (m.key == "confirm")
        s.confirmClean = on;
    else if (m.key == "gameLock")
        s.gameLock = on;
    else if (m.key == "fade")
        s.rgbFadeEnabled = on;
    StoreFile::save(app);
}

// The page tells when its window comes to the front or leaves it: balloons are for a user who is elsewhere.
void pageFront(App& app, const PageMessage& m) {
    app.notices.setPageInFront(isOn(m.key));
}

// The elevated instance takes over through the single-instance hand-over; a
// declined prompt leaves this one running as it was.
void restartElevated(App& app, const PageMessage&) {
    if (app.sys.facts().admin) {
        app.notices.notice("Rigwarden already runs as administrator.");
        return;
    }
    restartAsAdmin(app);
}

void saveSettings(App& app, const PageMessage&) {
    saveSettingsAndStore(app);
    app.notices.done("Saved.");
}

constexpr Command kShellCommands[] = {
    {"uiReady", Runs::Inline, uiReady, "Page ready"},
    {"openSite", Runs::Inline, openSite, "Open web site"},
    {"setOpt", Runs::Inline, setOpt, "Save option"},
    {"saveSettings", Runs::Inline, saveSettings, "Save settings"},
    {"pageFront", Runs::Inline, pageFront, "Page in front"},
    {"restartAsAdmin", Runs::Inline, restartElevated, "Restart as administrator"},
};

}  // namespace

std::span<const Command> shellCommands() {
    return kShellCommands;
}

}  // namespace rgw
