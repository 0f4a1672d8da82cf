/*
 * Tests the scheduled clean and the tray on a simulated PC. A test gets its App from a TestPc,
 * calls a shell function or feeds lines to the tray, and reads the result from the store, the
 * finished tasks or the journal. Work runs as tasks, so app.tasks.wait() comes before a check on
 * its outcome. The clock is set before the first pc.app().
 */
#include "app/shell.hpp"

#include <gtest/gtest.h>

#include "common/text.hpp"
#include "persistence/store_file.hpp"
#include "support/test_pc.hpp"
#include "webhost/dispatcher.hpp"
#include "webhost/host_window.hpp"

namespace rgw {
namespace {

// 2026-12-13 is a Sunday.
struct ScheduleCase {
    const char* clock;
    bool scheduleOn;
    // The window is this whole hour: with 3, both 03:00:00 and 03:59:59 run and 04:00:00 does not.
    int hour;
    bool runs;
};

TEST(ScheduledClean, RunsOnlyOnSundayInItsHour) {
    const ScheduleCase cases[] = {
        {"2026-12-13T03:00:00", true, 3, true},   {"2026-12-13T03:59:59", true, 3, true},
        {"2026-12-13T04:00:00", true, 3, false},  {"2026-12-12T03:10:00", true, 3, false},  // Saturday
        {"2026-12-13T03:10:00", false, 3, false}, {"2026-12-13T21:30:00", true, 21, true},
    };
    for (const auto& c : cases) {
        // A new PC for each case, so a run recorded by one cannot hold back the next.
        test::TestPc pc;
        pc.machine["clock"] = c.clock;
        App& app = pc.app();
        app.settings.scheduleOn = c.scheduleOn;
        app.settings.scheduleHour = c.hour;
        scheduledCleanCheck(app);
        app.tasks.wait();
        const bool ran = app.store.lastScheduledRun != 0;
        EXPECT_EQ(ran, c.runs) << c.clock;
        // The journal is tested for emptiness first, because the cases that do not run have no
        // entry 0 to read.
        EXPECT_EQ(!pc.journal("balloon").empty() && pc.journal("balloon")[0]["title"] == "Scheduled clean", c.runs)
            << c.clock;
    }
}

TEST(ScheduledClean, OncePerSundayEvenAcrossARestart) {
    test::TestPc pc;
    pc.machine["clock"] = "2026-12-13T03:05:00";
    {
        App& app = pc.app();
        app.settings.scheduleOn = true;
        scheduledCleanCheck(app);
        app.tasks.wait();
        ASSERT_NE(app.store.lastScheduledRun, 0);
    }
    pc.restart();
    App& app = pc.app();
    loadPersistedState(app);  // the last run comes back from the store
    // On again for the second App, so only the stored last run can hold the clean back.
    app.settings.scheduleOn = true;
    const auto before = pc.journal("balloon").size();
    scheduledCleanCheck(app);
    app.tasks.wait();
    EXPECT_EQ(pc.journal("balloon").size(), before);

    // 604800 seconds lead from 2026-12-13 03:05 to 2026-12-20 03:05. scheduleHour is never set
    // here, so the test relies on its default matching 03:05.
    pc.sim().clock.advance(7 * 24 * 3600);  // next Sunday, same hour
    scheduledCleanCheck(app);
    app.tasks.wait();
    EXPECT_GT(pc.journal("balloon").size(), before);
}

TEST(ScheduledClean, WaitsWhileAGameRunsWithoutRecordingARun) {
    test::TestPc pc;
    pc.machine["clock"] = "2026-12-13T03:05:00";
    App& app = pc.app();
    app.settings.scheduleOn = true;
    app.games.running = true;
    scheduledCleanCheck(app);
    // A skipped check must leave this at 0, or the clean would count as done for that Sunday and
    // not start after the game.
    EXPECT_EQ(app.store.lastScheduledRun, 0);
    // The game still runs; without the lock it no longer holds the clean back.
    app.settings.gameLock = false;
    scheduledCleanCheck(app);
    app.tasks.wait();
    EXPECT_NE(app.store.lastScheduledRun, 0);
}

TEST(Tray, MenuItemsAndTheHotkeyReachTheirActions) {
    test::TestPc pc;
    App& app = pc.app();
    TrayHandler handler(app);
    auto& tray = pc.sim().tray;
    tray.install(handler, kTrayTip);
    // Injected lines reach the handler only when pump() is called.
    tray.inject("menu 3");
    tray.pump();
    app.tasks.wait();
    // Started under its name, so the page gets its outcome like a click's.
    auto finished = app.tasks.takeFinished();
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0].cmd, "quickOptimize");
    EXPECT_EQ(finished[0].label, "Quick Optimize");
    EXPECT_FALSE(finished[0].notices.empty());
    tray.inject("hotkey");
    tray.inject("menu 99");  // a menu closed with Escape chooses nothing
    tray.pump();
    app.tasks.wait();
    // takeFinished() hands over each outcome once, so Quick Optimize is not in this second list.
    finished = app.tasks.takeFinished();
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0].cmd, "preQueue");
    EXPECT_FALSE(app.quitRequested);
    tray.inject("menu 2");
    tray.pump();
    EXPECT_TRUE(app.quitRequested);
    EXPECT_EQ(pc.journal("tray").at(0)["tip"], "Rigwarden \u2014 Ctrl+Shift+Q queue");
}

TEST(Tray, HidingWithToastsOffShowsNoBalloon) {
    test::TestPc pc;
    App& app = pc.app();
    app.settings.toasts = false;
    hideToTray(app);
    EXPECT_TRUE(pc.journal("balloon").empty());
    app.settings.toasts = true;
    hideToTray(app);
    EXPECT_EQ(pc.journal("balloon").at(0)["title"], "Rigwarden");
}

TEST(Tray, ATaskTheTrayStartsGetsOneBalloonForItsOutcomeOnlyWhileThePageIsNotInFront) {
    test::TestPc pc;
    pc.file("C:\\Users\\Gamer\\AppData\\Local\\Temp\\setup.log", std::string(3000, 't'));
    App& app = pc.app();
    app.settings.toasts = true;
    startQuickOptimize(app);
    app.tasks.wait();
    auto balloons = pc.journal("balloon");
    ASSERT_EQ(balloons.size(), 1u);
    EXPECT_EQ(balloons[0]["title"], "Quick Optimize");
    // Only the fixed start is compared; what follows the tilde is the result of the run.
    EXPECT_TRUE(startsWith(balloons[0]["text"].get<std::string>(), "Quick Optimize done: ~"));

    onWebMessage(app, R"({"cmd":"pageFront","key":"1"})");
    startQuickOptimize(app);
    app.tasks.wait();
    // Still the one balloon from the first run, since the page is now in front.
    EXPECT_EQ(pc.journal("balloon").size(), 1u);

    // A command the page sent is answered on the page, in front or not.
    onWebMessage(app, R"({"cmd":"pageFront","key":"0"})");
    onWebMessage(app, R"({"cmd":"quickOptimize"})");
    app.tasks.wait();
    onWebMessage(app, R"({"cmd":"trimRam"})");
    app.tasks.wait();
    EXPECT_EQ(pc.journal("balloon").size(), 1u);
}

}  // namespace
}  // namespace rgw
