/*
 * Feeds page messages to the native command dispatcher and checks the JSON it posts back, with an
 * App running on a simulated PC and a host that only records. A message text goes through
 * onWebMessage, an inline command's answer is posted before that call returns, and a state
 * snapshot usually follows it. Task commands are acknowledged as started, and their lines and
 * outcome are posted when the test calls postTaskOutcomes. The tests therefore index the posted
 * list by position and clear it between phases. Handlers in the test table share a text and a hold
 * flag with the tests, and that flag must be released before anyone waits for the task runner.
 */
#include "webhost/dispatcher.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "common/text.hpp"
#include "core/page_host.hpp"
#include "games/edge_text.hpp"
#include "support/test_pc.hpp"
#include "webhost/state_snapshot.hpp"

namespace rgw {
namespace {

// A page host that keeps what the native side posts.
class RecordingHost final : public PageHost {
public:
    bool start(App&) override { return true; }
    void stop() override {}
    void post(const std::string& json) override { posted.push_back(json); }
    bool pageReady() override { return true; }
    // Nothing arrives through the host: the tests hand their message texts to onWebMessage
    // themselves.
    std::optional<std::string> nextMessage() override { return std::nullopt; }
    void show(App&) override {}
    // Kept in posting order, which the tests rely on when they index it. Clear it to look at one
    // phase alone.
    std::vector<std::string> posted;
    // Every posted message but those of the given type.
    std::vector<nlohmann::json> parsed(const std::string& without = {}) const {
        std::vector<nlohmann::json> out;
        for (const auto& p : posted) {
            auto j = nlohmann::json::parse(p);
            // A message with no type reads as an empty type here, so it is kept whatever type is
            // being left out.
            if (without.empty() || j.value("type", "") != without) out.push_back(std::move(j));
        }
        return out;
    }
};

struct DispatchFixture : ::testing::Test {
    test::TestPc pc;
    RecordingHost host;
    // Bound from pc, so pc has to be declared first: members are initialised in declaration order.
    // The reference belongs to the App that exists at this point, so a test that restarts the PC
    // must fetch the App again.
    App& app = pc.app();
    DispatchFixture() { app.host = &host; }
};

TEST(PageMessage, FieldReadingRule) {
    // The wanted values run cmd, key, user, pass. Scalars become text, with a fraction written to
    // six decimals (1.5 gives 1.500000), null and absent fields become empty, and arrays or
    // objects come through as compact JSON. A top level that is no object, or text that does not
    // parse, gives a message with all four fields empty.
    const struct {
        const char* text;
        PageMessage want;
    } cases[] = {
        {R"({"cmd":"setOpt","key":"tray","user":"1"})", {"setOpt", "tray", "1", ""}},
        {R"({"cmd":"x","key":true,"user":false,"pass":null})", {"x", "true", "false", ""}},
        {R"({"cmd":"x","key":42,"user":-7,"pass":1.5})", {"x", "42", "-7", "1.500000"}},
        {R"({"cmd":"x","key":[1,"a"],"user":{"b":2}})", {"x", "[1,\"a\"]", "{\"b\":2}", ""}},
        {R"(["cmd","x"])", {}},
        {"not json", {}},
    };
    for (const auto& c : cases) {
        const PageMessage m = readPageMessage(c.text);
        EXPECT_EQ(m.cmd, c.want.cmd) << c.text;
        EXPECT_EQ(m.key, c.want.key) << c.text;
        EXPECT_EQ(m.user, c.want.user) << c.text;
        EXPECT_EQ(m.pass, c.want.pass) << c.text;
    }
}

// Builds balanced empty arrays, so nested(2) is "[[]]", two levels deep.
std::string nested(int depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

TEST(PageMessage, NestingBeyondTheLimitReadsAsUnparsableText) {
    // The enclosing object counts as a level too. With limit - 1 arrays inside it the message is
    // exactly at the limit and is read; with limit arrays it is one level over, and even its cmd
    // is lost.
    const int limit = kMaxMessageDepth;
    const struct {
        std::string text;
        PageMessage want;
    } cases[] = {
        {R"({"cmd":"x","key":)" + nested(limit - 1) + "}", {"x", nested(limit - 1), "", ""}},
        {R"({"cmd":"x","key":)" + nested(limit) + "}", {}},
        {R"({"cmd":"scanToggle","key":)" + nested(100'000) + "}", {}},
        // Brackets inside strings are text, an escaped quote does not end a string...
        {R"({"cmd":"x","key":")" + std::string(200, '[') + R"(\"{"})", {"x", std::string(200, '[') + "\"{", "", ""}},
        // ...and an escaped backslash does not hide the quote after it.
        {R"({"cmd":"x","key":"\\","user":)" + nested(limit) + "}", {}},
        {"]]]" + std::string(limit + 1, '['), {}},
    };
    for (const auto& c : cases) {
        const PageMessage m = readPageMessage(c.text);
        // Cut to 80 characters so that a failure does not print the 200,000 brackets of the
        // deepest case.
        const std::string shown = c.text.substr(0, 80);
        EXPECT_EQ(m.cmd, c.want.cmd) << shown;
        EXPECT_EQ(m.key, c.want.key) << shown;
        EXPECT_EQ(m.user, c.want.user) << shown;
    }
}

TEST(WinFit, SizesAreClampedToTheScreenAndA420Minimum) {
    // On 1366x768 the largest size is 1342x720, which is 24 less in width and 48 less in height. A
    // key without an x takes the default width of 1280. An empty side beside an x is raised to the
    // minimum instead, so "1280x" gives a height of 420 and "x800" gives a width of 420, with 800
    // cut to 720.
    const struct {
        const char* key;
        int w, h;
    } cases[] = {
        {"1320x900", 1320, 720},  // 1366x768 screen: height capped at 768 - 48
        {"", 1280, 720},         {"wide", 1280, 720},   {"x800", 420, 720},
        {"1280x", 1280, 420},    {"300x300", 420, 420}, {"5000x5000", 1342, 720},
    };
    for (const auto& c : cases) {
        const FitSize s = fitClientSize(c.key, 1366, 768);
        EXPECT_EQ(s.width, c.w) << c.key;
        EXPECT_EQ(s.height, c.h) << c.key;
    }
}

TEST_F(DispatchFixture, EachCommandIsAnsweredWithItsOwnResultNeverAnOlderLine) {
    app.notices.done("Scan complete ~799.9 MB");  // an earlier action's line
    onWebMessage(app, R"({"cmd":"copyIp"})");     // unknown
    onWebMessage(app, "garbage");                 // malformed: an empty command
    // A second older line, with quotes and a backslash in it, is placed just before the save, so
    // an answer that merely repeated the latest line would show up.
    app.notices.done("Say \"hi\" \\ there");
    onWebMessage(app, R"({"cmd":"saveSettings"})");
    const auto msgs = host.parsed();
    // Three commands, with an acknowledgement and a snapshot for each: the answers are at 0, 2 and
    // 4, the snapshots at 1, 3 and 5.
    ASSERT_EQ(msgs.size(), 6u);
    EXPECT_EQ(msgs[0]["text"], "Unknown command.");
    EXPECT_EQ(msgs[0]["ok"], false);
    EXPECT_EQ(msgs[0]["cmd"], "copyIp");
    EXPECT_EQ(msgs[1]["type"], "state");
    EXPECT_EQ(msgs[2]["text"], "Unreadable message.");
    EXPECT_EQ(msgs[2]["ok"], false);
    EXPECT_EQ(msgs[3]["type"], "state");
    // Lines raised through notices carry a prefix of ten characters and a space, so substr(11)
    // leaves the bare text. The two fixed answers above have no such prefix and are compared
    // whole.
    EXPECT_EQ(msgs[4]["text"].get<std::string>().substr(11), "Saved.");
    EXPECT_EQ(msgs[4]["ok"], true);
    EXPECT_EQ(msgs[4]["toast"], true);
    EXPECT_EQ(msgs[4]["kind"], "done");
    EXPECT_EQ(msgs[4]["label"], "Save settings");
    // Looks at the raw text to show that the prefix opens with a bracket, which the substr above
    // skips over.
    EXPECT_NE(host.posted[4].find("\"text\":\"["), std::string::npos);
}

TEST_F(DispatchFixture, ADeeplyNestedMessageIsAnsweredLikeUnparsableText) {
    // The cmd stands before the deep part and would be readable by itself, yet the whole message
    // is rejected and scanToggle is not named in the answer.
    onWebMessage(app, R"({"cmd":"scanToggle","key":)" + nested(100'000) + "}");
    const auto msgs = host.parsed();
    ASSERT_EQ(msgs.size(), 2u);
    EXPECT_EQ(msgs[0]["text"], "Unreadable message.");
    EXPECT_EQ(msgs[0]["ok"], false);
    EXPECT_EQ(msgs[1]["type"], "state");
}

// Rows whose actions raise what the test puts here.
std::string saying;
void sayDone(App& app, const PageMessage&) {
    app.notices.done(saying);
}
// The issue is raised in the middle, so an answer built from the first or the last line would be
// wrong and the test would notice.
void sayIssueAfterDone(App& app, const PageMessage&) {
    app.notices.done("Looked at the adapter.");
    app.notices.issue(saying);
    app.notices.plain("Nothing was changed.");
}
void sayNothing(App&, const PageMessage&) {}
// Atomic because the test's thread changes it while the task polls it from another.
std::atomic<bool> holdTask{false};
// Stops between its first line and the last two, which gives the tests a steady point where one
// line and a progress of 1 out of 4 are out and the task is still busy.
void slowTask(App& app, const PageMessage&) {
    app.notices.plain("Working...");
    TaskRunner::progress(1, 4);
    while (holdTask) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    app.notices.done("Freed ~621.6 MB");
    app.notices.notice("2 files were in use.");
}
// The label ends up in what the page shows: "Open audio: done." for a handler that said nothing,
// "Clean selected files started..." for a task.
const Command kTestTable[] = {
    {"say", Runs::Inline, sayDone, "Say it"},
    {"refuse", Runs::Inline, sayIssueAfterDone, "Set DNS"},
    {"quietly", Runs::Inline, sayNothing, "Open audio"},
    {"slow", Runs::Task, slowTask, "Clean selected files"},
};

struct TableFixture : DispatchFixture {
    TableFixture() { useCommandTable(kTestTable); }
    // Runs before the base fixture's members go away, so a task still running has its App and host
    // until it ends. It also covers a test that left early on a failed ASSERT. The hold must be
    // released before the wait, which would otherwise not return, and the table is taken off only
    // once no task is running.
    ~TableFixture() override {
        holdTask = false;
        app.tasks.wait();
        // The table is set without naming an App, so it would stay in force after this fixture if
        // it were not taken off here.
        useCommandTable({});
    }
};

TEST_F(TableFixture, AcknowledgementsCarryOutsideTextAsValidJson) {
    // Covers control characters, a zero byte and a lone 0xE9, which is not valid UTF-8. The second
    // text needs its explicit length of 24: built from the literal alone it would end at the zero
    // byte, after 15 characters.
    const std::string texts[] = {
        "Public IP 1.2.3.4\tproxy\nvia",
        std::string("ipconfig: \x1b[0m\a\0 adapter", 24),
        "Whitelisted caf\xE9.exe",
    };
    for (const auto& t : texts) {
        host.posted.clear();
        saying = t;
        onWebMessage(app, R"({"cmd":"say"})");
        const auto msgs = host.parsed();  // throws on invalid JSON
        ASSERT_EQ(msgs.size(), 2u);
        // The expected text is what validUtf8 makes of the input, so the bad byte may be altered
        // while valid text, control characters included, has to match that result exactly.
        EXPECT_EQ(msgs[0]["text"].get<std::string>().substr(11), validUtf8(t));
    }
}

TEST_F(TableFixture, AnInlineCommandIsAnsweredWithWhatItDidAndARefusalIsNotOk) {
    saying = "DNS change needs Administrator.";
    onWebMessage(app, R"({"cmd":"refuse"})");
    onWebMessage(app, R"({"cmd":"quietly"})");
    const auto msgs = host.parsed();
    ASSERT_EQ(msgs.size(), 4u);
    // The Issue answers, not the Done before it or the grey line after it.
    EXPECT_EQ(msgs[0]["ok"], false);
    EXPECT_EQ(msgs[0]["kind"], "issue");
    EXPECT_EQ(msgs[0]["text"].get<std::string>().substr(11), "DNS change needs Administrator.");
    // Nothing said: no toast, and not the previous command's line either.
    EXPECT_EQ(msgs[2]["ok"], true);
    EXPECT_EQ(msgs[2]["toast"], false);
    // Made from the row's label, and without the prefix that raised lines carry.
    EXPECT_EQ(msgs[2]["text"], "Open audio: done.");
}

TEST_F(TableFixture, EachLineATaskRaisesReachesThePageAsItIsRaisedAndTheStatusShowsIt) {
    // Set before the command is sent; otherwise the task could run to its end before the test
    // looks at it.
    holdTask = true;
    onWebMessage(app, R"({"cmd":"slow"})");
    // The task is past its first line and its progress, and held before the next line (a bound
    // against hanging). The progress comes after the line: waiting for the line alone can read it unset.
    for (int i = 0; i < 5000 && app.tasks.running().total == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Drops the start acknowledgement and its snapshot, so what follows comes from
    // postTaskOutcomes alone.
    host.posted.clear();
    postTaskOutcomes(app);
    auto msgs = host.parsed();
    ASSERT_EQ(msgs.size(), 2u);
    EXPECT_EQ(msgs[0]["type"], "taskNote");
    EXPECT_EQ(msgs[0]["cmd"], "slow");
    EXPECT_EQ(msgs[0]["label"], "Clean selected files");
    EXPECT_EQ(msgs[0]["kind"], "plain");
    EXPECT_EQ(msgs[0]["text"].get<std::string>().substr(11), "Working...");
    EXPECT_EQ(msgs[1]["type"], "state");
    EXPECT_EQ(msgs[1]["busy"], true);
    EXPECT_EQ(msgs[1]["status"], "Working...");
    // The same line serves as the status and as the task's step, both without the prefix that the
    // note's text has.
    EXPECT_EQ(msgs[1]["taskStep"], "Working...");
    EXPECT_EQ(msgs[1]["taskDone"], 1);
    EXPECT_EQ(msgs[1]["taskTotal"], 4);

    host.posted.clear();
    holdTask = false;
    // Once this returns, the last two lines and the outcome are all waiting, so a single
    // postTaskOutcomes must deliver them together.
    app.tasks.wait();
    postTaskOutcomes(app);
    msgs = host.parsed();
    // Two notes, the outcome and one snapshot. "Working..." was passed on in the first round and
    // is not sent again.
    ASSERT_EQ(msgs.size(), 4u);
    // The rest of its lines, in the order raised, then its outcome.
    EXPECT_EQ(msgs[0]["type"], "taskNote");
    EXPECT_EQ(msgs[0]["kind"], "done");
    EXPECT_EQ(msgs[1]["type"], "taskNote");
    EXPECT_EQ(msgs[1]["kind"], "notice");
    EXPECT_EQ(msgs[1]["text"].get<std::string>().substr(11), "2 files were in use.");
    EXPECT_EQ(msgs[2]["type"], "taskDone");
    EXPECT_EQ(msgs[3]["type"], "state");
    EXPECT_EQ(msgs[3]["busy"], false);
    EXPECT_EQ(msgs[3]["taskStep"], "");
    EXPECT_EQ(msgs[3]["taskTotal"], 0);
}

TEST_F(TableFixture, ATaskIsAcknowledgedAsStartedAndItsOutcomeFollowsWhenItEnds) {
    // An older line that must not be taken for the task's start acknowledgement.
    app.notices.done("Scan complete ~799.9 MB");
    holdTask = true;
    onWebMessage(app, R"({"cmd":"slow"})");
    auto msgs = host.parsed();
    ASSERT_EQ(msgs.size(), 2u);
    EXPECT_EQ(msgs[0]["ok"], true);
    EXPECT_EQ(msgs[0]["kind"], "start");
    EXPECT_EQ(msgs[0]["toast"], false);
    EXPECT_EQ(msgs[0]["text"].get<std::string>().substr(11), "Clean selected files started...");
    // The snapshot says what runs, so the page can show it.
    EXPECT_EQ(msgs[1]["busy"], true);
    EXPECT_EQ(msgs[1]["task"], "slow");
    EXPECT_EQ(msgs[1]["taskLabel"], "Clean selected files");

    // Its first line is passed on before the refusal below, so that answer stands alone.
    for (int i = 0; i < 5000 && app.tasks.running().step.empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    postTaskOutcomes(app);
    host.posted.clear();
    onWebMessage(app, R"({"cmd":"slow"})");  // refused while the first runs
    postTaskOutcomes(app);                   // nothing has ended yet
    msgs = host.parsed();
    // Both messages belong to the refusal, its answer and its snapshot; postTaskOutcomes adds
    // nothing while there is no new line and no ended task.
    ASSERT_EQ(msgs.size(), 2u);
    EXPECT_EQ(msgs[0]["ok"], false);
    EXPECT_EQ(msgs[0]["toast"], true);
    // Cut at 10 rather than 11, so the space that closes the prefix is compared too.
    EXPECT_EQ(msgs[0]["text"].get<std::string>().substr(10), " Already working.");

    host.posted.clear();
    holdTask = false;
    app.tasks.wait();
    postTaskOutcomes(app);
    postTaskOutcomes(app);  // an outcome is sent once
    msgs = host.parsed("taskNote");
    ASSERT_EQ(msgs.size(), 2u);
    EXPECT_EQ(msgs[0]["type"], "taskDone");
    EXPECT_EQ(msgs[0]["cmd"], "slow");
    EXPECT_EQ(msgs[0]["label"], "Clean selected files");
    EXPECT_EQ(msgs[0]["ok"], true);
    // The outcome repeats all lines of the task in the order raised, including the one already
    // sent as a note. The refusal answered in between is not among them.
    const auto& n = msgs[0]["notices"];
    ASSERT_EQ(n.size(), 3u);
    EXPECT_EQ(n[0]["kind"], "plain");
    EXPECT_EQ(n[1]["kind"], "done");
    EXPECT_EQ(n[1]["text"].get<std::string>().substr(11), "Freed ~621.6 MB");
    EXPECT_EQ(n[2]["kind"], "notice");
    EXPECT_EQ(msgs[1]["type"], "state");
    EXPECT_EQ(msgs[1]["busy"], false);
    EXPECT_EQ(msgs[1]["task"], "");
}

TEST(CommandTables, EveryCommandHasAHumanLabel) {
    for (const auto& table : commandTables())
        for (const auto& c : table) {
            // Has to stop the test here, because the next check builds a std::string from the
            // label, and that is undefined for a null pointer.
            ASSERT_NE(c.label, nullptr) << c.name;
            EXPECT_NE(std::string(c.label), c.name);
        }
}

// The page holds a task command's button while another task runs; the side
// and inline commands stay clickable. Its list follows the tables.
TEST(CommandTables, ThePageKnowsWhichCommandsAreTasks) {
    // Reads the page's script from the source tree. If it cannot be opened the text is empty and
    // the first search below fails the test.
    std::ifstream in(std::string(RGW_TEST_DIR) + "/../src/assets/page/js/commands.mjs");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t from = text.find("export const TASKS = new Set([");
    ASSERT_NE(from, std::string::npos);
    const size_t to = text.find("]);", from);
    ASSERT_NE(to, std::string::npos);
    std::set<std::string> page;
    // Matches only names made of letters in double quotes. A task name with a digit, or one
    // written in single quotes, would be missed and the sets would differ.
    const std::regex name("\"([A-Za-z]+)\"");
    // Kept in a variable because the regex iterators point into it during the loop.
    const std::string list = text.substr(from, to - from);
    for (std::sregex_iterator it(list.begin(), list.end(), name), end; it != end; ++it) page.insert((*it)[1]);
    std::set<std::string> native;
    for (const auto& table : commandTables())
        for (const auto& c : table)
            if (c.runs == Runs::Task) native.insert(c.name);
    // Compares both ways: a task missing from the page's list fails, and so does a page entry that
    // no table runs as a task.
    EXPECT_EQ(page, native);
}

TEST_F(DispatchFixture, SetOptAcceptsOnlyOneAndTrueAsOnAndSavesTheStore) {
    const struct {
        const char* key;
        const char* user;
        // A pointer to member lets one loop set and check a different setting for each row.
        bool Settings::*field;
        bool want;
    } cases[] = {
        {"tray", "true", &Settings::trayClose, true},
        {"tray", "yes", &Settings::trayClose, false},
        {"toasts", "0", &Settings::toasts, false},
        {"confirm", "1", &Settings::confirmClean, true},
        {"gameLock", "false", &Settings::gameLock, false},
        {"fade", "1", &Settings::rgbFadeEnabled, true},
        {"rpc", "TRUE", &Settings::rpc, false},
    };
    for (const auto& c : cases) {
        // Starts from the opposite value, so a command that changed nothing would fail. "yes" and
        // "TRUE" must switch a setting off, since the match is exact and case counts.
        app.settings.*c.field = !c.want;
        dispatch(app, {"setOpt", c.key, c.user, ""});
        EXPECT_EQ(app.settings.*c.field, c.want) << c.key << "=" << c.user;
    }
    dispatch(app, {"setOpt", "unknownOption", "1", ""});
    EXPECT_TRUE(pc.exists("C:\\Users\\Gamer\\AppData\\Local\\Rigwarden\\rgw.store"));
}

TEST_F(DispatchFixture, ATaskCommandWhileATaskRunsIsRefusedAndItsAckSaysSo) {
    std::atomic<bool> release{false};
    // Occupies the runner directly, without a command, so the only messages posted are those for
    // the refused one.
    ASSERT_TRUE(app.tasks.start([&] {
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }));
    onWebMessage(app, R"({"cmd":"restorePoint"})");
    // Released and waited for before the checks, because the task reads this local variable by
    // reference and a failed ASSERT would leave the function.
    release = true;
    app.tasks.wait();
    const auto msgs = host.parsed();
    ASSERT_EQ(msgs.size(), 2u);
    EXPECT_EQ(msgs[0]["text"].get<std::string>().substr(10), " Already working.");
    EXPECT_EQ(msgs[0]["ok"], false);
    EXPECT_TRUE(pc.journal("command").empty());  // the refused restore point never ran

    onWebMessage(app, R"({"cmd":"restorePoint"})");
    app.tasks.wait();
    // Exactly one console command after the second try: the refused request was dropped, not
    // queued to run later.
    EXPECT_EQ(pc.journal("command").size(), 1u);
}

TEST_F(DispatchFixture, UiReadySendsThePendingUpdateOnceAndDpCommandsGetNoAnswer) {
    app.update.setOffer({true, "https://rigwarden.gg/rigwarden.exe", "", ""});
    onWebMessage(app, R"({"cmd":"uiReady"})");
    onWebMessage(app, R"({"cmd":"uiReady"})");
    onWebMessage(app, R"({"cmd":"dpScan"})");
    onWebMessage(app, R"({"cmd":"skipUpdate"})");
    const auto msgs = host.parsed();
    // Each uiReady is answered by a snapshot first; the update and its notice come once.
    ASSERT_EQ(msgs.size(), 4u);
    EXPECT_EQ(msgs[0]["type"], "state");
    EXPECT_EQ(msgs[1]["type"], "update");
    EXPECT_EQ(msgs[1]["msg"], "Update available.");
    EXPECT_EQ(msgs[2]["ok"], false);
    EXPECT_EQ(msgs[3]["type"], "state");
    EXPECT_FALSE(app.update.offer().pending);
}

TEST_F(DispatchFixture, UiReadyIsAnsweredWithASnapshotAndNoAcknowledgement) {
    app.sys.ramLoad = 37;
    app.sys.computerName = "RIG-7";
    for (int load = 0; load < 2; ++load) {  // every load of the page, a reload too
        host.posted.clear();
        onWebMessage(app, R"({"cmd":"uiReady"})");
        const auto msgs = host.parsed();
        ASSERT_EQ(msgs.size(), 1u);
        EXPECT_EQ(msgs[0]["type"], "state");
        EXPECT_EQ(msgs[0]["ram"], 37);
        EXPECT_EQ(msgs[0]["host"], "RIG-7");
        EXPECT_FALSE(msgs[0]["ver"].get<std::string>().empty());
    }
}

TEST_F(DispatchFixture, WindowCommandsGoToTheHostWithoutAcknowledgement) {
    pc.machine["screen"] = {{"width", 1366}, {"height", 768}};
    pc.restart();
    // Fetched again after the restart and given the host again. It hides the fixture's reference,
    // which was bound before the restart.
    App& app = pc.app();
    app.host = &host;
    onWebMessage(app, R"({"cmd":"winFit","key":"1320x900"})");
    onWebMessage(app, R"({"cmd":"winMax"})");
    ASSERT_EQ(host.posted.size(), 1u);
    // The window is centred on the full screen: (1366 - 1320) / 2 = 23 and (768 - 720) / 2 = 24.
    // The height of 900 was first cut to 720. winMax adds no posted message.
    EXPECT_EQ(host.posted[0], R"({"type":"rgwHost","op":"fit","w":1320,"h":720,"x":23,"y":24})");

    // This setting decides what closing means: with it on, the program stays and shows a balloon;
    // with it off, the same command requests the exit and stops the host.
    app.settings.trayClose = true;
    onWebMessage(app, R"({"cmd":"winClose"})");
    EXPECT_FALSE(app.quitRequested);
    EXPECT_EQ(pc.journal("balloon").back()["text"], "Still running in the tray. Double-click to restore.");
    app.settings.trayClose = false;
    onWebMessage(app, R"({"cmd":"winClose"})");
    EXPECT_TRUE(app.quitRequested);
    EXPECT_TRUE(app.hostStop);
}

TEST_F(DispatchFixture, OpenSiteOpensTheProductSiteWithAGreyLine) {
    onWebMessage(app, R"({"cmd":"openSite"})");
    EXPECT_EQ(pc.journal("open").at(0)["target"], "https://rigwarden.gg");
    EXPECT_EQ(app.log.lines().back().colour.r, kLightGrey.r);
}

TEST_F(DispatchFixture, StateMembersComeInTheirFixedOrder) {
    app.systools.adapters.push_back({"Ethernet \"LAN\"", "192.168.1.20", "1.1.1.1", "192.168.1.1"});
    app.selectedAdapterIndex = 5;  // past the list: the first adapter is reported
    app.sys.computerName = "PC\t\"one\"\\\nx";
    // Parsed as ordered_json because the plain json type sorts its keys and would hide the order
    // under test.
    const auto j = nlohmann::ordered_json::parse(buildState(app));
    std::vector<std::string> keys;
    for (const auto& [k, v] : j.items()) keys.push_back(k);
    // The full list in order, so adding, moving or removing a snapshot member means changing it
    // here as well.
    const std::vector<std::string> want = {
        "type",      "ver",       "updateAvail", "updateUrl", "updateMsg", "ram",       "disk",      "admin",
        "reboot",    "gpu",       "host",        "tunes",     "status",    "diskPct",   "diskTotal", "busy",
        "task",      "taskLabel", "taskStep",    "taskSecs",  "taskDone",  "taskTotal", "pubIp",     "speedPing",
        "speedDl",   "discord",   "installed",   "nic",       "ipv4",      "dns",       "gw",        "scan",
        "scanStale", "procs",     "folders",     "edge",      "audioFx",   "drives",    "ramHist"};
    EXPECT_EQ(keys, want);
    EXPECT_EQ(j["nic"], "Ethernet \"LAN\"");
    EXPECT_EQ(j["host"], "PC\"one\"\\\nx");  // tab dropped, line break kept as \n
    EXPECT_EQ(j["discord"]["name"], "Quillhaven");
    EXPECT_EQ(j["edge"]["drvKind"], "Unknown");
    EXPECT_EQ(j["audioFx"]["style"], "off");

    app.systools.adapters.clear();
    // A total of zero must give 0 percent, not a division by zero.
    app.sys.diskTotal = 0;
    const auto k = nlohmann::json::parse(buildState(app));
    EXPECT_FALSE(k.contains("nic"));
    EXPECT_EQ(k["diskPct"], 0);
}

// A PC whose console tools are described before the App starts, with the
// real command tables. Exit is requested at the end, so a tool still running
// ends at once.
struct SlowToolFixture : ::testing::Test {
    test::TestPc pc;
    RecordingHost host;
    // Stays null until start(), which leaves the test time to describe its console commands first.
    App* app = nullptr;
    void slowCommand(const std::string& match, const std::string& output = "") {
        pc.command(match, 0, output);
        // Set on the entry just added by the call above. 600,000 ms is ten minutes, so within a
        // test such a tool ends only through the exit request.
        pc.commands.back()["delayMs"] = 600'000;
    }
    App& start() {
        app = &pc.app();
        app->host = &host;
        return *app;
    }
    ~SlowToolFixture() override {
        // A test that stopped before start() has no App to shut down.
        if (!app) return;
        // Must come before the waits, which could otherwise last as long as the slow tool's ten
        // minutes.
        app->requestQuit();
        app->side.wait();
        app->tasks.wait();
    }
    // The acknowledgements and outcomes posted for one command.
    std::vector<nlohmann::json> answersTo(const std::string& cmd) const {
        std::vector<nlohmann::json> out;
        for (const auto& m : host.parsed("taskNote"))  // a running task's own lines are no answer
            if (m.value("cmd", "") == cmd) out.push_back(m);
        return out;
    }
};

TEST_F(SlowToolFixture, ACommandSentWhileAConsoleToolRunsIsAnsweredBeforeIt) {
    slowCommand(".*powercfg /setactive .*");
    App& a = start();
    onWebMessage(a, R"({"cmd":"powerHigh"})");
    onWebMessage(a, R"({"cmd":"saveSettings"})");
    postTaskOutcomes(a);
    // The save is answered while powercfg still runs; the plan switch has no answer yet.
    const auto saved = answersTo("saveSettings");
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0]["text"].get<std::string>().substr(11), "Saved.");
    // Unlike a command from the task runner, this one gets no start acknowledgement: its first
    // answer is its outcome.
    EXPECT_TRUE(answersTo("powerHigh").empty());

    // Exit leaves the tool to itself; the switch is then answered with its own outcome.
    a.requestQuit();
    a.side.wait();
    postTaskOutcomes(a);
    const auto high = answersTo("powerHigh");
    ASSERT_EQ(high.size(), 1u);
    EXPECT_EQ(high[0]["ok"], false);
    EXPECT_EQ(high[0]["kind"], "issue");
    EXPECT_EQ(high[0]["label"], "High performance");
    // Still running (259), or not yet started when Exit came (-1): either way nothing switched.
    EXPECT_TRUE(startsWith(high[0]["text"].get<std::string>().substr(11),
                           "High performance could not be set (powercfg exit code "))
        << high[0]["text"];
}

TEST_F(SlowToolFixture, ATuneChangeSentWhileATuneRunsIsRefusedAtOnceAndAPingStillAnswers) {
    pc.command(".*powercfg /getactivescheme", 0, "Power Scheme GUID: 381b4222-f694-41f0-9685-ff5bb260df2e  (Balanced)");
    pc.command(".*powercfg /setactive .*", 0);
    pc.command(".*ping -n 1 1\\.1\\.1\\.1", 0, "Reply from 1.1.1.1: bytes=32 time=23ms TTL=57");
    slowCommand(".*ipconfig /flushdns.*");  // the tune holds its change lock through the flush
    App& a = start();
    onWebMessage(a, R"({"cmd":"gameTune","key":"cod"})");
    // Built by the program's own formatter, so the code is well formed and the refusal expected
    // below cannot be blamed on a bad one.
    const std::string code = edge::formatTuneCode("COD", edge::kFlagHighPower | edge::kFlagGameMode);
    onWebMessage(a, R"({"cmd":"importTune","key":")" + code + R"("})");
    onWebMessage(a, R"({"cmd":"audioPreset","key":"cod","user":"steps"})");
    onWebMessage(a, R"({"cmd":"pingCf"})");
    // Waits only for the side work. The tune is on the task runner and would keep a wait there for
    // ten minutes.
    a.side.wait();
    postTaskOutcomes(a);
    for (const char* cmd : {"importTune", "audioPreset"}) {
        const auto answers = answersTo(cmd);
        ASSERT_EQ(answers.size(), 1u) << cmd;
        EXPECT_EQ(answers[0]["ok"], false) << cmd;
        EXPECT_EQ(answers[0]["kind"], "refused") << cmd;
        EXPECT_EQ(answers[0]["text"].get<std::string>().substr(10), " Already working.") << cmd;
    }
    const auto ping = answersTo("pingCf");
    ASSERT_EQ(ping.size(), 1u);
    EXPECT_EQ(ping[0]["text"].get<std::string>().substr(11), "Cloudflare ping 23 ms");
    // All of it while the tune still waits on its flush.
    EXPECT_TRUE(answersTo("gameTune").size() == 1 && answersTo("gameTune")[0]["kind"] == "start");
    EXPECT_TRUE(a.tasks.busy());
}

}  // namespace
}  // namespace rgw
