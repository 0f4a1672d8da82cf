/*
 * Runs the startup inventory, its watch and its path helpers against a simulated PC and checks
 * what comes back as entries, files, registry values and events. Most tests create a TestPc,
 * describe files, signatures or tasks in it, take the App and then write Run values into its
 * registry. Ids read from a listing are what disable and enable work with; the turned-off entries
 * live in startup-disabled.json, while startup-baseline.json decides what counts as new. Watch
 * tests mostly call watchCheck by hand after watchBegin has saved a baseline, so each alert can be
 * tied to one known check.
 */
#include "protection/startup.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "protect_support.hpp"
#include "protection/startup_paths.hpp"
#include "systools/startup_items.hpp"

namespace rgw::test {
namespace {

using platform::Hive;
using platform::RegType;
using platform::RegValue;
using protection::StartupEntry;

// The same subkey serves both hives; the hive handed to setRun decides whether an entry is listed
// as HKCU Run or HKLM Run.
const std::string kRun = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const std::string kRoaming = "C:\\Users\\Gamer\\AppData\\Roaming";
const std::string kUserStartup = kRoaming + "\\Microsoft\\Windows\\Start Menu\\Programs\\Startup";
const std::string kCommonStartup = "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\StartUp";
// Ends in a backslash, unlike the folder constants above, so file names are appended to it
// directly.
const std::string kDp = kLocal + "\\Rigwarden\\discord-protect\\";

// Writing a name that is already there stands for a program changing its own entry, which the
// changed-since-the-scan case relies on. With expand set, the text keeps its %VARIABLES% and only
// the value's type says that they are to be expanded.
void setRun(App& app, Hive hive, const std::string& name, const std::string& command, bool expand = false) {
    RegValue v = RegValue::str(command);
    if (expand) v.type = RegType::ExpandString;
    // Needs a name: an unnamed temporary would be destroyed at the end of this statement, before
    // the registry write below.
    platform::sim::AsAdministrator installer;  // the program's installer wrote an HKLM entry
    app.pc.registry.set(hive, kRun, name, v);
}

// Gives a pointer into the caller's list, so the list has to outlive it; on a temporary list it is
// good only within the same full expression. The first match wins, and a missing name gives
// nullptr.
const StartupEntry* find(const std::vector<StartupEntry>& list, const std::string& name) {
    for (const auto& e : list)
        if (e.name == name) return &e;
    return nullptr;
}

// Takes a fresh listing on each call and copies the id out before that listing is destroyed. An
// unknown name gives an empty id.
std::string idOf(App& app, const std::string& name) {
    const auto list = app.protection.startup.list();
    const StartupEntry* e = find(list, name);
    return e ? e->id : std::string();
}

// An unquoted command with spaces is ambiguous, so the files created here decide where the program
// ends: bar.exe exists, so the cut comes after it and not at "C:\Program". Variables are expanded,
// leading blanks and tabs are skipped, and an unclosed quote runs to the end of the text without
// its trailing blanks.
TEST(StartupInventory, ProgramOfQuotedAndUnquotedCommands) {
    TestPc pc;
    pc.file("C:\\Program Files\\Game Bar\\bar.exe", "MZ");
    pc.file("C:\\Tools\\x.exe", "MZ");
    pc.file("C:\\Program Files (x86)\\Steam\\steam.exe", "MZ");
    auto& inv = pc.app().protection.startup;
    const struct {
        const char* command;
        const char* program;
    } cases[] = {
        {"\"C:\\Program Files\\Game Bar\\bar.exe\" --tray", "C:\\Program Files\\Game Bar\\bar.exe"},
        {"C:\\Program Files\\Game Bar\\bar.exe --tray", "C:\\Program Files\\Game Bar\\bar.exe"},
        {"C:\\Program Files\\Nothing Here\\gone.exe -a", "C:\\Program"},  // nothing exists: before the first space
        {"  \tC:\\Tools\\x.exe", "C:\\Tools\\x.exe"},
        // "C:\Program Files" exists, but as a folder: the program is the file further on.
        {"C:\\Program Files (x86)\\Steam\\steam.exe -silent", "C:\\Program Files (x86)\\Steam\\steam.exe"},
        {"%APPDATA%\\evil.exe -q", "C:\\Users\\Gamer\\AppData\\Roaming\\evil.exe"},
        {"\"C:\\Unclosed\\a.exe  ", "C:\\Unclosed\\a.exe"},
        {"   ", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(inv.programOf(c.command), c.program) << c.command;
}

// The pairs mark the borders of the rule: "Updater" and "update" are odd but "updaters" is not,
// "svc_" is enough by itself, and the seven characters of "abcdef1" pass while the ten of
// "a1b2c3d4e5" do not. An empty name is not odd.
TEST(StartupInventory, OddNames) {
    const struct {
        const char* name;
        bool odd;
    } cases[] = {
        {"a1b2c3d4e5", true}, {"svc_host", true}, {"Updater", true}, {"update", true}, {"steamcommunity.exe", true},
        {"Discord", false},   {"abcdef1", false}, {"svc_", true},    {"Steam", false}, {"updaters", false},
        {"12345678", true},   {"", false}};
    for (const auto& c : cases) EXPECT_EQ(protection::isOddName(c.name), c.odd) << c.name;
}

// The test creates none of these files, so the verdict has to come from the path text. Under the
// local AppData folder, Discord and Programs are accepted while an unfamiliar folder such as
// Stealer is flagged; an empty path is not suspicious.
TEST(StartupInventory, SuspiciousLocations) {
    TestPc pc;
    auto& inv = pc.app().protection.startup;
    const struct {
        std::string path;
        bool suspicious;
    } cases[] = {
        {kLocal + "\\Temp\\a.exe", true},
        {kRoaming + "\\x\\a.exe", true},
        {kLocal + "\\Stealer\\a.exe", true},
        {kLocal + "\\Discord\\Update.exe", false},
        {kLocal + "\\Programs\\App\\app.exe", false},
        {kLocal + "\\DiscordX\\a.exe", true},  // whole names only
        {"C:\\Users\\Gamer\\Downloads\\setup.exe", true},
        {"C:\\Program Files\\App\\app.exe", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(inv.isSuspiciousLocation(c.path), c.suspicious) << c.path;
}

TEST(StartupInventory, ListsEverySourceInOrderWithSignaturesAndFlags) {
    TestPc pc;
    const std::string steam = "C:\\Program Files (x86)\\Steam\\steam.exe";
    const std::string evil = kRoaming + "\\a1b2c3d4e5.exe";
    pc.file(steam, "MZ");
    pc.file(evil, "MZ");
    pc.file(kUserStartup + "\\Tool.lnk", "L");
    // This file and the next three must stay out of the listing: desktop.ini, a name that starts
    // with a dot, a file with the turned-off suffix in capitals, and a file in a subfolder. Only
    // Tool.lnk is expected from this folder.
    pc.file(kUserStartup + "\\desktop.ini", "x");
    pc.file(kUserStartup + "\\.hidden", "x");
    pc.file(kUserStartup + "\\Old.lnk.RGW-OFF", "x");
    pc.file(kUserStartup + "\\sub\\inner.lnk", "x");
    pc.file(kCommonStartup + "\\All.lnk", "L");
    pc.file(kLocal + "\\Temp\\run.cmd", "x");
    // Three outcomes are set up here: true gives "yes", null gives "unknown", and a file with no
    // entry, such as evil or All.lnk, gives "no".
    pc.machine["signatures"] = {{steam, {{"signed", true}, {"publisher", "Valve Corp."}}},
                                {kUserStartup + "\\Tool.lnk", {{"signed", nullptr}}}};
    // Updater has two actions but yields one row, for the script in Temp. GoogleUpdate, which runs
    // from Program Files, yields none, and the task with an empty name is listed as "task".
    pc.machine["scheduledTasks"] = {
        {{"name", "Updater"},
         {"hidden", true},
         {"actions",
          {{{"path", "%TEMP%\\run.cmd"}, {"arguments", "/quiet"}},
           {{"path", "%SystemRoot%\\System32\\WindowsPowerShell\\v1.0\\powershell.exe"},
            {"arguments", "-File %TEMP%\\run.ps1"}}}}},
        {{"name", "GoogleUpdate"}, {"actions", {{{"path", "C:\\Program Files\\Google\\update.exe"}}}}},
        {{"name", ""}, {"actions", {{{"path", "%LOCALAPPDATA%\\x\\gone.exe"}}}}},
    };
    App& app = pc.app();
    setRun(app, Hive::CurrentUser, "a1b2c3d4e5", evil);
    setRun(app, Hive::LocalMachine, "Steam", "\"" + steam + "\" -silent");
    const auto list = app.protection.startup.list();
    std::vector<std::string> names;
    // Source and name are joined so that one comparison covers the order of the sources, the order
    // within them and the absence of extra rows.
    for (const auto& e : list) names.push_back(e.source + ":" + e.name);
    EXPECT_EQ(names, (std::vector<std::string>{"HKCU Run:a1b2c3d4e5", "HKLM Run:Steam", "Startup folder:Tool.lnk",
                                               "All users Startup folder:All.lnk", "Scheduled task:Updater",
                                               "Scheduled task:task"}));
    const StartupEntry& bad = list[0];
    EXPECT_EQ(bad.signedText, "no");
    // Flags are compared in order. This entry earns all three: its file has no signature entry, it
    // lies in Roaming, and "a1b2c3d4e5" is an odd name.
    EXPECT_EQ(bad.flags, (std::vector<std::string>{"Unsigned", "Lives under AppData, Temp or Downloads",
                                                   "Odd name for a startup program"}));
    EXPECT_TRUE(bad.canDisable);
    EXPECT_EQ(list[1].signedText, "yes");
    EXPECT_EQ(list[1].publisher, "Valve Corp.");
    EXPECT_TRUE(list[1].flags.empty());
    // An HKLM value is listed but cannot be turned off, which matches the refusal that disable
    // gives for the same source.
    EXPECT_FALSE(list[1].canDisable);
    EXPECT_EQ(list[2].signedText, "unknown");  // the check could not say
    EXPECT_EQ(list[3].signedText, "no");       // a shortcut is checked as the file it is
    EXPECT_EQ(list[3].flags, std::vector<std::string>{"Unsigned"});
    const StartupEntry& task = list[4];
    EXPECT_EQ(task.location, "Scheduled task \\Updater");
    // The script itself is the task's program; PowerShell in its own folder is not listed.
    EXPECT_EQ(task.command, kLocal + "\\Temp\\run.cmd /quiet");
    EXPECT_EQ(task.path, kLocal + "\\Temp\\run.cmd");
    EXPECT_FALSE(task.canDisable);
    const StartupEntry& gone = list[5];
    // %LOCALAPPDATA%\x\gone.exe was never created. The entry is still listed, and its location is
    // judged from the expanded path although there is no file behind it.
    EXPECT_TRUE(gone.targetMissing);
    EXPECT_EQ(gone.flags, (std::vector<std::string>{"Unsigned", "Target file is missing",
                                                    "Lives under AppData, Temp or Downloads"}));
    // The whole text is compared, so a change of key order, spelling or escaping fails here. The
    // id is spliced in because it is computed; the dots in the location are literal, a shortened
    // form of the key path.
    EXPECT_EQ(protection::startupEntryToJson(list[1]),
              "{\"id\":\"" + list[1].id +
                  "\",\"name\":\"Steam\",\"source\":\"HKLM Run\",\"location\":\"HKLM\\\\...\\\\Run\","
                  "\"command\":\"\\\"C:\\\\Program Files (x86)\\\\Steam\\\\steam.exe\\\" -silent\","
                  "\"path\":\"C:\\\\Program Files (x86)\\\\Steam\\\\steam.exe\",\"publisher\":\"Valve Corp.\","
                  "\"signed\":\"yes\",\"enabled\":true,\"canDisable\":false,\"isNew\":false,"
                  "\"targetMissing\":false,\"flags\":[]}");
}

TEST(StartupInventory, AnUnreachableTaskSchedulerLeavesOutTasksOnly) {
    TestPc pc;
    pc.machine["taskScheduler"] = false;
    // This task lies in Temp, so it would be listed if the scheduler answered; the single row
    // expected below shows that it was left out while the Run value stayed.
    pc.machine["scheduledTasks"] = {{{"name", "x"}, {"actions", {{{"path", kLocal + "\\Temp\\x.exe"}}}}}};
    App& app = pc.app();
    setRun(app, Hive::CurrentUser, "Tool", "C:\\Tools\\tool.exe");
    const auto list = app.protection.startup.list();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].name, "Tool");
}

TEST(StartupInventory, IdsAreStableShortAndNeverShared) {
    // Both names are four non-ASCII bytes long, so an id that merely swapped such bytes for a
    // fixed character would be the same for both.
    const std::string a = protection::startupId("HKCU Run", "\xD0\xB0\xD0\xB1");  // two Cyrillic letters
    const std::string b = protection::startupId("HKCU Run", "\xD0\xB2\xD0\xB3");  // two others, same length
    EXPECT_NE(a, b);
    EXPECT_EQ(a, protection::startupId("HKCU Run", "\xD0\xB0\xD0\xB1"));
    // Source and name are joined behind "s_", with the space turned into an underscore: "s_" is 2
    // characters, "HKCU_Run_" is 9, which makes the 11 compared here.
    EXPECT_EQ(a.substr(0, 11), "s_HKCU_Run_");
    // 300 and 301 equal letters differ only in length. The id is capped at 120 characters, so it
    // cannot hold the name in full and still has to differ for the two.
    const std::string longer = protection::startupId("HKCU Run", std::string(300, 'x'));
    EXPECT_LE(longer.size(), 120u);
    EXPECT_NE(longer, protection::startupId("HKCU Run", std::string(301, 'x')));
    EXPECT_TRUE(protection::isCurrentStartupId(a));
    EXPECT_FALSE(protection::isCurrentStartupId("s_HKCU_Run_Steam"));  // the older form
}

TEST(StartupInventory, AnOlderBaselineIsRebuiltOnceFromWhatIsThere) {
    TestPc pc;
    // The saved id has the older form and cannot match a current one. Compared as it stands, it
    // would make every entry look new, including Steam, which it was meant to cover.
    pc.file(kDp + "startup-baseline.json", "{\"ids\":[\"s_HKCU_Run_Steam\"]}\n");
    App& app = pc.app();
    setRun(app, Hive::CurrentUser, "Steam", "C:\\Steam\\steam.exe");
    setRun(app, Hive::CurrentUser, "Other", "C:\\Other\\o.exe");
    // This listing replaces the older baseline with the ids of what it finds, so even Other, which
    // the old file never held, is not new.
    const auto list = app.protection.startup.list();
    for (const auto& e : list) EXPECT_FALSE(e.isNew) << e.name;
    EXPECT_EQ(pc.read(kDp + "startup-baseline.json"),
              protection::baselineText({idOf(app, "Steam"), idOf(app, "Other")}));
    setRun(app, Hive::CurrentUser, "Later", "C:\\Later\\l.exe");
    EXPECT_TRUE(find(app.protection.startup.list(), "Later")->isNew);  // the rebuilt one is kept
}

TEST(StartupInventory, BaselineAndDisabledLogTexts) {
    // Ids are sorted and repeats dropped, so the same set gives the same text whatever order it is
    // passed in.
    EXPECT_EQ(protection::baselineText({"s_b", "s_a", "s_b"}), "{\"ids\":[\"s_a\",\"s_b\"]}\n");
    std::vector<std::string> ids;
    // Items that are not strings are skipped without failing the parse, while a root that is not
    // an object makes it fail.
    EXPECT_TRUE(protection::parseBaseline("{\"ids\":[\"x\",1,null,\"y\"]}", ids));
    EXPECT_EQ(ids, (std::vector<std::string>{"x", "y"}));
    EXPECT_FALSE(protection::parseBaseline("[1]", ids));

    protection::DisabledRecord r{"",  "HKCU Run", "Tool", "%APPDATA%\\t.exe", "HKCU\\...\\Run", "2026-12-13 10:11",
                                 true};
    // The id depends on source and name only, so it is computed once those are set. The second
    // record below gets its own id after its name changes, as two records with one id could not be
    // told apart.
    r.id = protection::startupId(r.source, r.name);
    protection::DisabledRecord plain = r;
    plain.expandable = false;
    plain.name = "Two";
    plain.id = protection::startupId(plain.source, plain.name);
    const std::string text = protection::disabledLogText({r, plain});
    // One record per line. The "expand" key is written only when it is true, so the plain record
    // ends after "when".
    EXPECT_EQ(text, "[\n{\"id\":\"" + r.id +
                        "\",\"source\":\"HKCU Run\",\"name\":\"Tool\",\"command\":\"%APPDATA%\\\\t.exe\","
                        "\"location\":\"HKCU\\\\...\\\\Run\",\"when\":\"2026-12-13 10:11\",\"expand\":true},\n"
                        "{\"id\":\"" +
                        plain.id +
                        "\",\"source\":\"HKCU Run\",\"name\":\"Two\",\"command\":\"%APPDATA%\\\\t.exe\","
                        "\"location\":\"HKCU\\\\...\\\\Run\",\"when\":\"2026-12-13 10:11\"}\n]\n");
    std::vector<protection::DisabledRecord> back;
    ASSERT_TRUE(protection::parseDisabledLog(text, back));
    ASSERT_EQ(back.size(), 2u);
    EXPECT_TRUE(back[0].expandable);
    EXPECT_EQ(back[1].name, "Two");
    // An empty id is skipped; an id of the older form is taken from source and name.
    ASSERT_TRUE(protection::parseDisabledLog(
        "[{\"id\":\"\",\"name\":\"a\"},{\"id\":\"s_old\",\"source\":\"HKCU Run\",\"name\":\"Tool\"},3]", back));
    // The vector held two records from the parse before and now holds one, so parsing replaces its
    // content. The number 3 is skipped as well, and "s_old" becomes the id computed from "HKCU
    // Run" and "Tool", which is r.id.
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].id, r.id);
}

// One refusal: setUp brings a fresh PC into the state that must be refused, and error is the exact
// text expected from disable.
struct DisableCase {
    const char* what;
    std::function<std::string(TestPc&, App&)> setUp;  // returns the id to disable
    const char* error;
};

TEST(StartupInventory, DisableRefusals) {
    const DisableCase cases[] = {
        {"unknown id", [](TestPc&, App&) { return std::string("s_nothing"); }, "Startup entry not found."},
        {"HKLM",
         [](TestPc&, App& app) {
             setRun(app, Hive::LocalMachine, "Steam", "C:\\Steam\\steam.exe");
             return idOf(app, "Steam");
         },
         "RGW can only disable HKCU Run keys and your Startup folder (not HKLM or tasks)."},
        {"all users folder",
         [](TestPc& pc, App& app) {
             pc.file(kCommonStartup + "\\All.lnk", "L");
             return idOf(app, "All.lnk");
         },
         "That startup source can't be disabled by RGW yet."},
        {"changed since the scan",
         [](TestPc&, App& app) {
             setRun(app, Hive::CurrentUser, "Tool", "C:\\Tools\\tool.exe");
             const std::string id = idOf(app, "Tool");
             // startupId takes only source and name, so the id still points at this entry. What
             // has to be noticed is the command, which is no longer the one the user saw when
             // choosing.
             setRun(app, Hive::CurrentUser, "Tool", "C:\\Tools\\other.exe");
             return id;
         },
         "The Run key changed since the scan; not modifying it."},
        {"record not writable",
         [](TestPc& pc, App& app) {
             setRun(app, Hive::CurrentUser, "Tool", "C:\\Tools\\tool.exe");
             // The record is what enable restores a command from. If the value were removed
             // although the record could not be saved, the command would be lost.
             pc.sim().addFault({"write", kDp + "startup-disabled.json*", platform::FileError::AccessDenied});
             return idOf(app, "Tool");
         },
         "Could not save the list of disabled entries; nothing was changed."},
        {"record unreadable",
         [](TestPc& pc, App& app) {
             setRun(app, Hive::CurrentUser, "Tool", "C:\\Tools\\tool.exe");
             // The file exists and holds a valid empty list, so the failure comes from the read
             // fault alone. Taking an unreadable record for an empty one would overwrite the
             // entries it already holds.
             pc.file(kDp + "startup-disabled.json", "[]\n");
             pc.sim().addFault({"read", kDp + "startup-disabled.json", platform::FileError::AccessDenied});
             return idOf(app, "Tool");
         },
         "Could not read the list of disabled entries; nothing was changed."},
    };
    for (const auto& c : cases) {
        TestPc pc;
        App& app = pc.app();
        const std::string id = c.setUp(pc, app);
        // Read after setUp, which writes the value itself in some cases. Where there is no Tool
        // value, both reads find nothing and the comparison shows that disable did not create one.
        const auto before = app.pc.registry.get(Hive::CurrentUser, kRun, "Tool");
        std::string error;
        EXPECT_FALSE(app.protection.startup.disable(id, error)) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
        EXPECT_EQ(app.pc.registry.get(Hive::CurrentUser, kRun, "Tool"), before) << c.what;
        // Only the all-users case creates All.lnk; the second half lets the other cases pass.
        EXPECT_TRUE(pc.exists(kCommonStartup + "\\All.lnk") || std::string(c.what) != "all users folder");
    }
}

TEST(StartupInventory, DisableAndEnableARunValueKeepsItsType) {
    TestPc pc;
    App& app = pc.app();
    setRun(app, Hive::CurrentUser, "Tool", "%LOCALAPPDATA%\\Tool\\tool.exe", true);
    auto& inv = app.protection.startup;
    inv.saveBaselineFromInventory({});  // an empty baseline file: nothing is new
    const std::string id = idOf(app, "Tool");
    std::string error;
    ASSERT_TRUE(inv.disable(id, error)) << error;
    // Turning a Run entry off removes its value from the registry; from here on the listing shows
    // it from the saved record, with enabled false and no publisher known.
    EXPECT_FALSE(app.pc.registry.get(Hive::CurrentUser, kRun, "Tool"));
    const auto list = inv.list();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_FALSE(list[0].enabled);
    EXPECT_TRUE(list[0].canDisable);
    EXPECT_EQ(list[0].publisher, "Unknown");
    ASSERT_TRUE(inv.enable(id, error)) << error;
    const auto v = app.pc.registry.get(Hive::CurrentUser, kRun, "Tool");
    ASSERT_TRUE(v);
    // Type and raw text must both survive the round trip. Put back as a plain string, the value
    // would leave %LOCALAPPDATA% as literal text in the command that Windows starts.
    EXPECT_EQ(v->type, RegType::ExpandString);
    EXPECT_EQ(v->text, "%LOCALAPPDATA%\\Tool\\tool.exe");
    // Taking out the last record leaves an empty list in the file and does not delete the file.
    EXPECT_EQ(pc.read(kDp + "startup-disabled.json"), "[\n\n]\n");
    // The baseline was saved empty above, so the id was added since. An entry the user has turned
    // back on therefore does not count as new.
    EXPECT_NE(pc.read(kDp + "startup-baseline.json").find(id), std::string::npos);
    EXPECT_FALSE(inv.enable(id, error));
    EXPECT_EQ(error, "No RGW-disabled entry with that id.");
}

TEST(StartupInventory, EnableRenamesOnlyWhatItDisabled) {
    TestPc pc;
    pc.file(kUserStartup + "\\Tool.lnk", "L");
    pc.file("C:\\Users\\Gamer\\Documents\\keep.rgw-off", "mine");
    App& app = pc.app();
    auto& inv = app.protection.startup;
    const std::string id = idOf(app, "Tool.lnk");
    std::string error;
    ASSERT_TRUE(inv.disable(id, error)) << error;
    // A shortcut is turned off by adding a suffix to its name in the same folder, and the listing
    // skips files that carry it.
    EXPECT_TRUE(pc.exists(kUserStartup + "\\Tool.lnk.rgw-off"));
    EXPECT_FALSE(pc.exists(kUserStartup + "\\Tool.lnk"));
    // The record is a file any program of the user can edit: one that names
    // a file elsewhere is not acted on.
    std::string log = pc.read(kDp + "startup-disabled.json");
    const std::string original = log;
    // This is searched in raw JSON, where each backslash of the path is written as two; in the C++
    // literal that takes four.
    const std::string from = "Start Menu\\\\Programs\\\\Startup\\\\Tool.lnk.rgw-off";
    log.replace(log.find(from), from.size(), "..\\\\..\\\\..\\\\..\\\\..\\\\..\\\\Documents\\\\keep.rgw-off");
    pc.file(kDp + "startup-disabled.json", log);
    EXPECT_FALSE(inv.enable(id, error));
    EXPECT_EQ(error, "Could not restore the Startup shortcut.");
    EXPECT_TRUE(pc.exists("C:\\Users\\Gamer\\Documents\\keep.rgw-off"));
    pc.file(kDp + "startup-disabled.json", original);
    // With the original text back, the same id succeeds, so the refusal above came from the edited
    // path and not from the id or the shortcut.
    ASSERT_TRUE(inv.enable(id, error)) << error;
    EXPECT_TRUE(pc.exists(kUserStartup + "\\Tool.lnk"));
}

TEST(StartupInventory, AFailedRenameTakesTheRecordBack) {
    TestPc pc;
    pc.file(kUserStartup + "\\Tool.lnk", "L");
    // The rename fails with access denied, Windows error 5, which is the number shown in the
    // message.
    pc.machine["faults"] = {{{"op", "move"}, {"path", kUserStartup + "\\Tool.lnk"}, {"error", "accessDenied"}}};
    App& app = pc.app();
    std::string error;
    EXPECT_FALSE(app.protection.startup.disable(idOf(app, "Tool.lnk"), error));
    EXPECT_EQ(error, "Could not rename the Startup shortcut (error 5).");
    // A record left behind would show the shortcut as turned off while it still starts with
    // Windows.
    EXPECT_TRUE(app.protection.startup.disabledRecords().empty());
}

// ---- the watch ----

TEST(StartupWatch, FirstStartIsSilentThenANewUserEntryIsPausedAndAlertedOnce) {
    TestPc pc;
    App& app = pc.app();
    // In place before watchBegin saves the first baseline, so Steam counts as known and the first
    // check stays silent.
    setRun(app, Hive::CurrentUser, "Steam", "C:\\Steam\\steam.exe");
    auto& inv = app.protection.startup;
    inv.watchBegin();
    EXPECT_TRUE(pc.exists(kDp + "startup-baseline.json"));
    inv.watchCheck();
    EXPECT_EQ(countHolding(drainEvents(app), "startupAlert"), 0u);

    inv.watchStart(true);  // only pause-new is taken from here; the checks are run by hand below
    inv.watchStop();
    // Throws away what the short watch run sent, so that the counts below cover only the check run
    // by hand.
    drainEvents(app);
    setRun(app, Hive::CurrentUser, "svc_helper", kRoaming + "\\svc.exe");
    setRun(app, Hive::LocalMachine, "Vendor", "C:\\Vendor\\v.exe");
    inv.watchCheck();
    auto events = drainEvents(app);
    // Both new entries are alerted, but only the one under HKCU is paused, since HKLM values
    // cannot be turned off from here.
    ASSERT_EQ(countHolding(events, "startupAlert"), 2u);
    EXPECT_EQ(countHolding(events, "\"name\":\"svc_helper\""), 1u);
    for (const auto& m : events) {
        if (m.find("\"name\":\"svc_helper\"") != std::string::npos) {
            // The closing brace in the pattern makes the empty error the last field of the alert.
            EXPECT_NE(m.find("\"paused\":true,\"error\":\"\"}"), std::string::npos);
        }
        if (m.find("\"name\":\"Vendor\"") != std::string::npos) {
            EXPECT_NE(m.find("\"paused\":false"), std::string::npos);
        }
    }
    EXPECT_EQ(countHolding(events, "svc_helper tried to start with Windows. RGW paused it until you decide."), 1u);
    EXPECT_EQ(countHolding(events, "Vendor was added to startup. Open Discord Protection to review it."), 1u);
    EXPECT_FALSE(app.pc.registry.get(Hive::CurrentUser, kRun, "svc_helper"));
    const auto list = inv.list();
    const StartupEntry* paused = find(list, "svc_helper");
    ASSERT_TRUE(paused);
    EXPECT_FALSE(paused->enabled);
    // Pausing is not the user's decision, so the entry stays marked as new until one is made.
    EXPECT_TRUE(paused->isNew);

    // The next checks of this run say nothing more about either.
    inv.watchCheck();
    inv.watchCheck();
    EXPECT_EQ(countHolding(drainEvents(app), "startupAlert"), 0u);
}

TEST(StartupWatch, AnEntryTheUserTurnedOffIsNotAlertedInALaterRun) {
    TestPc pc;
    setRun(pc.app(), Hive::CurrentUser, "Steam", "C:\\Steam\\steam.exe");
    pc.app().protection.startup.watchBegin();
    setRun(pc.app(), Hive::CurrentUser, "Tool", "C:\\Tools\\t.exe");
    std::string error;
    ASSERT_TRUE(pc.app().protection.startup.disable(idOf(pc.app(), "Tool"), error)) << error;
    // Alerts already given are remembered only within a run, so the silence after the restart has
    // to come from what was saved on disk. Tool was added after the baseline and would otherwise
    // be alerted.
    pc.restart();
    pc.app().protection.startup.watchCheck();
    EXPECT_EQ(countHolding(drainEvents(pc.app()), "startupAlert"), 0u);
}

TEST(StartupWatch, BlockingAnEntryTheWatchPausedKeepsItOffAndSucceeds) {
    TestPc pc;
    App& app = pc.app();
    auto& inv = app.protection.startup;
    setRun(app, Hive::CurrentUser, "Steam", "C:\\Steam\\steam.exe");
    inv.watchBegin();
    // The pause-new setting outlasts watchStop, which is why the check by hand below still pauses
    // the entry.
    inv.watchStart(true);
    inv.watchStop();
    setRun(app, Hive::CurrentUser, "svc_helper", kRoaming + "\\svc.exe");
    inv.watchCheck();
    // The value has already left the Run key, but the listing includes recorded entries, so the id
    // can still be found.
    const std::string id = idOf(app, "svc_helper");
    ASSERT_FALSE(id.empty());
    ASSERT_FALSE(app.pc.registry.get(Hive::CurrentUser, kRun, "svc_helper"));  // paused by the watch

    std::string error;
    // There is no live value left to turn off. The id is found among the recorded entries and the
    // call counts as done; an error here would make the user think that blocking had failed.
    EXPECT_TRUE(inv.disable(id, error));  // the alert's "Block it"
    EXPECT_EQ(error, "");
    EXPECT_FALSE(app.pc.registry.get(Hive::CurrentUser, kRun, "svc_helper"));
    // Blocking after the pause must not add a second record for the same entry.
    ASSERT_EQ(inv.disabledRecords().size(), 1u);
    // Still undoable from the startup view.
    ASSERT_TRUE(inv.enable(id, error)) << error;
    EXPECT_EQ(app.pc.registry.get(Hive::CurrentUser, kRun, "svc_helper")->text, kRoaming + "\\svc.exe");
    // An id that was never turned off is still not found.
    EXPECT_FALSE(inv.disable("s_nothing", error));
    EXPECT_EQ(error, "Startup entry not found.");
}

TEST(StartupWatch, TheThreadReportsItsStateAndStops) {
    TestPc pc;
    App& app = pc.app();
    auto& inv = app.protection.startup;
    inv.watchStart(false);
    std::vector<std::string> seen;
    // The state is sent from the watch's own thread, so the test waits for the event and does not
    // expect it at once.
    ASSERT_TRUE(waitForEvent(app, "\"ev\":\"startupWatchStatus\",\"payload\":{\"running\":true}", seen));
    EXPECT_TRUE(inv.watchRunning());
    inv.watchJoin();
    // Once watchJoin has returned, the state must already be false, with no further waiting.
    EXPECT_FALSE(inv.watchRunning());
    seen.clear();
    ASSERT_TRUE(waitForEvent(app, "{\"running\":false}", seen));
}

// ---- the one record shared with the older startup tool ----

TEST(StartupRecord, EntriesTurnedOffInOneToolShowInTheOther) {
    TestPc pc;
    App& app = pc.app();
    setRun(app, Hive::CurrentUser, "Tool", "C:\\Tools\\t.exe");
    setRun(app, Hive::CurrentUser, "Chat", "C:\\Chat\\c.exe");
    std::string error;
    ASSERT_TRUE(app.protection.startup.disable(idOf(app, "Tool"), error)) << error;
    StartupItems::list(app);
    auto items = StartupItems::items(app);
    // Starts at the size, which means not found; the ASSERT_LT below then stops the test before
    // toggle is given a bad index.
    size_t chat = items.size();
    bool toolListedOff = false;
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].name == "Tool") toolListedOff = !items[i].enabled;
        if (items[i].name == "Chat") chat = i;
    }
    EXPECT_TRUE(toolListedOff);
    ASSERT_LT(chat, items.size());
    // The index counts in the list fetched above, so nothing may refresh that list between the
    // search and this call.
    StartupItems::toggle(app, chat);  // the older tool turns Chat off
    const auto list = app.protection.startup.list();
    ASSERT_TRUE(find(list, "Chat"));
    EXPECT_FALSE(find(list, "Chat")->enabled);
    // Here the inventory restores an entry that the other tool recorded, so both have to agree on
    // the form of the record and on the id.
    ASSERT_TRUE(app.protection.startup.enable(find(list, "Chat")->id, error)) << error;
    EXPECT_TRUE(app.pc.registry.get(Hive::CurrentUser, kRun, "Chat"));
}

TEST(StartupRecord, OlderRecordsMoveIntoTheSharedOneOnce) {
    TestPc pc;
    // Each line holds hive, type, name and command, separated by tabs. "%25" stands for a percent
    // sign, so the command reads %APPDATA%\t.exe once decoded.
    pc.file(kLocal + "\\Rigwarden\\startup_disabled.txt",
            "HKCU\texpand\tTool\t%25APPDATA%25\\t.exe\nHKLM\tsz\tOld\tC:\\o.exe\n");
    App& app = pc.app();
    StartupItems::list(app);
    const auto records = app.protection.startup.disabledRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].name, "Tool");
    EXPECT_EQ(records[0].command, "%APPDATA%\\t.exe");
    EXPECT_TRUE(records[0].expandable);
    // The HKCU line is removed once it has moved, so a later listing cannot import it again. The
    // HKLM line stays in the old file.
    EXPECT_EQ(pc.read(kLocal + "\\Rigwarden\\startup_disabled.txt"), "HKLM\tsz\tOld\tC:\\o.exe\n");
    const auto list = app.protection.startup.list();
    ASSERT_TRUE(find(list, "Tool"));
    EXPECT_FALSE(find(list, "Tool")->enabled);
}

}  // namespace
}  // namespace rgw::test

namespace rgw::test {
namespace {

// ".." never climbs above the root: C:\..\..\Windows becomes C:\Windows, and for a network path
// the root is \\server\share. Forward slashes turn into backslashes and doubled ones merge. A
// relative path has no root to measure against and comes back unchanged.
TEST(StartupPaths, DotsAndSeparatorsCollapseWithinTheRoot) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"C:\\Users\\Gamer\\AppData\\Local\\Microsoft\\..\\Temp\\st.exe",
         "C:\\Users\\Gamer\\AppData\\Local\\Temp\\st.exe"},
        {"C:/Users/./Gamer//x.exe", "C:\\Users\\Gamer\\x.exe"},
        {"C:\\..\\..\\Windows\\x.exe", "C:\\Windows\\x.exe"},
        {"C:\\a\\..", "C:\\"},
        {"\\\\server\\share\\..\\..\\x.exe", "\\\\server\\share\\x.exe"},
        {"relative\\..\\x.exe", "relative\\..\\x.exe"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(protection::collapseDots(c.in), c.out) << c.in;
}

TEST(StartupPaths, AScriptHostIsJudgedByTheScriptItRuns) {
    const auto expand = [](const std::string& t) { return t.rfind("%APPDATA%", 0) == 0 ? kRoaming + t.substr(9) : t; };
    const struct {
        const char* host;
        const char* args;
        std::string target;
    } cases[] = {
        {"C:\\Windows\\System32\\wscript.exe", "//B \"C:\\Users\\Gamer\\AppData\\Roaming\\x\\stealer.vbs\"",
         kRoaming + "\\x\\stealer.vbs"},
        {"powershell.exe", "-NoProfile -ExecutionPolicy Bypass -File %APPDATA%\\x\\..\\s.ps1", kRoaming + "\\s.ps1"},
        {"pwsh", "-Command \"& 'C:\\Temp\\a.ps1'\"", "C:\\Temp\\a.ps1"},
        {"RUNDLL32.EXE", "\"C:\\Users\\Gamer\\AppData\\Roaming\\x\\s.dll\",DllMain", kRoaming + "\\x\\s.dll"},
        {"regsvr32", "/s /i:C:\\Temp\\s.sct scrobj.dll", "C:\\Temp\\s.sct"},
        {"cmd.exe", "/c start \"\" \"C:\\Temp\\s.exe\"", "C:\\Temp\\s.exe"},
        {"node.exe", "C:\\Temp\\s.js --silent", "C:\\Temp\\s.js"},
        {"mshta.exe", "vbscript:Execute(\"x\")", ""},
    };
    // Each host hides its file differently: after switches and their values, before a comma and an
    // entry point, behind "/i:", or after the empty title that start takes. Inline script, as in
    // the mshta case, names no file and gives an empty target. The host itself is known by its
    // file name, in any letter case and with or without folder or ".exe".
    for (const auto& c : cases) {
        EXPECT_TRUE(protection::isScriptHost(c.host)) << c.host;
        EXPECT_EQ(protection::hostedTarget(c.host, c.args, expand), c.target) << c.args;
    }
    EXPECT_FALSE(protection::isScriptHost("C:\\Tools\\cmdtool.exe"));
}

// Tasks and Run values that hide their program behind a host or ".." are in
// the inventory, flagged by where the program really lives.
TEST(StartupInventory, TasksThroughScriptHostsAndDottedPathsAreListedAndFlagged) {
    TestPc pc;
    const std::string vbs = kRoaming + "\\x\\stealer.vbs";
    pc.file(vbs, "x");
    pc.file(kLocal + "\\Temp\\st.exe", "MZ");
    pc.file("C:\\Windows\\System32\\wscript.exe", "MZ");
    // Only the host is signed. Its good signature and its place in System32 must not hide the
    // script, so both VbsTask and Hosted are expected under the script's path.
    pc.machine["signatures"] = {{"C:\\Windows\\System32\\wscript.exe", {{"signed", true}, {"publisher", "Microsoft"}}}};
    pc.machine["scheduledTasks"] = {
        {{"name", "VbsTask"},
         {"actions", {{{"path", "C:\\Windows\\System32\\wscript.exe"}, {"arguments", "//B \"" + vbs + "\""}}}}},
        {{"name", "DotTask"}, {"actions", {{{"path", "%LOCALAPPDATA%\\Microsoft\\..\\Temp\\st.exe"}}}}},
    };
    App& app = pc.app();
    setRun(app, Hive::CurrentUser, "Dotted", kLocal + "\\Microsoft\\..\\Temp\\st.exe");
    setRun(app, Hive::CurrentUser, "Hosted", "wscript.exe //B \"" + vbs + "\"");
    const auto list = app.protection.startup.list();
    const std::string lives = "Lives under AppData, Temp or Downloads";
    for (const auto& [name, path] :
         std::vector<std::pair<std::string, std::string>>{{"VbsTask", vbs},
                                                          {"DotTask", kLocal + "\\Temp\\st.exe"},
                                                          {"Dotted", kLocal + "\\Temp\\st.exe"},
                                                          {"Hosted", vbs}}) {
        const StartupEntry* e = find(list, name);
        ASSERT_TRUE(e) << name;
        EXPECT_EQ(e->path, path) << name;
        EXPECT_NE(std::find(e->flags.begin(), e->flags.end(), lives), e->flags.end()) << name;
        // The existence check has to use the resolved path: the script and st.exe were created
        // above.
        EXPECT_FALSE(e->targetMissing) << name;
    }
}

// A paused entry its writer puts back starts with Windows again: it is listed
// as live and caught again each time, and the times are counted.
TEST(StartupWatch, APausedEntryThatComesBackIsCaughtAgainEachTime) {
    TestPc pc;
    App& app = pc.app();
    auto& inv = app.protection.startup;
    setRun(app, Hive::CurrentUser, "Steam", "C:\\Steam\\steam.exe");
    inv.watchBegin();
    inv.watchStart(true);
    inv.watchStop();
    const std::string stealer = kRoaming + "\\x\\stealer.exe";
    setRun(app, Hive::CurrentUser, "WindowsUpdater", stealer);
    inv.watchCheck();
    // The first catch counts as zero returns; the count goes up only when the entry comes back
    // after a pause.
    ASSERT_EQ(countHolding(drainEvents(app), "\"returned\":0,\"paused\":true"), 1u);
    ASSERT_FALSE(app.pc.registry.get(Hive::CurrentUser, kRun, "WindowsUpdater"));
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        setRun(app, Hive::CurrentUser, "WindowsUpdater", stealer);
        // At this moment the entry is both in the saved record and live in the Run key. The live
        // value has to win, or the listing would show as off a program that starts with Windows.
        const auto list = inv.list();
        const StartupEntry* back = find(list, "WindowsUpdater");
        ASSERT_TRUE(back);
        EXPECT_TRUE(back->enabled);
        EXPECT_EQ(std::count(back->flags.begin(), back->flags.end(), "Came back after it was turned off"), 1);
        inv.watchCheck();
        const auto events = drainEvents(app);
        EXPECT_EQ(countHolding(events, "\"ev\":\"startupAlert\""), 1u);
        // In round 1 the alert says 1 and in round 2 it says 2, and each time the value is removed
        // again without an error.
        EXPECT_EQ(countHolding(events, "\"returned\":" + std::to_string(round) + ",\"paused\":true,\"error\":\"\"}"),
                  1u);
        EXPECT_EQ(countHolding(events, "WindowsUpdater was added to startup again after RGW turned it off."), 1u);
        EXPECT_FALSE(app.pc.registry.get(Hive::CurrentUser, kRun, "WindowsUpdater"));
        inv.watchCheck();  // gone again: nothing more to say
        EXPECT_EQ(countHolding(drainEvents(app), "startupAlert"), 0u);
    }
    // Three pauses of one entry leave a single record, still with the command needed to restore
    // it.
    ASSERT_EQ(inv.disabledRecords().size(), 1u);
    EXPECT_EQ(inv.disabledRecords()[0].command, stealer);
}

}  // namespace
}  // namespace rgw::test
