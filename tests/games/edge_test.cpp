#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "games/edge_tools.hpp"
#include "games/tune_snapshot.hpp"
#include "games/tunes.hpp"
#include "games_support.hpp"
#include "persistence/store_file.hpp"
#include "persistence/store_records.hpp"

namespace rgw::test {
namespace {

using platform::Hive;
using platform::RegValue;

const char* kHighAnswer = "Power Scheme GUID: 8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c  (High performance)";
const char* kUsbAnswer =
    "      Possible Setting Friendly Name: Enabled\n    Current AC Power Setting Index: 0x00000001\n"
    "    Current DC Power Setting Index: 0x00000001\n";

// Every value line of both hives with the key it sits under, in any order.
std::multiset<std::string> regEntries(const TestPc& pc) {
    std::multiset<std::string> out;
    std::istringstream in(registryFiles(pc));
    std::string line, section;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        if (line.front() == '[')
            section = line;
        else
            out.insert(section + " " + line);
        if (line.front() == '[') out.insert(line);
    }
    return out;
}

// An elevated PC on the given plan whose powercfg answers the kit's questions.
void edgeMachine(TestPc& pc, const char* powerAnswer = kBalancedAnswer) {
    pc.machine["elevated"] = true;
    pc.command(R"(.*powercfg /getactivescheme)", 0, powerAnswer);
    pc.command(R"(.*powercfg /query .*)", 0, kUsbAnswer);
    pc.command(R"(.*powercfg .*)", 0);
    pc.command(R"(.*ipconfig /flushdns.*)", 0);
}

std::optional<RegValue> get(TestPc& pc, Hive h, const std::string& key, const std::string& name) {
    return pc.app().pc.registry.get(h, key, name);
}

std::vector<nlohmann::json> timerJournal(const TestPc& pc) {
    return pc.journal("timer");
}

// ---- tune codes ----------------------------------------------------------------------

TEST(TuneCodes, ImportAppliesAllSixAndRollbackGivesBackEveryValue) {
    TestPc pc;
    edgeMachine(pc);
    pc.reg("HKEY_CURRENT_USER",
           "[HKEY_CURRENT_USER\\Control Panel\\Mouse]\n\"MouseSpeed\"=\"1\"\n\"MouseThreshold1\"=\"6\"\n\n"
           "[HKEY_CURRENT_USER\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\GameDVR]\n"
           "\"AppCaptureEnabled\"=dword:00000001\n");
    settleRegistry(pc);
    const auto before = regEntries(pc);
    App& app = pc.app();
    edge::importTuneCode(app, "rgw-cod-3f05");
    EXPECT_EQ(raised(pc).back(), (Raised{"Done", "Imported RGW-COD-3F05 \u2014 snapshot saved, Rollback undoes it."}));
    EXPECT_EQ(get(pc, Hive::CurrentUser, tunes::kMouseKey, "MouseSpeed"), RegValue::str("0"));
    EXPECT_EQ(get(pc, Hive::CurrentUser, tunes::kMouseKey, "MouseThreshold1"), RegValue::str("0"));
    EXPECT_EQ(get(pc, Hive::CurrentUser, tunes::kMouseKey, "MouseThreshold2"), RegValue::str("0"));
    EXPECT_EQ(get(pc, Hive::CurrentUser, tunes::kGameDvrKey, "AppCaptureEnabled"), RegValue::dword(0));
    EXPECT_EQ(get(pc, Hive::CurrentUser, tunes::kGameBarKey, "AutoGameModeEnabled"), RegValue::dword(1));
    EXPECT_EQ(get(pc, Hive::LocalMachine, tunes::kGraphicsKey, "HwSchMode"), RegValue::dword(2));
    EXPECT_TRUE(app.games.timerHeld);
    ASSERT_EQ(timerJournal(pc).size(), 1u);
    EXPECT_EQ(timerJournal(pc)[0].value("ms", 0), 1);
    EXPECT_EQ(tunes::selectedGame(app), "cod");
    const auto lines = commandLines(pc);
    EXPECT_NE(
        std::find(lines.begin(), lines.end(), "cmd.exe /C powercfg /setactive 8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c"),
        lines.end());

    tunes::rollbackTune(app);
    EXPECT_EQ(raised(pc).back(), (Raised{"Done",
                                         "Rolled back the last tune snapshot. Put back: Game Mode, GPU scheduling, "
                                         "mouse acceleration, Game DVR."}));
    EXPECT_EQ(regEntries(pc), before);
}

TEST(TuneCodes, RefusedCodesChangeNothing) {
    const std::pair<const char*, const char*> cases[] = {
        {"RGW-COD-3F00", "Checksum mismatch \u2014 code not applied. Check the code and paste it again."},
        {"RGW-FN", "Code looks wrong. Use RGW-COD-XXXX"},
        {"RGW-C*D-3F05", "Code looks wrong. Use RGW-COD-XXXX"},
        {"RGW-COD-ZZZZ", "Could not parse flags."},
        {"RGW-COD-0x3F", "Could not parse flags."},
    };
    for (const auto& [code, answer] : cases) {
        SCOPED_TRACE(code);
        TestPc pc;
        edgeMachine(pc);
        settleRegistry(pc);
        const std::string before = registryFiles(pc);
        edge::importTuneCode(pc.app(), code);
        EXPECT_EQ(raised(pc).back(), (Raised{"Issue", answer}));
        EXPECT_EQ(registryFiles(pc), before);
        EXPECT_TRUE(TuneSnapshot::empty(pc.app()));
        EXPECT_TRUE(commandLines(pc).empty());
    }
}

TEST(TuneCodes, TheCodeFollowsTheSettingsAndTheImportedTag) {
    TestPc pc;
    edgeMachine(pc);
    App& app = pc.app();
    // Nothing set: no key opens, MouseSpeed counts as 1.
    EXPECT_EQ(edge::refreshTuneCode(app), "RGW-ALL-00D9");
    // FNX with no flags: 70 + 78 + 88 = 236 = EC.
    edge::importTuneCode(app, "RGW-FNX-00EC");
    EXPECT_EQ(tunes::selectedGame(app), "fnx");
    {
        std::lock_guard lock(app.edge.lock);
        EXPECT_EQ(app.edge.code.substr(0, 8), "RGW-FNX-");
    }
    // The import wrote Game Mode off, HAGS 1 and Game DVR capture on; the mouse key still does not open.
    EXPECT_EQ(edge::refreshTuneCode(app), "RGW-FNX-00EC");
}

// ---- latency score and kit -------------------------------------------------------------

TEST(Latency, ScoresOfTheTables) {
    struct Case {
        const char* what;
        const char* power;
        const char* hkcu;
        bool hags, timer;
        int score;
    };
    const char* tuned =
        "[HKEY_CURRENT_USER\\Control Panel\\Mouse]\n\"MouseSpeed\"=\"0\"\n\n"
        "[HKEY_CURRENT_USER\\Software\\Microsoft\\GameBar]\n\"AutoGameModeEnabled\"=dword:00000001\n\n"
        "[HKEY_CURRENT_USER\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\GameDVR]\n"
        "\"AppCaptureEnabled\"=dword:00000000\n";
    const char* capturing =
        "[HKEY_CURRENT_USER\\Control Panel\\Mouse]\n\"MouseSpeed\"=\"0\"\n\n"
        "[HKEY_CURRENT_USER\\Software\\Microsoft\\GameBar]\n\"AutoGameModeEnabled\"=dword:00000001\n";
    const Case cases[] = {
        {"all good", kHighAnswer, tuned, true, true, 100},
        {"only Game DVR capturing", kHighAnswer, capturing, true, true, 88},
        {"everything bad", kBalancedAnswer, "", false, false, 37},
        {"mouse only", kBalancedAnswer, "[HKEY_CURRENT_USER\\Control Panel\\Mouse]\n\"MouseSpeed\"=\"0\"\n", false,
         false, 52},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestPc pc;
        edgeMachine(pc, c.power);
        pc.reg("HKEY_CURRENT_USER", c.hkcu);
        if (c.hags)
            pc.reg("HKEY_LOCAL_MACHINE",
                   "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\GraphicsDrivers]\n"
                   "\"HwSchMode\"=dword:00000002\n");
        App& app = pc.app();
        if (c.timer) {
            ASSERT_TRUE(edge::holdTimer(app));
        }
        EXPECT_EQ(edge::latencyScore(app), c.score);
        EXPECT_EQ(raised(pc).back(), (Raised{"Done", "Latency score " + std::to_string(c.score) + " / 100."}));
        std::lock_guard lock(app.edge.lock);
        ASSERT_EQ(app.edge.lat.size(), 6u);
        EXPECT_EQ(app.edge.lat[0].ok, std::string(c.hkcu).find("MouseSpeed") != std::string::npos);
    }
}

TEST(Latency, KitThenRollbackPutsBackEveryValueAndUsbSuspend) {
    TestPc pc;
    edgeMachine(pc, kCustomAnswer);
    pc.reg("HKEY_CURRENT_USER",
           "[HKEY_CURRENT_USER\\Control Panel\\Mouse]\n\"MouseSpeed\"=\"1\"\n\"MouseThreshold1\"=\"6\"\n"
           "\"MouseThreshold2\"=\"10\"\n\n[HKEY_CURRENT_USER\\System]\n\"Other\"=dword:00000001\n");
    settleRegistry(pc);
    const auto before = regEntries(pc);
    App& app = pc.app();
    edge::latencyKit(app);
    EXPECT_EQ(raised(pc).back(), (Raised{"Done", "Latency kit applied. Undo / Rollback restores the snapshot."}));
    EXPECT_EQ(get(pc, Hive::CurrentUser, tunes::kMouseKey, "MouseThreshold2"), RegValue::str("0"));
    EXPECT_EQ(get(pc, Hive::CurrentUser, edge::kGameConfigKey, "GameDVR_Enabled"), RegValue::dword(0));
    EXPECT_EQ(TuneSnapshot::recorded(app, edge::kUsbSuspendRecord), "1a2b3c4d-0000-4e5f-8a9b-0123456789ab 1");
    auto lines = commandLines(pc);
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "cmd.exe /C powercfg -setacvalueindex SCHEME_CURRENT 2a737441-1930-4402-8d77-b2bebba308a3 "
                        "48e6b7a6-50f5-4782-a5d4-53bb8f07e226 0 >nul 2>&1"),
              lines.end());

    tunes::rollbackTune(app);
    EXPECT_EQ(raised(pc).back(), (Raised{"Done",
                                         "Rolled back the last tune snapshot. Put back: Game Mode, GPU scheduling, "
                                         "mouse acceleration, Game DVR, USB selective suspend."}));
    EXPECT_EQ(regEntries(pc), before);
    lines = commandLines(pc);
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "cmd.exe /C powercfg -setacvalueindex 1a2b3c4d-0000-4e5f-8a9b-0123456789ab "
                        "2a737441-1930-4402-8d77-b2bebba308a3 48e6b7a6-50f5-4782-a5d4-53bb8f07e226 1 >nul 2>&1"),
              lines.end());
    EXPECT_EQ(TuneSnapshot::recorded(app, edge::kUsbSuspendRecord), std::nullopt);
}

TEST(Latency, UsbSuspendThatCannotBeReadIsLeftAlone) {
    TestPc pc;
    pc.machine["elevated"] = true;
    pc.command(R"(.*powercfg /getactivescheme)", 0, kBalancedAnswer);
    pc.command(R"(.*powercfg /query .*)", 1, "Invalid Parameters -- try \"/?\" for help");
    pc.command(R"(.*powercfg .*)", 0);
    App& app = pc.app();
    edge::latencyKit(app);
    for (const auto& l : commandLines(pc)) EXPECT_EQ(l.find("setacvalueindex"), std::string::npos) << l;
    const auto r = raised(pc);
    EXPECT_NE(
        std::find(r.begin(), r.end(),
                  Raised{"Notice", "USB selective suspend left as it is: its current setting could not be read."}),
        r.end());
}

// ---- streamer mode ---------------------------------------------------------------------

TEST(Streamer, OnThenOffPutsBackThePlanAndRollbackUnmutesToasts) {
    TestPc pc;
    edgeMachine(pc, kCustomAnswer);
    pc.machine["processes"] = {{{"pid", 700}, {"name", "iCUE.exe"}, {"workingSet", 1 << 20}},
                               {{"pid", 701}, {"name", "OpenRGB.exe"}, {"workingSet", 1 << 20}, {"denied", true}}};
    settleRegistry(pc);
    const auto before = regEntries(pc);
    App& app = pc.app();
    edge::streamerMode(app);
    // It says every change it made, and nothing it did not: no Focus line that toasts still follow Settings.
    EXPECT_EQ(raised(pc).back(), (Raised{"Done",
                                         "Streamer mode on. High performance, RAM trimmed. RGB tools closed: 1. Game "
                                         "Bar capture off. Windows toasts muted for this account."}));
    for (const auto& r : raised(pc)) EXPECT_EQ(r.text.find("follow Settings"), std::string::npos) << r.text;
    EXPECT_EQ(get(pc, Hive::CurrentUser, edge::kToastsKey, "NOC_GLOBAL_SETTING_TOASTS_ENABLED"), RegValue::dword(0));
    EXPECT_TRUE(app.systools.focusOn);
    edge::streamerMode(app);
    EXPECT_EQ(raised(pc).back(), (Raised{"Done", "Streamer / focus mode off."}));
    EXPECT_FALSE(app.systools.focusOn);
    EXPECT_EQ(commandLines(pc).back(), "cmd.exe /C powercfg /setactive 1a2b3c4d-0000-4e5f-8a9b-0123456789ab");
    // Off leaves the toasts muted; Rollback gives them back.
    EXPECT_EQ(get(pc, Hive::CurrentUser, edge::kToastsKey, "NOC_GLOBAL_SETTING_TOASTS_ENABLED"), RegValue::dword(0));
    tunes::rollbackTune(app);
    EXPECT_EQ(regEntries(pc), before);
}

// ---- pre-queue ---------------------------------------------------------------------------

TEST(PreQueue, TheReadinessLineTellsWhatHappened) {
    struct Case {
        const char* what;
        nlohmann::json processes;
        bool pingAnswers, storeWritable;
        std::string line;
    };
    const nlohmann::json gameBar = {{"pid", 900}, {"name", "GameBar.exe"}, {"workingSet", 1 << 20}};
    nlohmann::json stuck = gameBar;
    stuck["denied"] = true;
    const Case cases[] = {
        {"all went well",
         {gameBar},
         true,
         true,
         "READY  ping 23 ms  RAM 42% -> 42%  overlays cleared  tune snapshot saved"},
        {"nothing to close, no reply, no save", nlohmann::json::array(), false, false,
         "READY  ping failed  RAM 42% -> 42%  no overlays running  tune snapshot not saved"},
        {"an overlay that would not end",
         {stuck},
         true,
         true,
         "READY  ping 23 ms  RAM 42% -> 42%  1 of 1 overlays still running  tune snapshot saved"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestPc pc;
        pc.machine["processes"] = c.processes;
        if (!c.storeWritable) pc.machine["faults"] = {{{"op", "write"}, {"path", "*\\rgw.store*"}}};
        pc.command(R"(.*ping -n 1 1\.1\.1\.1)", c.pingAnswers ? 0 : 1,
                   c.pingAnswers ? "Reply from 1.1.1.1: bytes=32 time=23ms TTL=57\r\n" : "Request timed out.\r\n");
        edgeMachine(pc);
        App& app = started(pc);
        tunes::selectGame(app, "val");
        edge::preQueue(app);
        EXPECT_EQ(raised(pc).back(), (Raised{"Done", c.line}));
        std::lock_guard lock(app.edge.lock);
        EXPECT_EQ(app.edge.receipt, c.line);
        EXPECT_EQ(app.edge.code.substr(0, 8), "RGW-VAL-");
        EXPECT_EQ(app.edge.checks.size(), 8u);
    }
}

// ---- checklist, routes, health ------------------------------------------------------------

TEST(Checklist, PingRowEdges) {
    const std::pair<int, bool> cases[] = {{79, true}, {80, false}, {0, false}, {1, true}};
    for (const auto& [ms, ok] : cases) {
        TestPc pc;
        edgeMachine(pc);
        App& app = pc.app();
        {
            std::lock_guard lock(app.edge.lock);
            app.edge.queuePing = ms;
        }
        edge::queueChecklist(app);
        std::lock_guard lock(app.edge.lock);
        ASSERT_EQ(app.edge.checks.size(), 8u);
        EXPECT_EQ(app.edge.checks[0].ok, ok) << ms;
        EXPECT_EQ(app.edge.checks[0].detail, ms ? std::to_string(ms) + " ms" : "not run");
    }
}

TEST(Routes, AllTimingOutAreNoticesWithFullLoss) {
    TestPc pc;
    pc.command(R"(.*ping -n 2 -w 800 1\.1\.1\.1)", 0, "Reply from 1.1.1.1: bytes=32 time<1ms TTL=57\r\n");
    pc.command(
        R"(.*ping .*)", 1,
        "Request timed out.\r\nRequest timed out.\r\n    Packets: Sent = 2, Received = 0, Lost = 2 (100% loss),\r\n");
    App& app = pc.app();
    edge::pingRoutes(app);
    const auto r = raised(pc);
    ASSERT_EQ(r.size(), 5u);
    EXPECT_EQ(r[0], (Raised{"Done", "Cloudflare 1 ms  0% loss"}));
    for (size_t i = 1; i < r.size(); ++i) EXPECT_EQ(r[i].kind, "Notice");
    EXPECT_EQ(r[1].text, "Riot no reply  100% loss");
    std::lock_guard lock(app.edge.lock);
    ASSERT_EQ(app.edge.routes.size(), 5u);
    EXPECT_EQ(app.edge.routes[4].host, "www.epicgames.com");
}

TEST(PcDna, APingWithoutAReplyIsNotShownAsATime) {
    TestPc pc;
    pc.command(R"(.*)", 0);
    App& app = pc.app();
    for (const auto& [ms, shown] : {std::pair{0, "Ping no reply   DL"}, std::pair{23, "Ping 23 ms   DL"}}) {
        app.systools.lastPingMs = ms;
        edge::pcDna(app);
        std::lock_guard lock(app.edge.lock);
        EXPECT_NE(app.edge.dna.find(shown), std::string::npos) << app.edge.dna;
    }
}

TEST(Health, The57thSampleDropsTheOldest) {
    TestPc pc;
    pc.sim().clock.freeze();
    App& app = pc.app();
    const int64_t first = app.pc.clock.unixNow();
    for (int i = 0; i < 57; ++i) {
        ASSERT_TRUE(edge::healthSample(app)) << i;
        EXPECT_FALSE(edge::healthSample(app)) << "a second sample within 15 minutes";
        pc.sim().clock.advance(15 * 60);
    }
    std::vector<HealthSample> held;
    {
        std::lock_guard lock(app.store.lock);
        held = app.store.health;
    }
    ASSERT_EQ(held.size(), kMaxHealthSamples);
    EXPECT_EQ(held.front().time, first + 15 * 60);
    pc.restart();
    loadPersistedState(pc.app());
    std::lock_guard lock(pc.app().store.lock);
    ASSERT_EQ(pc.app().store.health.size(), kMaxHealthSamples);
    EXPECT_EQ(pc.app().store.health.front().time, first + 15 * 60);
}

}  // namespace
}  // namespace rgw::test
