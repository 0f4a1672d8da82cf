#include "webhost/dispatcher.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <sstream>
#include <thread>

#include "common/text.hpp"
#include "support/test_pc.hpp"
#include "webhost/page_host.hpp"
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
    std::optional<std::string> nextMessage() override { return std::nullopt; }
    void show(App&) override {}
    std::vector<std::string> posted;
    std::vector<nlohmann::json> parsed() const {
        std::vector<nlohmann::json> out;
        for (const auto& p : posted) out.push_back(nlohmann::json::parse(p));
        return out;
    }
};

struct DispatchFixture : ::testing::Test {
    test::TestPc pc;
    RecordingHost host;
    App& app = pc.app();
    DispatchFixture() { app.host = &host; }
};

TEST(PageMessage, FieldReadingRule) {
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

std::string nested(int depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

TEST(PageMessage, NestingBeyondTheLimitReadsAsUnparsableText) {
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
        const std::string shown = c.text.substr(0, 80);
        EXPECT_EQ(m.cmd, c.want.cmd) << shown;
        EXPECT_EQ(m.key, c.want.key) << shown;
        EXPECT_EQ(m.user, c.want.user) << shown;
    }
}

TEST(WinFit, SizesAreClampedToTheScreenAndA420Minimum) {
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
    app.notices.done("Say \"hi\" \\ there");
    onWebMessage(app, R"({"cmd":"saveSettings"})");
    const auto msgs = host.parsed();
    ASSERT_EQ(msgs.size(), 6u);
    EXPECT_EQ(msgs[0]["text"], "Unknown command.");
    EXPECT_EQ(msgs[0]["ok"], false);
    EXPECT_EQ(msgs[0]["cmd"], "copyIp");
    EXPECT_EQ(msgs[1]["type"], "state");
    EXPECT_EQ(msgs[2]["text"], "Unreadable message.");
    EXPECT_EQ(msgs[2]["ok"], false);
    EXPECT_EQ(msgs[3]["type"], "state");
    EXPECT_EQ(msgs[4]["text"].get<std::string>().substr(11), "Saved.");
    EXPECT_EQ(msgs[4]["ok"], true);
    EXPECT_EQ(msgs[4]["toast"], true);
    EXPECT_EQ(msgs[4]["kind"], "done");
    EXPECT_EQ(msgs[4]["label"], "Save settings");
    EXPECT_NE(host.posted[4].find("\"text\":\"["), std::string::npos);
}

TEST_F(DispatchFixture, ADeeplyNestedMessageIsAnsweredLikeUnparsableText) {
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
void sayIssueAfterDone(App& app, const PageMessage&) {
    app.notices.done("Looked at the adapter.");
    app.notices.issue(saying);
    app.notices.plain("Nothing was changed.");
}
void sayNothing(App&, const PageMessage&) {}
std::atomic<bool> holdTask{false};
void slowTask(App& app, const PageMessage&) {
    app.notices.plain("Working...");
    while (holdTask) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    app.notices.done("Freed ~621.6 MB");
    app.notices.notice("2 files were in use.");
}
const Command kTestTable[] = {
    {"say", Runs::Inline, sayDone, "Say it"},
    {"refuse", Runs::Inline, sayIssueAfterDone, "Set DNS"},
    {"quietly", Runs::Inline, sayNothing, "Open audio"},
    {"slow", Runs::Task, slowTask, "Clean selected files"},
};

struct TableFixture : DispatchFixture {
    TableFixture() { useCommandTable(kTestTable); }
    ~TableFixture() override {
        holdTask = false;
        app.tasks.wait();
        useCommandTable({});
    }
};

TEST_F(TableFixture, AcknowledgementsCarryOutsideTextAsValidJson) {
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
    EXPECT_EQ(msgs[2]["text"], "Open audio: done.");
}

TEST_F(TableFixture, ATaskIsAcknowledgedAsStartedAndItsOutcomeFollowsWhenItEnds) {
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

    host.posted.clear();
    onWebMessage(app, R"({"cmd":"slow"})");  // refused while the first runs
    postTaskOutcomes(app);                   // nothing has ended yet
    msgs = host.parsed();
    ASSERT_EQ(msgs.size(), 2u);
    EXPECT_EQ(msgs[0]["ok"], false);
    EXPECT_EQ(msgs[0]["toast"], true);
    EXPECT_EQ(msgs[0]["text"].get<std::string>().substr(10), " Already working.");

    host.posted.clear();
    holdTask = false;
    app.tasks.wait();
    postTaskOutcomes(app);
    postTaskOutcomes(app);  // an outcome is sent once
    msgs = host.parsed();
    ASSERT_EQ(msgs.size(), 2u);
    EXPECT_EQ(msgs[0]["type"], "taskDone");
    EXPECT_EQ(msgs[0]["cmd"], "slow");
    EXPECT_EQ(msgs[0]["label"], "Clean selected files");
    EXPECT_EQ(msgs[0]["ok"], true);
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
            ASSERT_NE(c.label, nullptr) << c.name;
            EXPECT_NE(std::string(c.label), c.name);
        }
}

TEST_F(DispatchFixture, SetOptAcceptsOnlyOneAndTrueAsOnAndSavesTheStore) {
    const struct {
        const char* key;
        const char* user;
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
        app.settings.*c.field = !c.want;
        dispatch(app, {"setOpt", c.key, c.user, ""});
        EXPECT_EQ(app.settings.*c.field, c.want) << c.key << "=" << c.user;
    }
    dispatch(app, {"setOpt", "unknownOption", "1", ""});
    EXPECT_TRUE(pc.exists("C:\\Users\\Gamer\\AppData\\Local\\Rigwarden\\rgw.store"));
}

TEST_F(DispatchFixture, ATaskCommandWhileATaskRunsIsRefusedAndItsAckSaysSo) {
    std::atomic<bool> release{false};
    ASSERT_TRUE(app.tasks.start([&] {
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }));
    onWebMessage(app, R"({"cmd":"restorePoint"})");
    release = true;
    app.tasks.wait();
    const auto msgs = host.parsed();
    ASSERT_EQ(msgs.size(), 2u);
    EXPECT_EQ(msgs[0]["text"].get<std::string>().substr(10), " Already working.");
    EXPECT_EQ(msgs[0]["ok"], false);
    EXPECT_TRUE(pc.journal("command").empty());  // the refused restore point never ran

    onWebMessage(app, R"({"cmd":"restorePoint"})");
    app.tasks.wait();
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
    App& app = pc.app();
    app.host = &host;
    onWebMessage(app, R"({"cmd":"winFit","key":"1320x900"})");
    onWebMessage(app, R"({"cmd":"winMax"})");
    ASSERT_EQ(host.posted.size(), 1u);
    EXPECT_EQ(host.posted[0], R"({"type":"rgwHost","op":"fit","w":1320,"h":720,"x":23,"y":24})");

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
    const auto j = nlohmann::ordered_json::parse(buildState(app));
    std::vector<std::string> keys;
    for (const auto& [k, v] : j.items()) keys.push_back(k);
    const std::vector<std::string> want = {
        "type",   "ver",       "updateAvail", "updateUrl", "updateMsg", "ram",     "disk",      "admin",
        "reboot", "gpu",       "host",        "tunes",     "status",    "diskPct", "diskTotal", "busy",
        "task",   "taskLabel", "pubIp",       "speedPing", "speedDl",   "discord", "installed", "nic",
        "ipv4",   "dns",       "gw",          "scan",      "procs",     "folders", "edge",      "audioFx"};
    EXPECT_EQ(keys, want);
    EXPECT_EQ(j["nic"], "Ethernet \"LAN\"");
    EXPECT_EQ(j["host"], "PC\"one\"\\\nx");  // tab dropped, line break kept as \n
    EXPECT_EQ(j["discord"]["name"], "Quillhaven");
    EXPECT_EQ(j["edge"]["drvKind"], "Unknown");
    EXPECT_EQ(j["audioFx"]["style"], "off");

    app.systools.adapters.clear();
    app.sys.diskTotal = 0;
    const auto k = nlohmann::json::parse(buildState(app));
    EXPECT_FALSE(k.contains("nic"));
    EXPECT_EQ(k["diskPct"], 0);
}

}  // namespace
}  // namespace rgw
