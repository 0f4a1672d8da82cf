#include "protection/guard.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>

#include "protect_support.hpp"
#include "protection/protect_json.hpp"
#include "protection/protect_quarantine.hpp"
#include "protection/repair.hpp"

namespace rgw::test {
namespace {

namespace fs = std::filesystem;

class DiscordGuard : public ::testing::Test {
protected:
    DiscordGuard() {
        pc.machine["clock"] = "2026-12-13T03:15:00";
        pc.machine["clockFrozen"] = true;
        install(pc, coreDir(), kStock);
        install(pc, coreDir("DiscordPTB", "app-1.0.100"), kStock);
    }
    ~DiscordGuard() override { pc.app().protection.shutDown(); }

    protection::Protection& p() { return pc.app().protection; }
    void start(bool autoRestore) {
        p().guard.start(autoRestore);
        ASSERT_TRUE(waitForEvent(pc.app(), "\"ev\":\"guardStatus\"", seen));
    }
    // Discord runs and quits when asked to close.
    void discordRunning() {
        pc.machine["processes"] = {{{"pid", 7},
                                    {"name", "Discord.exe"},
                                    {"path", kLocal + "\\Discord\\app-1.0.9001\\Discord.exe"},
                                    {"closesOnRequest", true}}};
    }
    std::vector<std::string> alerts() const {
        std::vector<std::string> out;
        for (const auto& m : seen)
            if (m.find("\"ev\":\"guardAlert\"") != std::string::npos) out.push_back(m);
        return out;
    }

    TestPc pc;
    std::vector<std::string> seen;
};

TEST(DiscordGuardNoDiscord, WatchesNothingAndStops) {
    TestPc pc;
    std::vector<std::string> seen;
    pc.app().protection.guard.start(true);
    ASSERT_TRUE(waitForEvent(pc.app(), "{\"running\":true,\"watching\":0}", seen));
    pc.app().protection.guard.join();
    EXPECT_TRUE(waitForEvent(pc.app(), "{\"running\":false}", seen));
}

TEST_F(DiscordGuard, ReportsATamperedLoaderOnceWhenRestoreIsOff) {
    start(false);
    EXPECT_NE(seen.back().find("\"watching\":2"), std::string::npos);
    // A stock update of another flavor stays silent; the writes to one loader make one alert.
    install(pc, coreDir("DiscordPTB", "app-1.0.101"), kStock);
    pc.file(loader(), "x");
    pc.file(loader(), kEvil + "//" + std::string(300, 'x'));
    ASSERT_TRUE(waitForEvent(pc.app(), "\"ev\":\"guardAlert\"", seen));
    ASSERT_TRUE(waitForEvent(pc.app(), "Open Discord Protection to repair them.", seen));
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));  // room for a repeat to show
    waitForEvent(pc.app(), "", seen, 0);
    ASSERT_EQ(alerts().size(), 1u);
    const std::string a = alerts().at(0);
    EXPECT_NE(a.find("\"path\":" + protection::dpQuote(loader()) + ",\"flavor\":\"Discord\""), std::string::npos);
    EXPECT_NE(a.find("\"restored\":false,\"qid\":\"\",\"error\":\"\",\"extras\":0}"), std::string::npos);
    EXPECT_TRUE(protection::quarantineList(p()).empty());
    EXPECT_FALSE(pc.journal("balloon").empty());  // the user hears of it with the page closed
}

TEST_F(DiscordGuard, RestoresAtOnceAndClosesDiscord) {
    discordRunning();
    start(true);
    pc.file(loader(), kEvil);
    ASSERT_TRUE(waitForEvent(pc.app(), "\"ev\":\"guardAlert\"", seen));
    const std::string a = alerts().at(0);
    EXPECT_NE(a.find("\"restored\":true"), std::string::npos) << a;
    EXPECT_EQ(pc.read(loader()), kStock);
    const auto items = protection::quarantineList(p());
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].kind, "backup");
    EXPECT_EQ(pc.read(items[0].stored), kEvil);
    EXPECT_NE(a.find("\"qid\":\"" + items[0].id + "\""), std::string::npos);
    EXPECT_EQ(pc.journal("close").size(), 1u);
    EXPECT_TRUE(pc.sim().processes.list().empty());
}

// A stealer that rewrites the loader again and again never gets to keep it:
// each rewrite is repaired, and past two in a few minutes the user hears that
// something on the PC keeps rewriting Discord, with what to do about it.
TEST_F(DiscordGuard, KeepsRepairingARewrittenLoaderAndSaysSomethingKeepsRewritingIt) {
    start(true);
    for (int round = 1; round <= 4; ++round) {
        pc.file(loader(), kEvil + "// round " + std::to_string(round));
        std::vector<std::string> mine;
        ASSERT_TRUE(waitForEvent(pc.app(), "\"ev\":\"guardAlert\"", mine));
        for (auto& m : mine) seen.push_back(m);
    }
    const auto a = alerts();
    ASSERT_EQ(a.size(), 4u);
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_NE(a[i].find("\"restored\":true"), std::string::npos) << i;
        EXPECT_EQ(a[i].find("\"rewriting\":true") != std::string::npos, i >= 2) << i;
    }
    EXPECT_EQ(pc.read(loader()), kStock);
    EXPECT_EQ(protection::quarantineList(p()).size(), 4u);
    waitForEvent(pc.app(), "", seen, 0);
    EXPECT_EQ(countHolding(seen, "Something on this PC keeps rewriting Discord's files."), 2u);
    EXPECT_EQ(countHolding(seen, "Microsoft Defender full scan and turn off startup programs"), 2u);
}

// Restore off: the same infection again, its time set back as before, after
// the user repaired the first one, is a new alert: the guard goes by content.
TEST_F(DiscordGuard, TheSameRewriteAfterARepairIsAlertedAgainWhateverItsTime) {
    start(false);
    const auto back = fs::file_time_type::clock::now() - std::chrono::hours(24 * 30);
    for (int round = 1; round <= 2; ++round) {
        pc.file(loader(), kEvil);
        fs::last_write_time(pc.host(loader()), back);
        std::vector<std::string> mine;
        ASSERT_TRUE(waitForEvent(pc.app(), "\"ev\":\"guardAlert\"", mine)) << round;
        for (auto& m : mine) seen.push_back(m);
        ASSERT_TRUE(protection::repairInstall(p(), loader(), true).ok);  // the tab's Repair
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));    // the guard sees it stock
    }
    EXPECT_EQ(alerts().size(), 2u);
}

// The user put a changed loader back from the quarantine (a client mod): the
// guard leaves it as it is, and watches it again once it changes.
TEST_F(DiscordGuard, ALoaderTheUserRestoredIsLeftAloneUntilItChangesAgain) {
    start(true);
    pc.file(loader(), kEvil);
    ASSERT_TRUE(waitForEvent(pc.app(), "\"restored\":true", seen));
    const auto items = protection::quarantineList(p());
    ASSERT_EQ(items.size(), 1u);
    p().command("dpQuarantineRestore", items[0].id, "");
    ASSERT_TRUE(waitForEvent(pc.app(), "\"ev\":\"quarantineRestore\"", seen));
    EXPECT_EQ(countHolding(seen, "{\"ok\":true,\"id\":\"" + items[0].id + "\",\"error\":\"\",\"guardWatches\":true}"),
              1u);
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));  // room for the guard to undo it
    waitForEvent(pc.app(), "", seen, 0);
    EXPECT_EQ(alerts().size(), 1u);
    EXPECT_EQ(pc.read(loader()), kEvil);
    pc.file(loader(), kEvil + "// changed by something else");
    std::vector<std::string> later;
    ASSERT_TRUE(waitForEvent(pc.app(), "\"ev\":\"guardAlert\"", later));
    EXPECT_EQ(countHolding(later, "\"restored\":true"), 1u);
    EXPECT_EQ(pc.read(loader()), kStock);
}

// A flavor installed while the guard runs is watched at once, and the guard
// still counts as running.
TEST_F(DiscordGuard, AFlavorInstalledWhileTheGuardRunsIsWatched) {
    start(false);
    install(pc, coreDir("DiscordCanary", "app-1.0.50"), kStock);
    ASSERT_TRUE(waitForEvent(pc.app(), "{\"running\":true,\"watching\":3}", seen));
    EXPECT_TRUE(p().guard.running());
    pc.file(loader("DiscordCanary", "app-1.0.50"), kEvil);
    ASSERT_TRUE(waitForEvent(pc.app(), "\"ev\":\"guardAlert\"", seen));
    EXPECT_EQ(countHolding(seen, "\"path\":" + protection::dpQuote(loader("DiscordCanary", "app-1.0.50"))), 1u);
}

// Installs behind links: a change in the folder a link points at is seen,
// for a link there from the start and for one made while the guard runs.
TEST_F(DiscordGuard, ChangesBehindLinkedInstallFoldersRaiseTheAlert) {
    const std::string elsewhere = "C:\\Stash\\core";
    install(pc, elsewhere, kStock);
    pc.junction(coreDir("Discord", "app-1.0.9001", "discord_desktop_core-2"), elsewhere);
    const std::string tree = "C:\\Stash\\app";
    install(pc, tree + "\\modules\\discord_desktop_core-1\\discord_desktop_core", kStock);
    start(false);
    pc.file(elsewhere + "\\index.js", kEvil);
    ASSERT_TRUE(waitForEvent(pc.app(), "\"ev\":\"guardAlert\"", seen));
    EXPECT_EQ(countHolding(
                  seen, "\"path\":" + protection::dpQuote(coreDir("Discord", "app-1.0.9001", "discord_desktop_core-2") +
                                                          "\\index.js")),
              1u);
    pc.junction(kLocal + "\\Discord\\app-1.0.9999", tree);
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));  // the guard takes in the new link
    pc.file(tree + "\\modules\\discord_desktop_core-1\\discord_desktop_core\\index.js", kEvil);
    std::vector<std::string> later;
    ASSERT_TRUE(waitForEvent(pc.app(), "\"ev\":\"guardAlert\"", later));
    EXPECT_EQ(countHolding(later, "\"path\":" + protection::dpQuote(loader("Discord", "app-1.0.9999"))), 1u);
    EXPECT_EQ(pc.read(elsewhere + "\\index.js"), kEvil);  // nothing is written through a link
}

// More changes at once than the notification buffer holds: the guard looks
// at every loader instead of missing the one that matters.
TEST_F(DiscordGuard, AnOverflowLooksAtEveryLoader) {
    start(false);
    const fs::path staged = pc.dir() / "staged";
    const std::string rel = "modules/discord_desktop_core-1/discord_desktop_core/";
    fs::create_directories(staged / rel);
    std::ofstream(staged / rel / "index.js") << kEvil;
    std::ofstream(staged / rel / "core.asar") << "asar";
    for (int i = 0; i < 600; ++i)
        std::ofstream(staged / ("cache_entry_with_a_rather_long_name_" + std::to_string(i) + ".bin")) << i;
    fs::rename(staged, pc.host(kLocal + "\\Discord") / "app-1.0.9002");
    ASSERT_TRUE(waitForEvent(pc.app(), "\"ev\":\"guardAlert\"", seen));
    EXPECT_NE(alerts()[0].find("app-1.0.9002"), std::string::npos);
}

// Windows may name the changed loader by its folders' 8.3 names, which match
// no install's path: the loader is looked at all the same.
TEST_F(DiscordGuard, ALoaderNamedByShortFolderNamesStillRaisesTheAlert) {
    pc.machine["shortNames"] = {{kLocal + "\\Discord\\app-1.0.9001", "APP-10~1.900"},
                                {kLocal + "\\Discord\\app-1.0.9001\\modules\\discord_desktop_core-1", "DISCOR~1"}};
    start(false);
    pc.file(loader(), kEvil);
    ASSERT_TRUE(waitForEvent(pc.app(), "\"ev\":\"guardAlert\"", seen));
    EXPECT_EQ(countHolding(seen, "\"path\":" + protection::dpQuote(loader())), 1u);
}

// The user believes the guard is on: a guard that cannot run says so on the
// page and in the tray, and counts as stopped.
TEST_F(DiscordGuard, AGuardThatCannotWatchIsReported) {
    pc.machine["folderWatch"] = false;
    p().guard.start(true);
    ASSERT_TRUE(waitForEvent(pc.app(), "Discord Guard stopped:", seen));
    EXPECT_EQ(countHolding(seen, "{\"running\":false,\"error\":\"this PC offers no folder change notification\"}"), 1u);
    EXPECT_EQ(countHolding(seen, "\"running\":true"), 0u);
    EXPECT_FALSE(p().guard.running());
    p().guard.join();
    ASSERT_EQ(pc.journal("balloon").size(), 1u);
    EXPECT_EQ(pc.journal("balloon")[0]["title"], "Discord Guard");
}

// The tab asks for the state again and again: a guard that cannot watch is
// not restarted by each ask, reports its failure once, and counts as not running.
TEST_F(DiscordGuard, AGuardThatCannotWatchReportsOnceAndStaysNotRunning) {
    pc.machine["folderWatch"] = false;
    p().command("dpGetState", "", "");
    ASSERT_TRUE(waitForEvent(pc.app(), "Discord Guard stopped:", seen));
    for (int i = 0; i < 3; ++i) {
        p().command("dpGetState", "", "");
        const auto events = drainEvents(pc.app());
        ASSERT_EQ(countHolding(events, "\"ev\":\"state\""), 1u);
        EXPECT_EQ(countHolding(events,
                               "\"guardRunning\":false,"
                               "\"guardError\":\"this PC offers no folder change notification\""),
                  1u);
        seen.insert(seen.end(), events.begin(), events.end());
    }
    EXPECT_FALSE(p().guard.running());
    p().guard.join();
    for (auto& m : drainEvents(pc.app())) seen.push_back(std::move(m));
    EXPECT_EQ(countHolding(seen, "Discord Guard stopped:"), 1u);
    EXPECT_EQ(countHolding(seen, "\"ev\":\"guardStatus\",\"payload\":{\"running\":true"), 0u);
    EXPECT_EQ(pc.journal("balloon").size(), 1u);
}

// Stopping the guard from the UI thread returns while a repair it started is
// still under way; the repair then finishes and is reported.
TEST_F(DiscordGuard, StopDoesNotWaitForARepairInProgress) {
    discordRunning();
    start(true);
    std::unique_lock quarantine(p().quarantineLock);  // the repair's backup waits here
    pc.file(loader(), kEvil);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (pc.journal("close").empty() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(pc.journal("close").size(), 1u);  // the repair has begun
    auto stopped = std::async(std::launch::async, [&] { p().guard.stop(); });
    const bool returned = stopped.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    quarantine.unlock();
    EXPECT_TRUE(returned);
    ASSERT_TRUE(waitForEvent(pc.app(), "{\"running\":false}", seen));
    ASSERT_EQ(alerts().size(), 1u);
    EXPECT_NE(alerts()[0].find("\"restored\":true"), std::string::npos);
    EXPECT_EQ(pc.read(loader()), kStock);
}

// Discord uninstalled and installed again: the page sees the watch go, and the
// new install is watched without the user turning the guard off and on.
TEST_F(DiscordGuard, AFolderThatWentAwayIsWatchedAgainWhenItIsBack) {
    start(false);
    fs::remove_all(pc.host(kLocal + "\\Discord"));
    std::vector<std::string> gone, back;
    ASSERT_TRUE(waitForEvent(pc.app(), "{\"running\":true,\"watching\":1}", gone));
    install(pc, coreDir(), kStock);
    ASSERT_TRUE(waitForEvent(pc.app(), "{\"running\":true,\"watching\":2}", back));
    pc.file(loader(), kEvil);
    ASSERT_TRUE(waitForEvent(pc.app(), "\"ev\":\"guardAlert\"", back));
    EXPECT_EQ(countHolding(back, "\"path\":" + protection::dpQuote(loader())), 1u);
}

TEST_F(DiscordGuard, RestoreModeChangesWithoutARestart) {
    start(false);
    p().guard.start(true);
    pc.file(loader(), kEvil);
    ASSERT_TRUE(waitForEvent(pc.app(), "\"ev\":\"guardAlert\"", seen));
    EXPECT_NE(alerts()[0].find("\"restored\":true"), std::string::npos);
    EXPECT_EQ(countHolding(seen, "\"ev\":\"guardStatus\""), 1u);
}

}  // namespace
}  // namespace rgw::test
