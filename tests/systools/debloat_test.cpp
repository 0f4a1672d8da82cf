#include "systools/debloat.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "common/text.hpp"
#include "games/games_support.hpp"
#include "games/tune_snapshot.hpp"
#include "games/tunes.hpp"
#include "persistence/store_file.hpp"
#include "systools/debloat_tables.hpp"

namespace rgw::test {
namespace {

using platform::Hive;
using platform::RegValue;

constexpr const char* kScanMatch = R"(powershell .*; Get-AppxPackage \| ForEach-Object \{ \$n=\$_\.Name; foreach.*)";
constexpr const char* kApplyMatch = R"(powershell .*Remove-AppxPackage .*)";
constexpr const char* kAdvanced = R"(HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Explorer\Advanced)";
constexpr const char* kDone =
    "Debloat applied. Restart Explorer or sign out so the taskbar updates. Reinstall any app you miss from the "
    "Microsoft Store.";
constexpr const char* kNotAdmin =
    "Not admin. This user is debloated. Machine policies and new-account apps need Administrator.";

// A PC whose removal script and app scan answer as given.
void debloatMachine(TestPc& pc, bool elevated, int applyExit = 0, const std::string& applyOut = "", int scanExit = 0,
                    const std::string& scanOut = "") {
    pc.machine["elevated"] = elevated;
    pc.commands = nlohmann::json::array();
    pc.command(".*powercfg /getactivescheme", 0, kBalancedAnswer);
    pc.command(".*powercfg /setactive .*", 0);
    pc.command(kApplyMatch, applyExit, applyOut);
    pc.command(kScanMatch, scanExit, scanOut);
}

std::vector<EdgeState::Junk> rows(App& app) {
    std::lock_guard lock(app.edge.lock);
    return app.edge.junk;
}

const EdgeState::Junk* row(const std::vector<EdgeState::Junk>& all, const std::string& id) {
    for (const auto& r : all)
        if (r.id == id) return &r;
    return nullptr;
}

std::string dword(uint32_t n) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "dword:%08x", n);
    return buf;
}

// A registry file's lines, sorted: the same values in any key order compare equal.
std::vector<std::string> sortedLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        if (!l.empty()) lines.push_back(l);
    std::sort(lines.begin(), lines.end());
    return lines;
}

bool raisedText(TestPc& pc, const Raised& r) {
    const auto all = raised(pc);
    return std::find(all.begin(), all.end(), r) != all.end();
}

TEST(Debloat, AFreshAccountHasElevenStillOn) {
    TestPc pc;
    debloatMachine(pc, false);
    App& app = started(pc);
    Debloat::scanRegistry(app);
    const auto all = rows(app);
    ASSERT_EQ(all.size(), 11u);
    for (const auto& r : all) EXPECT_TRUE(r.bad) << r.id;
    EXPECT_EQ(row(all, "widgets")->detail, "Taskbar widgets on");
    EXPECT_EQ(row(all, "bing")->detail, "Web suggestions on");
    EXPECT_EQ(all.back().id, "apps");
    EXPECT_EQ(all.back().detail, "Hit Scan to list Solitaire, Xbox overlays, Bing, Clipchamp, sponsored tiles.");
    EXPECT_EQ(logTexts(app).back(), "Win11 debloat: 11 still on.");
}

TEST(Debloat, CopilotIsOffOnlyWithThePolicyOnAndTheButtonOff) {
    struct Case {
        const char* policy;  // the policy value's .reg data, or nullptr: missing
        const char* button;
        bool on;
    };
    const Case cases[] = {
        {"dword:00000001", "dword:00000000", false}, {"dword:00000001", "dword:00000001", true},
        {"dword:00000001", nullptr, true},           {"dword:00000000", "dword:00000000", true},
        {nullptr, "dword:00000000", true},           {"\"1\"", "dword:00000000", true},
    };
    for (const auto& c : cases) {
        TestPc pc;
        debloatMachine(pc, false);
        std::string reg;
        if (c.policy)
            reg += std::string(
                       "[HKEY_CURRENT_USER\\Software\\Policies\\Microsoft\\Windows\\WindowsCopilot]\n"
                       "\"TurnOffWindowsCopilot\"=") +
                   c.policy + "\n\n";
        if (c.button) reg += std::string("[") + kAdvanced + "]\n\"ShowCopilotButton\"=" + c.button + "\n";
        pc.reg("HKEY_CURRENT_USER", reg);
        App& app = started(pc);
        Debloat::scanRegistry(app);
        const auto all = rows(app);  // kept: row() points into it
        const auto* copilot = row(all, "copilot");
        ASSERT_TRUE(copilot);
        EXPECT_EQ(copilot->bad, c.on) << (c.policy ? c.policy : "-") << " " << (c.button ? c.button : "-");
        EXPECT_EQ(copilot->detail, c.on ? "Allowed" : "Policy off");
    }
}

TEST(Debloat, WithoutAdministratorEveryUserValueIsWrittenAndTheAppsGo) {
    TestPc pc;
    debloatMachine(pc, false, 0, "REMOVED Microsoft.BingNews\r\n");
    App& app = started(pc);
    Debloat::apply(app);
    auto& reg = app.pc.registry;
    for (const auto& w : debloat::kUserWrites)
        EXPECT_EQ(reg.get(Hive::CurrentUser, w.key, w.name), RegValue::dword(w.data)) << w.name;
    for (const auto& w : debloat::kMachineWrites) EXPECT_EQ(reg.get(Hive::LocalMachine, w.key, w.name), std::nullopt);
    EXPECT_TRUE(raisedText(pc, {"Notice", kNotAdmin}));
    EXPECT_TRUE(raisedText(pc, {"Done", "REMOVED Microsoft.BingNews"}));
    EXPECT_TRUE(raisedText(pc, {"Done", kDone}));
    const auto lines = commandLines(pc);
    EXPECT_TRUE(std::find(lines.begin(), lines.end(), Debloat::applyCommand()) != lines.end());
    // The scan that follows shows what is left: everything the registry controls is off.
    for (const auto& r : rows(app)) {
        EXPECT_TRUE(r.id == "apps" || !r.bad) << r.id;
    }
}

TEST(Debloat, TheRemovalScriptsLinesBecomeNotices) {
    struct Case {
        int exit;
        const char* output;
        std::vector<Raised> want;  // in order, among the notices of the removal
        bool unfinished;           // "App removal did not finish cleanly."
    };
    const Case cases[] = {
        {0,
         "REMOVED Microsoft.BingNews\r\nUNPROVISIONED Microsoft.BingNews  \r\nFAIL Microsoft.XboxGamingOverlay\r\n"
         "FAILPROV Clipchamp.Clipchamp\r\nWARNING: something else\r\n",
         {{"Done", "REMOVED Microsoft.BingNews"},
          {"Done", "UNPROVISIONED Microsoft.BingNews"},
          {"Notice", "FAIL Microsoft.XboxGamingOverlay"},
          {"Notice", "FAILPROV Clipchamp.Clipchamp"}},
         false},
        {1, "FAILPROV Clipchamp.Clipchamp\n", {{"Notice", "FAILPROV Clipchamp.Clipchamp"}}, true},
        {1, "REMOVED Microsoft.People\n", {{"Done", "REMOVED Microsoft.People"}}, false},
        {259, "", {}, true},
    };
    for (const auto& c : cases) {
        TestPc pc;
        debloatMachine(pc, true, c.exit, c.output);
        App& app = started(pc);
        Debloat::apply(app);
        std::vector<Raised> got;
        for (const auto& r : raised(pc))
            if (startsWith(r.text, "REMOVED") || startsWith(r.text, "UNPROVISIONED") || startsWith(r.text, "FAIL") ||
                startsWith(r.text, "WARNING"))
                got.push_back(r);
        EXPECT_EQ(got, c.want) << c.output;
        EXPECT_EQ(raisedText(pc, {"Notice", "App removal did not finish cleanly. Check Activity."}), c.unfinished)
            << c.output;
        EXPECT_FALSE(raisedText(pc, {"Notice", kNotAdmin}));
    }
}

TEST(Debloat, MoreThanEighteenAppsShowEighteenAndAMoreRow) {
    std::string out;
    for (int i = 1; i <= 20; ++i) out += "  King.com.CandyCrush" + std::to_string(i) + "\t\r\n";
    out += "Get-AppxPackage : some error text\r\n\r\n";
    TestPc pc;
    debloatMachine(pc, false, 0, "", 0, out);
    App& app = started(pc);
    Debloat::scanApps(app);
    const auto all = rows(app);
    std::vector<std::string> apps;
    for (const auto& r : all)
        if (r.id == "app") apps.push_back(r.name);
    ASSERT_EQ(apps.size(), 18u);
    EXPECT_EQ(apps.front(), "King.com.CandyCrush1");
    EXPECT_EQ(apps.back(), "King.com.CandyCrush18");
    EXPECT_EQ(all.back().id, "appsmore");
    EXPECT_EQ(all.back().detail, "Scan found more than 18. Debloat still removes the full list.");
    EXPECT_TRUE(all.back().bad);
    const auto log = logTexts(app);
    EXPECT_TRUE(std::find(log.begin(), log.end(), "Consumer apps installed: 20") != log.end());
    EXPECT_EQ(log.back(), "Win11 debloat: 29 still on.");
}

TEST(Debloat, AnAppScanThatFailsOrTimesOutSaysSo) {
    struct Case {
        int exit;  // 259: still running when the time limit ended the wait
        const char* output;
        std::vector<std::pair<std::string, std::string>> want;  // the app rows: id, detail
        bool failedNotice;
    };
    const Case cases[] = {
        {1, "", {{"apps", "App scan failed. Hit Scan to try again."}}, true},
        {259, "", {{"apps", "App scan failed. Hit Scan to try again."}}, true},
        {259,
         "Microsoft.BingNews\r\nMicrosoft.People\r\n",
         {{"app", "Installed for this user"},
          {"app", "Installed for this user"},
          {"appsscan", "The scan did not finish. More apps may be installed."}},
         false},
        {0, "", {{"apps", "None of the debloat list is installed"}}, false},
    };
    for (const auto& c : cases) {
        TestPc pc;
        debloatMachine(pc, false, 0, "", c.exit, c.output);
        App& app = started(pc);
        Debloat::scanApps(app);
        std::vector<std::pair<std::string, std::string>> got;
        for (const auto& r : rows(app))
            if (startsWith(r.id, "app")) got.emplace_back(r.id, r.detail);
        EXPECT_EQ(got, c.want) << c.exit << " " << c.output;
        EXPECT_EQ(raisedText(pc, {"Notice", "App scan failed. Registry list still works."}), c.failedNotice);
    }
}

TEST(Debloat, TelemetryIsOnlyEverLowered) {
    const char* key = "SOFTWARE\\Policies\\Microsoft\\Windows\\DataCollection";
    struct Case {
        std::optional<RegValue> before, after;
    };
    const Case cases[] = {
        {std::nullopt, RegValue::dword(1)},
        {RegValue::dword(0), RegValue::dword(0)},
        {RegValue::dword(1), RegValue::dword(1)},
        {RegValue::dword(3), RegValue::dword(1)},
    };
    for (const auto& c : cases) {
        TestPc pc;
        debloatMachine(pc, true);
        App& app = started(pc);
        if (c.before) app.pc.registry.set(Hive::LocalMachine, key, "AllowTelemetry", *c.before);
        Debloat::apply(app);
        EXPECT_EQ(app.pc.registry.get(Hive::LocalMachine, key, "AllowTelemetry"), c.after)
            << (c.before ? c.before->number : 99);
        EXPECT_TRUE(raisedText(pc, {"Done", kDone}));
    }
}

TEST(Debloat, AppliedIsSaidOnlyForTheValuesThatStuck) {
    struct Case {
        const char* fault;
        std::vector<Raised> want;  // the closing notices
    };
    const Case cases[] = {
        {R"(HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Explorer\Advanced\TaskbarDa)",
         {{"Done",
           "Debloat applied, except the settings listed next. Restart Explorer or sign out so the taskbar updates. "
           "Reinstall any app you miss from the Microsoft Store."},
          {"Issue", "Debloat could not change TaskbarDa."}}},
        {R"(HKEY_LOCAL_MACHINE\SOFTWARE\Policies\Microsoft\Windows\CloudContent\*)",
         {{"Done",
           "Debloat applied, except the settings listed next. Restart Explorer or sign out so the taskbar updates. "
           "Reinstall any app you miss from the Microsoft Store."},
          {"Issue",
           "Debloat could not change DisableWindowsConsumerFeatures (machine policy), "
           "DisableConsumerAccountStateContent (machine policy)."}}},
        {R"(*)", {{"Issue", "Debloat could not change any Windows setting: "}}},
    };
    for (const auto& c : cases) {
        TestPc pc;
        debloatMachine(pc, true);
        pc.machine["faults"] = nlohmann::json::array({{{"op", "regWrite"}, {"path", c.fault}}});
        App& app = started(pc);
        Debloat::apply(app);
        std::vector<Raised> got;
        for (const auto& r : raised(pc))
            if (startsWith(r.text, "Debloat")) got.push_back(r);
        ASSERT_EQ(got.size(), c.want.size()) << c.fault;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].kind, c.want[i].kind) << c.fault;
            EXPECT_TRUE(startsWith(got[i].text, c.want[i].text)) << got[i].text;
        }
    }
}

// The user's own values, some of them missing, in both hives.
void ownValues(TestPc& pc) {
    pc.reg("HKEY_CURRENT_USER", std::string("[") + kAdvanced +
                                    "]\n\"TaskbarDa\"=dword:00000001\n\"TaskbarMn\"=dword:00000000\n\"Hidden\"="
                                    "dword:00000002\n\n"
                                    "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\"
                                    "ContentDeliveryManager]\n\"SoftLandingEnabled\"=\"odd\"\n\n"
                                    "[HKEY_CURRENT_USER\\System\\GameConfigStore]\n\"GameDVR_Enabled\"=" +
                                    dword(1) + "\n");
    pc.reg(
        "HKEY_LOCAL_MACHINE",
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Policies\\Microsoft\\Windows\\DataCollection]\n\"AllowTelemetry\"=" + dword(3) +
            "\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Policies\\Microsoft\\Windows\\CloudContent]\n"
            "\"DisableWindowsConsumerFeatures\"=dword:00000000\n");
}

// An elevated PC with the user's own values; its registry files as they are before the debloat.
std::vector<std::string> ownPc(TestPc& pc) {
    debloatMachine(pc, true, 0, "REMOVED Microsoft.BingNews\r\n");
    ownValues(pc);
    settleRegistry(pc);
    return sortedLines(registryFiles(pc));
}

TEST(DebloatRestore, PutsBackEveryValueItChangedAfterARestart) {
    TestPc pc;
    const auto before = ownPc(pc);
    {
        App& app = started(pc);
        Debloat::apply(app);
        // A second run records nothing of its own.
        Debloat::apply(app);
        EXPECT_NE(sortedLines(registryFiles(pc)), before);
    }
    pc.restart();
    App& app = started(pc);
    loadPersistedState(app);
    send(app, "junkRestore");
    EXPECT_EQ(sortedLines(registryFiles(pc)), before);
    EXPECT_EQ(raised(pc).back(),
              (Raised{"Done",
                      "Windows settings the debloat changed are back as they were. Removed apps come back only from "
                      "the Microsoft Store."}));
    {
        std::lock_guard lock(app.store.lock);
        EXPECT_TRUE(app.store.junkUndo.empty());
    }
    send(app, "junkRestore");
    EXPECT_EQ(raised(pc).back(), (Raised{"Notice", "Debloat has not changed anything to put back."}));
}

TEST(DebloatRestore, RollbackPutsTheDebloatValuesBackToo) {
    TestPc pc;
    const auto before = ownPc(pc);
    App& app = started(pc);
    Debloat::apply(app);
    tunes::rollbackTune(app);
    EXPECT_EQ(sortedLines(registryFiles(pc)), before);
}

TEST(DebloatRestore, MachineValuesWaitForAdministrator) {
    TestPc pc;
    const auto before = ownPc(pc);
    {
        App& app = started(pc);
        Debloat::apply(app);
    }
    pc.machine["elevated"] = false;
    pc.restart();
    {
        App& app = started(pc);
        loadPersistedState(app);
        Debloat::restore(app);
        EXPECT_EQ(raised(pc).back().kind, "Issue");
        const std::string last = logTexts(app).back();
        EXPECT_TRUE(startsWith(last, "Put back the Windows settings the debloat changed, except ")) << last;
        EXPECT_NE(last.find("AllowTelemetry (run as Administrator)"), std::string::npos) << last;
        EXPECT_TRUE(endsWith(last, "; kept for the next restore.")) << last;
        EXPECT_EQ(app.pc.registry.get(Hive::CurrentUser, debloat::kAdvancedKey, "TaskbarDa"), RegValue::dword(1));
    }
    pc.machine["elevated"] = true;
    pc.restart();
    App& app = started(pc);
    loadPersistedState(app);
    Debloat::restore(app);
    EXPECT_EQ(sortedLines(registryFiles(pc)), before);
}

TEST(DebloatRestore, AnOlderReleasesOneWordRecordsArePutBack) {
    // Also when a debloat of this release ran since: the one-word record still
    // holds the user's value.
    for (const bool debloatedAgain : {false, true}) {
        SCOPED_TRACE(debloatedAgain);
        TestPc pc;
        debloatMachine(pc, false);
        App& app = started(pc);
        app.pc.registry.set(Hive::CurrentUser, debloat::kAdvancedKey, "TaskbarDa", RegValue::dword(0));
        {
            std::lock_guard lock(app.store.lock);
            app.store.junkUndo["widgets"] = "1";
        }
        if (debloatedAgain) Debloat::apply(app);
        Debloat::restore(app);
        EXPECT_EQ(app.pc.registry.get(Hive::CurrentUser, debloat::kAdvancedKey, "TaskbarDa"), RegValue::dword(1));
        std::lock_guard lock(app.store.lock);
        EXPECT_TRUE(app.store.junkUndo.empty());
    }
}

TEST(DebloatRestore, MachineRecordsOfPlacesDebloatNeverWritesAreDropped) {
    TestPc pc;
    debloatMachine(pc, true);
    App& app = started(pc);
    // The store file is open to any program of the user; Restore defaults may run elevated.
    const TuneSnapshot::RegRef planted{
        Hive::LocalMachine, R"(SOFTWARE\Microsoft\Windows NT\CurrentVersion\Image File Execution Options\sethc.exe)",
        "Debugger"};
    const TuneSnapshot::RegRef policy{Hive::LocalMachine, R"(SOFTWARE\Policies\Microsoft\Windows\WindowsCopilot)",
                                      "TurnOffWindowsCopilot"};
    {
        std::lock_guard lock(app.store.lock);
        app.store.junkUndo[TuneSnapshot::keyOf(planted)] = TuneSnapshot::valueText(RegValue::str("cmd.exe"));
        app.store.junkUndo[TuneSnapshot::keyOf(policy)] = TuneSnapshot::valueText(RegValue::dword(0));
        app.store.junkUndo[R"(regkey|HKLM|SOFTWARE\Microsoft\Windows NT\CurrentVersion\Winlogon)"] = "absent";
    }
    Debloat::restore(app);
    EXPECT_FALSE(app.pc.registry.get(planted.hive, planted.key, planted.name));
    EXPECT_EQ(app.pc.registry.get(policy.hive, policy.key, policy.name), RegValue::dword(0));
    std::lock_guard lock(app.store.lock);
    EXPECT_TRUE(app.store.junkUndo.empty());
}

TEST(DebloatText, TheScriptsCarryThePatternsInOrder) {
    const std::string array = Debloat::patternArray();
    EXPECT_TRUE(startsWith(array, "@('Microsoft.BingNews','Microsoft.BingWeather',"));
    EXPECT_TRUE(endsWith(array, ",'*MarchofEmpires*','*king.com*')"));
    EXPECT_EQ(std::count(array.begin(), array.end(), '\''), 88);
    EXPECT_EQ(Debloat::scanCommand(),
              "powershell -NoProfile -WindowStyle Hidden -NonInteractive -Command \"$names=" + array +
                  "; Get-AppxPackage | ForEach-Object { $n=$_.Name; foreach($p in $names){ if($n -like $p){ "
                  "Write-Output $n; break } } }\"");
    const std::string apply = Debloat::applyCommand();
    EXPECT_NE(apply.find("Write-Output ('FAILPROV '+$n) } } } }\""), std::string::npos);
    EXPECT_EQ(Debloat::packageNamesIn(" A.B \r\n\r\nwith space\n\tC.D\t"), (std::vector<std::string>{"A.B", "C.D"}));
}

}  // namespace
}  // namespace rgw::test
