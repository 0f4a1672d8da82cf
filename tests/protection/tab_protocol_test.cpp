// The tab's commands, the status message, the settings file and the full scan.
#include <gtest/gtest.h>

#include "protect_support.hpp"
#include "protection/protect_json.hpp"
#include "protection/protection.hpp"
#include "webhost/dispatcher.hpp"

namespace rgw::test {
namespace {

using platform::Hive;

// Drives the protection code inside the test process, without the stdio bridge. Most tests go
// through send(), which runs a command, lets its workers finish and returns the events;
// payloadOf() then picks one answer, and runScan() builds on both to give a scan's progress and
// parsed result. Tests that need two commands to overlap call command() themselves and wait only
// after the second. Settings, ignored ids and the startup baseline live in files under kDp, so
// commands on the same TestPc see what earlier ones saved.
const std::string kDp = kLocal + "\\Rigwarden\\discord-protect\\";
const std::string kRun = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// Runs one command and waits for its workers; the events it pushed, drained.
std::vector<std::string> send(App& app, const std::string& cmd, const std::string& key = "",
                              const std::string& user = "") {
    // A command can leave work to a worker thread. Draining before the workers end would miss
    // events, and they would then turn up in the next command's result.
    app.protection.command(cmd, key, user);
    app.protection.waitForWorkers();
    return drainEvents(app);
}

// Cuts the fixed head and the outer closing brace from the first event of that name:
// {"type":"dp","ev":"x","payload":{"ok":true}} gives {"ok":true}. An empty result means that there
// was no such event, and tests rely on this.
std::string payloadOf(const std::vector<std::string>& events, const std::string& ev) {
    const std::string head = "{\"type\":\"dp\",\"ev\":\"" + ev + "\",\"payload\":";
    for (const auto& m : events)
        if (m.rfind(head, 0) == 0) return m.substr(head.size(), m.size() - head.size() - 1);
    return "";
}

// Text that doesn't parse fails the test but still gives a default value, so the caller can go on
// without reading an empty result.
protection::JsonValue parsed(const std::string& text) {
    auto v = protection::parseJson(text);
    EXPECT_TRUE(v) << text;
    return v ? *v : protection::JsonValue{};
}

// A null file means that no settings file exists. Text that isn't JSON, or isn't an object, gives
// all the defaults. Inside an object each field stands alone: "no" is not a boolean, so
// autoRestore stays true while guard is still read as false, and the 3 among the ignored ids is
// dropped without losing "a" and "b".
TEST(ProtectionSettings, ReadWithDefaultsAndWrittenWhole) {
    const struct {
        const char* file;
        bool guard, autoRestore, watch, pause;
        std::vector<std::string> ignored;
    } cases[] = {
        {nullptr, true, true, true, true, {}},
        {"[1,2]", true, true, true, true, {}},
        {"{\"guard\":false,\"autoRestore\":\"no\",\"pauseNewStartup\":false,\"ignored\":[\"a\",3,\"b\"]}",
         false,
         true,
         true,
         false,
         {"a", "b"}},
        {"not json", true, true, true, true, {}},
    };
    for (const auto& c : cases) {
        // A new PC for each case, so no settings file is left over from the case before.
        TestPc pc;
        if (c.file) pc.file(kDp + "settings.json", c.file);
        const auto s = pc.app().protection.loadSettings();
        EXPECT_EQ(s.guard, c.guard);
        EXPECT_EQ(s.autoRestore, c.autoRestore);
        EXPECT_EQ(s.startupWatch, c.watch);
        EXPECT_EQ(s.pauseNewStartup, c.pause);
        EXPECT_EQ(s.ignored, c.ignored);
    }
    TestPc pc;
    protection::ProtectionSettings s;
    // A backslash and a quote, the characters that JSON must escape: C:\x is written as C:\\x and
    // q" as q\".
    s.ignored = {"core:C:\\x", "q\""};
    pc.app().protection.saveSettings(s);
    EXPECT_EQ(pc.read(kDp + "settings.json"),
              "{\"guard\":true,\"autoRestore\":true,\"startupWatch\":true,\"pauseNewStartup\":true,"
              "\"ignored\":[\"core:C:\\\\x\",\"q\\\"\"]}\n");
}

TEST(TabProtocol, StateAnswersUiReadyAndStartsTheWatchesFromTheSettings) {
    TestPc pc;
    pc.file(kDp + "settings.json", "{\"guard\":false,\"startupWatch\":true}");
    // The guard is off in these settings, yet the state must still count this loader as found and
    // tampered with.
    install(pc, coreDir(), kEvil);
    App& app = pc.app();
    const auto events = send(app, "dpUiReady");
    EXPECT_EQ(payloadOf(events, "state"),
              "{\"guard\":false,\"autoRestore\":true,\"startupWatch\":true,\"pauseNewStartup\":true,"
              "\"guardRunning\":false,\"startupWatchRunning\":true,\"discordRunning\":false,\"coresFound\":1,"
              "\"coresTampered\":1,\"quarantineCount\":0}");
    EXPECT_TRUE(app.protection.startup.watchRunning());
    // "swatch" with "true" works as "startupWatch" with "1".
    send(app, "dpSet", "swatch", "false");
    EXPECT_FALSE(app.protection.startup.watchRunning());
    send(app, "dpSet", "swatch", "true");
    EXPECT_TRUE(app.protection.startup.watchRunning());
    send(app, "dpSet", "startupWatch", "0");
    EXPECT_FALSE(app.protection.startup.watchRunning());
    send(app, "dpSet", "startupWatch", "1");
    EXPECT_TRUE(app.protection.startup.watchRunning());
    // The last dpSet turned the watch on again, so it is joined before the PC and its app go away.
    app.protection.startup.watchJoin();
}

// There is no settings file at the start, so its existence afterwards shows that the save took
// place despite the unknown key.
TEST(TabProtocol, SetWithAnUnknownKeyStillSavesAndAnswers) {
    TestPc pc;
    App& app = pc.app();
    const auto events = send(app, "dpSet", "colour", "1");
    EXPECT_NE(payloadOf(events, "state"), "");
    EXPECT_TRUE(pc.exists(kDp + "settings.json"));
}

TEST(TabProtocol, SimpleAnswers) {
    TestPc pc;
    App& app = pc.app();
    // The cases share one app and run in order: the second dpIgnore meets an id that is already
    // saved. The answers are compared whole, so the order of their fields counts too.
    const struct {
        const char* cmd;
        const char* key;
        const char* ev;
        const char* payload;
    } cases[] = {
        {"dpNope", "", "error", "{\"error\":\"Unknown Discord Protection command: dpNope\"}"},
        {"dpOpenScanner", "eset.com", "openScanner", "{\"ok\":true,\"site\":\"eset.com\"}"},
        {"dpOpenScanner", "evil.example", "openScanner", "{\"ok\":false,\"error\":\"Unknown scanner.\"}"},
        {"dpIgnore", "core:x", "ignored", "{\"ok\":true,\"id\":\"core:x\"}"},
        {"dpIgnore", "core:x", "ignored", "{\"ok\":true,\"id\":\"core:x\"}"},
        {"dpStartupAllow", "s_a", "startupAllow", "{\"ok\":true,\"id\":\"s_a\"}"},
        {"dpStartupDisable", "s_a", "startupDisable",
         "{\"ok\":false,\"id\":\"s_a\",\"error\":\"Startup entry not found.\"}"},
        {"dpStartupEnable", "s_a", "startupEnable",
         "{\"ok\":false,\"id\":\"s_a\",\"error\":\"No RGW-disabled entry with that id.\"}"},
        {"dpQuarantineList", "", "quarantineList", "{\"ok\":true,\"items\":[]}"},
        {"dpStartupList", "", "startupList", "{\"ok\":true,\"entries\":[]}"},
    };
    for (const auto& c : cases) {
        const auto events = send(app, c.cmd, c.key);
        // Exactly one event for each command; an extra state message or acknowledgement would fail
        // here.
        ASSERT_EQ(events.size(), 1u) << c.cmd;
        EXPECT_EQ(payloadOf(events, c.ev), c.payload) << c.cmd;
    }
    // Ignored twice but stored once.
    EXPECT_EQ(app.protection.loadSettings().ignored, std::vector<std::string>{"core:x"});
    // Two scanner sites were asked for and one was opened: the unknown site must be refused before
    // anything is opened.
    ASSERT_EQ(pc.journal("open").size(), 1u);
}

TEST(TabProtocol, DpCommandsReachTheHandlerAndGetNoAcknowledgement) {
    TestPc pc;
    App& app = pc.app();
    // Enters with the raw message as the page sends it, so the dispatcher's routing of dp commands
    // is tested too, which send() passes by.
    onWebMessage(app, "{\"cmd\":\"dpGetState\"}");
    app.protection.startup.watchJoin();
    const auto events = drainEvents(app);
    EXPECT_NE(payloadOf(events, "state"), "");
}

TEST(TabProtocol, ASecondScanIsRefusedAtOnce) {
    TestPc pc;
    App& app = pc.app();
    // A scan of this small PC can end before the second command arrives (then
    // both run, one after the other); the pair is sent again until the second
    // found the first still running, which it does nearly every time.
    bool refused = false;
    for (int attempt = 0; attempt < 50 && !refused; ++attempt) {
        SCOPED_TRACE(attempt);
        app.protection.command("dpScan", "", "");
        // No wait between the two commands, since the second has to arrive while the first scan is
        // still running.
        app.protection.command("dpScan", "", "");
        app.protection.waitForWorkers();
        const auto events = drainEvents(app);
        size_t results = 0;
        bool finished = false;
        for (const auto& m : events) {
            if (m.find("\"ev\":\"scanResult\"") == std::string::npos) continue;
            ++results;
            refused = refused || m.find("{\"ok\":false,\"error\":\"A scan is already running.\"}") != std::string::npos;
            finished = finished || m.find("\"ok\":true,\"lastScan\"") != std::string::npos;
        }
        // Each command gets one result, whether the second was refused or ran after the first.
        EXPECT_EQ(results, 2u);
        EXPECT_TRUE(finished);
        // The running mark must be cleared once the workers are done, or the scans of the next
        // attempt would be refused.
        EXPECT_FALSE(app.protection.scanRunning());
    }
    EXPECT_TRUE(refused);
}

TEST(TabProtocol, ASecondDefenderScanIsRefusedAndAnEmptyModeIsCustom) {
    TestPc pc;
    pc.file("C:\\Program Files\\Windows Defender\\MpCmdRun.exe", "MZ");
    // Matches any command line and takes 50 milliseconds, which keeps the first Defender scan busy
    // while the second command arrives.
    pc.commands.push_back({{"match", ".*"}, {"exit", 0}, {"output", "ok"}, {"delayMs", 50}});
    App& app = pc.app();
    app.protection.command("dpDefender", "", "");
    app.protection.command("dpDefender", "quick", "");
    app.protection.waitForWorkers();
    const auto events = drainEvents(app);
    EXPECT_EQ(countHolding(events, "{\"ok\":false,\"error\":\"A Defender scan is already running.\"}"), 1u);
    // The first command had an empty mode and is reported as custom; the refused quick scan adds
    // no event with this mode.
    EXPECT_EQ(countHolding(events, "\"mode\":\"custom\""), 1u);
}

struct Scan {
    std::vector<std::string> progress;
    protection::JsonValue result;
};

Scan runScan(App& app) {
    const auto events = send(app, "dpScan");
    Scan s;
    for (const auto& m : events)
        if (m.find("\"ev\":\"scanProgress\"") != std::string::npos) s.progress.push_back(m);
    s.result = parsed(payloadOf(events, "scanResult"));
    return s;
}

// Keeps the order of the findings, so tests can check the order as well as the ids. A result
// without a findings list gives an empty vector, the same as a scan that found nothing.
std::vector<std::string> findingIds(const protection::JsonValue& result) {
    std::vector<std::string> ids;
    if (const auto* f = result.find("findings"))
        for (const auto& e : f->items) ids.push_back(e.stringOr("id"));
    return ids;
}

TEST(ProtectionScan, FindingsOfLoadersAndTheirExtras) {
    TestPc pc;
    const std::string clean = coreDir("Discord");
    const std::string bad = coreDir("DiscordPTB");
    install(pc, clean, kStock);
    pc.file(clean + "\\a.js", "1");
    pc.file(clean + "\\b.exe", "2");
    install(pc, bad, kEvil);
    pc.file(bad + "\\evil.js", "steal");
    App& app = pc.app();
    send(app, "dpIgnore", "extra:" + clean + "\\b.exe");
    Scan s = runScan(app);
    // Beside a stock loader each extra file is a finding of its own, and b.exe is missing because
    // it was ignored. Beside a tampered loader the extra is no separate finding: evil.js appears
    // only as a reason within the core finding, checked below.
    EXPECT_EQ(findingIds(s.result),
              (std::vector<std::string>{"extra:" + clean + "\\a.js", "core:" + bad + "\\index.js"}));
    const auto& modified = s.result.find("findings")->items[1];
    EXPECT_EQ(modified.stringOr("title"), "DiscordPTB was modified");
    EXPECT_EQ(modified.find("why")->items.at(1).text,
              "1 unknown script/program file(s) next to index.js (Repair moves them to quarantine).");
    EXPECT_TRUE(modified.find("core")->isObject());
    // Stops the test here if there are too few messages, because the next lines index the second
    // and third.
    ASSERT_GE(s.progress.size(), 3u);
    EXPECT_NE(s.progress[1].find("\"pct\":25,"), std::string::npos);
    EXPECT_NE(s.progress[2].find("\"pct\":40,"), std::string::npos);

    // Ignoring the tampered loader's finding hides it; the status still counts it.
    send(app, "dpIgnore", "core:" + bad + "\\index.js");
    s = runScan(app);
    EXPECT_EQ(findingIds(s.result), std::vector<std::string>{"extra:" + clean + "\\a.js"});
    EXPECT_EQ(s.result.find("state")->numberOr("coresTampered"), 1);
}

TEST(ProtectionScan, StartupFindingsBaselineAndHonestRows) {
    TestPc pc;
    // The spaces are valid JSON inside the array and push the only id past the first 4096 bytes. A
    // read cut off there would not parse, the baseline would be rebuilt, and the unchanged file
    // checked below would show it.
    pc.file(kDp + "startup-baseline.json",
            "{\"ids\":[" + std::string(6000, ' ') + "\"s_x_0000000000000000\"]}\n");  // larger than 4096 bytes
    App& app = pc.app();
    app.pc.registry.set(Hive::CurrentUser, kRun, "Helper", platform::RegValue::str("C:\\Tools\\helper.exe"));
    const std::string before = pc.read(kDp + "startup-baseline.json");
    Scan s = runScan(app);
    // Read whole, the baseline parses: kept, and the entry is new.
    EXPECT_EQ(pc.read(kDp + "startup-baseline.json"), before);
    const auto ids = findingIds(s.result);
    // Must hold before the first finding is read.
    ASSERT_EQ(ids.size(), 1u);
    const auto& f = s.result.find("findings")->items[0];
    EXPECT_EQ(f.stringOr("kind"), "startup");
    EXPECT_EQ(f.stringOr("sev"), "Medium");
    EXPECT_EQ(f.stringOr("sub"), "Unsigned");
    EXPECT_EQ(f.stringOr("seen"), "HKCU\\...\\Run");
    EXPECT_EQ(s.result.numberOr("startupCount"), 1);
    EXPECT_EQ(s.result.stringOr("defenderTool"), "");
    const auto* checks = s.result.find("checks");
    ASSERT_TRUE(checks);
    // This PC has neither a Discord loader nor Defender's tool, so the rows must say that nothing
    // was checked instead of reporting a good result.
    EXPECT_EQ(checks->stringOr("rules"), "No Discord core loader to check");
    EXPECT_EQ(checks->stringOr("defender"), "MpCmdRun.exe not found");
    bool rulesRow = false;
    for (const auto& m : s.progress)
        rulesRow = rulesRow || m.find(
                                   "\"label\":\"Known stealer rules\",\"current\":\"No Discord core loader to "
                                   "check\"") != std::string::npos;
    EXPECT_TRUE(rulesRow);

    // Ignored, it is left out even though it is still new.
    send(app, "dpIgnore", ids[0]);
    EXPECT_TRUE(findingIds(runScan(app).result).empty());
}

TEST(ProtectionScan, SeverityFollowsHowLikelyHarmIsAndSignedProgramsInTheirPlaceAreNoFinding) {
    const std::string roaming = "C:\\Users\\Gamer\\AppData\\Roaming";
    // Place, name and signature each change the outcome. Unsigned is Low in Program Files but
    // Medium in Roaming, and a random-looking name there raises it to High. A signature removes
    // the finding in Roaming, but in Downloads a signed program is still Low.
    const struct {
        const char* name;
        std::string program;
        bool isSigned;
        const char* sev;  // "": no finding
    } cases[] = {
        {"Tool", "C:\\Program Files\\Tool\\tool.exe", false, "Low"},
        {"Helper", roaming + "\\Helper\\helper.exe", false, "Medium"},
        {"a1b2c3d4e5", roaming + "\\x\\a1b2c3d4e5.exe", false, "High"},
        {"Chat", roaming + "\\Chat\\chat.exe", true, ""},
        {"Dl", "C:\\Users\\Gamer\\Downloads\\dl.exe", true, "Low"},
    };
    TestPc pc;
    // Files and signatures are set up before pc.app() is called; the Run values go through the
    // app's own registry and so have to come after it.
    for (const auto& c : cases) {
        pc.file(c.program, "MZ");
        if (c.isSigned) pc.machine["signatures"][c.program] = {{"signed", true}, {"publisher", "Someone"}};
    }
    App& app = pc.app();
    for (const auto& c : cases)
        app.pc.registry.set(Hive::CurrentUser, kRun, c.name, platform::RegValue::str(c.program));
    const Scan s = runScan(app);
    for (const auto& c : cases) {
        // Stays empty when no finding has the entry's name as its title, which is just what the
        // signed Chat case expects.
        std::string sev;
        for (const auto& f : s.result.find("findings")->items)
            if (f.stringOr("title") == c.name) sev = f.stringOr("sev");
        EXPECT_EQ(sev, c.sev) << c.name;
    }
}

TEST(ProtectionScan, AnUnparseableBaselineIsRebuilt) {
    TestPc pc;
    pc.file(kDp + "startup-baseline.json", "{broken");
    App& app = pc.app();
    app.pc.registry.set(Hive::CurrentUser, kRun, "Helper", platform::RegValue::str("C:\\Tools\\helper.exe"));
    runScan(app);
    std::vector<std::string> ids;
    // The broken text was replaced by a baseline that parses and holds one id, for the single Run
    // value on this PC. A baseline that can be read is left as it is, as the Helper test above
    // checks.
    ASSERT_TRUE(protection::parseBaseline(pc.read(kDp + "startup-baseline.json"), ids));
    EXPECT_EQ(ids.size(), 1u);
}

}  // namespace
}  // namespace rgw::test
