/*
 * Runs the process list, working-set trimming, power plan, focus and game session tools against a
 * simulated PC. A test first writes the machine's state into its TestPc, then obtains the App and
 * drives it either with send and a command name or by calling systools functions directly.
 * Outcomes are read back from the App's state, from the journal of trims, ended processes and
 * message boxes, from the command lines that ran, and from the notices that raised returns.
 * Journal and notices accumulate within a test, so checks in the middle of one look at the last
 * notice or compare counts.
 */
#include "systools/process_tools.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <tuple>

#include "services/undo_stack.hpp"
#include "systools_support.hpp"
#include "webhost/dispatcher.hpp"

namespace rgw::test {
namespace {

using nlohmann::json;

// With denied set the process is still listed, but trimming or ending it fails, which is how the
// tests reach the failure paths.
json proc(uint32_t pid, const std::string& name, uint64_t ws, bool denied = false) {
    return {{"pid", pid}, {"name", name}, {"workingSet", ws}, {"denied", denied}};
}

class ProcessTools : public ::testing::Test {
protected:
    // The table is written before a test calls pc.app(). Its rows differ on purpose: mixed-case
    // names test case folding, the empty name tests the placeholder, and the unreadable row has
    // the largest working set, so it would head the list if it were not dropped.
    void SetUp() override {
        pc.machine["processes"] =
            json::array({proc(0, "System Idle Process", 8),
                         proc(4, "System", 100),
                         proc(900, "Explorer.EXE", 900),
                         proc(1200, "chrome.exe", 4000),
                         proc(1300, "Steam.exe", 2500),
                         proc(1400, "rigwarden.exe", 700),
                         proc(1500, "", 50),
                         proc(1600, "locked.exe", 3000, true),
                         {{"pid", 1700}, {"name", "MsMpEng.exe"}, {"workingSet", 9000}, {"readable", false}}});
    }
    TestPc pc;
};

TEST_F(ProcessTools, ListIsSortedWithProtectedAndWhitelistedNamesLocked) {
    App& app = pc.app();
    // Steam.exe matches this entry because the process name is lower-cased before the comparison.
    app.settings.whitelist = {"steam.exe"};
    systools::refreshProcesses(app);
    std::vector<std::tuple<uint32_t, std::string, bool>> rows;
    for (const auto& r : app.systools.processes) rows.emplace_back(r.pid, r.name, r.locked);
    // Order counts here: rows descend by working set, 4000, 3000, 2500, 900, 700, 100, 50. The
    // third field is the protection flag, so locked.exe has false: its refusal shows only when
    // something tries to trim or end it.
    const std::vector<std::tuple<uint32_t, std::string, bool>> want = {
        {1200, "chrome.exe", false}, {1600, "locked.exe", false},   {1300, "Steam.exe", true},
        {900, "Explorer.EXE", true}, {1400, "rigwarden.exe", true}, {4, "System", true},
        {1500, "<unknown>", false}};
    EXPECT_EQ(rows, want);  // pid 0 and the process that cannot be read are left out
}

TEST_F(ProcessTools, WhitelistEntriesAreComparedAsStored) {
    App& app = pc.app();
    app.settings.whitelist = {"Steam.exe"};  // the lower-cased name never equals it
    systools::refreshProcesses(app);
    for (const auto& r : app.systools.processes) {
        if (r.pid == 1300) {
            EXPECT_FALSE(r.locked);
        }
    }
}

TEST_F(ProcessTools, TrimRamTrimsUnprotectedOnesAndCountsSuccesses) {
    App& app = pc.app();
    // No refreshProcesses comes first, so trimming does not depend on an earlier listing.
    send(app, "trimRam");
    std::set<std::string> trimmed;
    for (const auto& t : pc.journal("trim")) trimmed.insert(t.value("name", ""));
    // The journal keeps the raw empty name, not the "<unknown>" shown in the list. System,
    // Explorer.EXE and rigwarden.exe are protected and absent; the three names here make up the 3
    // in the notice.
    EXPECT_EQ(trimmed, (std::set<std::string>{"chrome.exe", "Steam.exe", ""}));
    // locked.exe refuses: it lowers the count only; MsMpEng.exe is not even listed
    EXPECT_EQ(raised(pc).back(), (Raised{"Done", "Trimmed working sets on 3 processes. Apps stay open."}));
}

TEST_F(ProcessTools, EndSelectedGatesAndEndsOnlyUnprotectedTicks) {
    App& app = pc.app();
    systools::refreshProcesses(app);
    systools::endSelected(app);
    EXPECT_EQ(raised(pc).back().text, "Nothing selected.");

    app.settings.familyMode = true;
    // This tick survives both refusals below, which is why chrome.exe is still ended at the end
    // without being selected again.
    systools::selectProcess(app, 1200, true);
    systools::endSelected(app);
    EXPECT_EQ(raised(pc).back().text, "Family mode \u2014 process kill locked.");
    app.settings.familyMode = false;

    app.games.running = true;
    systools::endSelected(app);
    EXPECT_EQ(raised(pc).back().text, "Game running \u2014 process tools paused.");
    app.games.running = false;

    systools::selectProcess(app, 900, true);   // explorer: protected, never ended
    systools::selectProcess(app, 1600, true);  // refuses to end
    systools::endSelected(app);
    const auto box = pc.journal("messageBox");
    ASSERT_EQ(box.size(), 1u);
    // Three rows are ticked, 900, 1200 and 1600, but the protected 900 is dropped before the
    // question is asked, so the user confirms 2.
    EXPECT_EQ(box[0].value("text", ""), "End 2 processes?");
    const auto ended = pc.journal("end");
    // Only a successful end reaches the journal; the refused 1600 shows up as an Issue notice
    // instead.
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].value("pid", 0), 1200);
    const auto r = raised(pc);
    EXPECT_EQ(r[r.size() - 2], (Raised{"Done", "Closed chrome.exe PID 1200"}));
    EXPECT_EQ(r.back(), (Raised{"Issue", "Failed locked.exe \u2014 Access is denied."}));
    for (const auto& row : app.systools.processes) EXPECT_NE(row.pid, 1200u);  // refreshed after
}

TEST_F(ProcessTools, EndSelectedAnsweredNoEndsNothing) {
    pc.machine["dialogAnswer"] = "no";
    App& app = pc.app();
    systools::refreshProcesses(app);
    systools::selectProcess(app, 1200, true);
    systools::endSelected(app);
    EXPECT_TRUE(pc.journal("end").empty());
    EXPECT_TRUE(raised(pc).empty());
}

// The game lock is the gameLock setting together with a running game; either alone lets it run.
TEST_F(ProcessTools, RamBoostPausesOnlyUnderTheGameLock) {
    const Raised paused{"Notice", "Game running \u2014 RAM Boost paused."};
    const Raised trimmed{"Notice", "Working sets trimmed. Use End selected only if you still want to close apps."};
    App& app = pc.app();
    for (const auto& [gameLock, running, want] :
         {std::tuple{true, true, paused}, std::tuple{false, true, trimmed}, std::tuple{true, false, trimmed}}) {
        SCOPED_TRACE(testing::Message() << "gameLock " << gameLock << ", game running " << running);
        app.settings.gameLock = gameLock;
        app.games.running = running;
        // The journal still holds the trims of earlier rounds, so growth during this round is what
        // counts, not whether it is empty.
        const size_t trimsBefore = pc.journal("trim").size();
        systools::ramBoost(app);
        EXPECT_EQ(raised(pc).back(), want);
        EXPECT_EQ(pc.journal("trim").size() > trimsBefore, want == trimmed);
    }
}

// ---- power plans and focus ---------------------------------------------------------------

const std::string kHighLine = "cmd.exe /C powercfg /setactive 8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c";
const std::string kBalancedLine = "cmd.exe /C powercfg /setactive 381b4222-f694-41f0-9685-ff5bb260df2e";

// Each undo entry names the opposite plan, the one to go back to: switching to High performance
// pushes "bal", switching to Balanced pushes "high". Entries are read oldest first.
TEST(PowerPlans, EachSwitchRunsPowercfgAndPushesTheWayBack) {
    TestPc pc;
    App& app = pc.app();
    send(app, "powerHigh");
    send(app, "powerBalanced");
    EXPECT_EQ(commandLines(pc), (std::vector<std::string>{kHighLine, kBalancedLine}));
    const auto undo = UndoStack::entries(app);
    ASSERT_EQ(undo.size(), 2u);
    EXPECT_EQ(std::tie(undo[0].kind, undo[0].text, undo[0].extra),
              std::make_tuple(2, std::string("bal"), std::string()));
    EXPECT_EQ(std::tie(undo[1].kind, undo[1].text, undo[1].extra),
              std::make_tuple(2, std::string("high"), std::string()));
    EXPECT_EQ(app.systools.undoCount, 2);
    EXPECT_EQ(raised(pc), (std::vector<Raised>{{"Done", "High performance."}, {"Done", "Balanced."}}));
}

TEST(PowerPlans, OnBatteryHighPerformanceIsBlockedWithoutAnUndoEntry) {
    TestPc pc;
    pc.machine["onBattery"] = true;
    App& app = started(pc);
    send(app, "powerHigh");
    EXPECT_EQ(app.systools.undoCount, 0);
    EXPECT_TRUE(commandLines(pc).empty());
    EXPECT_EQ(raised(pc), (std::vector<Raised>{{"Notice", "On battery \u2014 High Performance blocked."}}));
    send(app, "powerBalanced");  // no battery check
    EXPECT_EQ(app.systools.undoCount, 1);
}

TEST(PowerPlans, AFailedSwitchSaysSoAndLeavesTheUndoStackAsItWas) {
    TestPc pc;
    // The pattern matches only the High performance GUID, so the switch to Balanced below still
    // succeeds and pushes an entry to undo. It has to stay in step with kHighLine.
    pc.command(".*powercfg /setactive 8c5e7fda.*", 1);  // a machine without High performance
    App& app = pc.app();
    send(app, "powerHigh");
    EXPECT_EQ(app.systools.undoCount, 0);
    EXPECT_EQ(raised(pc),
              (std::vector<Raised>{{"Issue", "High performance could not be set (powercfg exit code 1)."}}));
    send(app, "powerBalanced");
    send(app, "undo");  // back to High performance fails: the way back is kept for another try
    EXPECT_EQ(raised(pc).back(), (Raised{"Issue", "High performance could not be set (powercfg exit code 1)."}));
    const auto undo = UndoStack::entries(app);
    ASSERT_EQ(undo.size(), 1u);
    EXPECT_EQ(std::tie(undo[0].kind, undo[0].text), std::make_tuple(2, std::string("high")));
}

// The same command toggles the session. Turning it off switches to Balanced as a new change
// instead of consuming the first undo entry, hence two entries.
TEST(FocusSession, TwiceTurnsItOnAndOffWithTwoUndoEntries) {
    TestPc pc;
    pc.machine["processes"] = json::array({proc(10, "game.exe", 100)});
    App& app = pc.app();
    send(app, "focus");
    EXPECT_TRUE(app.systools.focusOn);
    EXPECT_EQ(raised(pc),
              (std::vector<Raised>{{"Done", "High performance."},
                                   {"Done", "Trimmed working sets on 1 processes. Apps stay open."},
                                   {"Done",
                                    "Focus session on: High performance, RAM trimmed. Windows notifications are "
                                    "not changed."}}));
    send(app, "focus");
    EXPECT_FALSE(app.systools.focusOn);
    EXPECT_EQ(raised(pc).back(), (Raised{"Done", "Focus session ended."}));
    EXPECT_EQ(commandLines(pc), (std::vector<std::string>{kHighLine, kBalancedLine}));
    EXPECT_EQ(app.systools.undoCount, 2);
}

TEST(FocusSession, OnBatteryTrimsWithoutHighPerformance) {
    TestPc pc;
    pc.machine["onBattery"] = true;
    App& app = started(pc);
    send(app, "focus");
    EXPECT_TRUE(app.systools.focusOn);
    EXPECT_EQ(raised(pc).front(), (Raised{"Notice", "On battery \u2014 Focus will not force High Performance."}));
    // No plan was switched, so there is nothing to undo, yet the session still counts as on.
    EXPECT_TRUE(commandLines(pc).empty());
    EXPECT_EQ(app.systools.undoCount, 0);
}

// ---- game session -------------------------------------------------------------------------

TEST(GameSession, SummaryReadsMinutesSecondsPeakAndChange) {
    // 125'000 ms is 125 s, or 2m 5s. The last two arguments are byte counts whose difference is
    // printed without a sign: here it falls by 1 << 30, below it grows by 2048, which reads 2.0 KB
    // as units step by 1024.
    EXPECT_EQ(systools::gameSessionSummary("cs2.exe", 125'000, 71, 100ull << 30, 99ull << 30),
              "cs2.exe ran 2m 5s. RAM peak 71%. C: changed 1.0 GB.");
    // Part seconds are cut off, not rounded: 59'999 ms gives 59s, not 1m 0s.
    EXPECT_EQ(systools::gameSessionSummary("x.exe", 59'999, 5, 1000, 3048),
              "x.exe ran 0m 59s. RAM peak 5%. C: changed 2.0 KB.");
}

TEST(GameSession, StartsWithTheGameAndReportsWhenItCloses) {
    TestPc pc;
    pc.machine["memory"] = {{"loadPercent", 40}};
    App& app = started(pc);
    EXPECT_FALSE(app.systools.session.active);
    pc.sim().processes.liveInput(R"(process start {"pid":700,"name":"cs2.exe"})");
    // The session follows the process table through refreshSnapshot: one call after the start
    // opens it, one after the end closes it and writes the recap.
    systools::refreshSnapshot(app);
    EXPECT_TRUE(app.systools.session.active);
    EXPECT_EQ(app.systools.session.game, "cs2.exe");
    pc.sim().processes.liveInput("process end 700");
    systools::refreshSnapshot(app);
    EXPECT_FALSE(app.systools.session.active);
    const std::string recap = app.edge.recap;
    // The seconds come from the real run time, so the pattern accepts any number; the peak is 40
    // because the simulated memory load stays there.
    EXPECT_TRUE(std::regex_match(recap, std::regex(R"(cs2\.exe ran 0m \d+s\. RAM peak 40%\. C: changed 0\.0 B\.)")))
        << recap;
    EXPECT_EQ(raised(pc), (std::vector<Raised>{{"Notice", recap}}));
    const auto snaps = app.snaps.list();
    ASSERT_FALSE(snaps.empty());
    EXPECT_EQ(snaps.back().label, "game session");
}

}  // namespace
}  // namespace rgw::test
