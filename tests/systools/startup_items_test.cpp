/*
 * Tests the listing of autostart entries from the Startup folders and Run keys, turning them off
 * and on, and undoing that. A test fills the simulated disk and registry, calls
 * StartupItems::list() to build the listing held for the app, and toggles an entry by its index
 * there. A disabled file is renamed, while a disabled Run value is deleted and remembered
 * elsewhere: in a text file for HKCU, in a machine key for HKLM. Toggles also push onto the undo
 * stack, which the tests work through the "undo" command. The last tests cover that stack for
 * power plans and tunes.
 */
#include "systools/startup_items.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <tuple>

#include "services/undo_stack.hpp"
#include "systools_support.hpp"
#include "webhost/dispatcher.hpp"

namespace rgw::test {
namespace {

using platform::Hive;
using platform::RegType;
using platform::RegValue;

// The two folders differ in the case of their last part, Startup and StartUp. Paths in the listing
// are compared as exact text, so the spelling matters.
const std::string kUserStartup =
    "C:\\Users\\Gamer\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Startup";
const std::string kCommonStartup = "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\StartUp";
const std::string kRun = StartupItems::kRunKey;
// A quoted path with spaces plus an argument: to find the publisher, the listing has to cut the
// program path out of this.
const std::string kSteam = "\"C:\\Program Files\\Steam\\steam.exe\" -silent";

// Builds an expandable string. The type is part of a RegValue comparison, so an entry restored as
// a plain string with the same text would not be equal.
RegValue expand(const std::string& text) {
    RegValue v = RegValue::str(text);
    v.type = RegType::ExpandString;
    return v;
}

// Leaves out the detail, which for files is a date that varies from run to run, so that whole
// listings can be compared.
struct Row {
    std::string name, location, command;
    bool enabled;
    bool operator==(const Row&) const = default;
};
// GoogleTest finds this through the namespace of Row and prints readable rows on a mismatch
// instead of raw bytes.
std::ostream& operator<<(std::ostream& o, const Row& r) {
    return o << r.name << " | " << r.location << " | " << r.command << " | " << r.enabled;
}

std::vector<Row> rows(App& app) {
    std::vector<Row> out;
    for (const auto& i : StartupItems::items(app)) out.push_back({i.name, i.location, i.command, i.enabled});
    return out;
}

// An index holds for the current listing only, so tests look it up again before each use.
// ADD_FAILURE is used because an ASSERT cannot stand in a function that returns a value; the test
// goes on with an index one past the end.
size_t indexOf(App& app, const std::string& name) {
    const auto items = StartupItems::items(app);
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].name == name) return i;
    ADD_FAILURE() << "no startup item " << name;
    return items.size();
}

// Goes through the dispatcher, so the tests take the path of a real command and not a direct call
// into the stack.
void undo(App& app) {
    send(app, "undo");
}

class Startup : public ::testing::Test {
protected:
    // One shortcut that is on, one already off by its suffix, and a desktop.ini, which is listed
    // like any other file. Only Steam's program gets version details, so Discord stands for an
    // entry without a known publisher.
    void SetUp() override {
        pc.file(kUserStartup + "\\App.lnk", "lnk");
        pc.file(kUserStartup + "\\desktop.ini", "[.ShellClassInfo]");
        pc.file(kUserStartup + "\\Old.lnk.disabled", "lnk");
        pc.file(kCommonStartup + "\\Vendor.lnk", "lnk");
        pc.machine["versionInfo"] = {{"C:\\Program Files\\Steam\\steam.exe", {{"CompanyName", "Valve Corporation"}}}};
    }
    // Adds the Run values once the app is up and lists nothing itself, so a test must call
    // StartupItems::list() before it uses an index. Settings such as "elevated" belong before this
    // call.
    App& start() {
        App& app = started(pc);
        auto& reg = pc.sim().registry;
        reg.set(Hive::CurrentUser, kRun, "Steam", RegValue::str(kSteam));
        reg.set(Hive::CurrentUser, kRun, "Discord", expand("%LOCALAPPDATA%\\Discord\\Update.exe --processStart"));
        platform::sim::AsAdministrator installer;  // Windows' own entry, put there by its setup
        reg.set(Hive::LocalMachine, kRun, "SecurityHealth", expand("%windir%\\system32\\SecurityHealthSystray.exe"));
        return app;
    }
    TestPc pc;
};

// The order is part of what is checked: user folder, common folder, HKCU, then HKLM.
TEST_F(Startup, ListsFoldersThenRunKeysWithDetails) {
    App& app = start();
    StartupItems::list(app);
    const std::vector<Row> want = {
        {"App.lnk", "User folder", kUserStartup + "\\App.lnk", true},
        {"Old.lnk.disabled", "User folder", kUserStartup + "\\Old.lnk.disabled", false},
        {"desktop.ini", "User folder", kUserStartup + "\\desktop.ini", true},
        {"Vendor.lnk", "All users folder", kCommonStartup + "\\Vendor.lnk", true},
        {"Discord", "HKCU Run", "%LOCALAPPDATA%\\Discord\\Update.exe --processStart", true},
        {"Steam", "HKCU Run", kSteam, true},
        {"SecurityHealth", "HKLM Run", "%windir%\\system32\\SecurityHealthSystray.exe", true},
    };
    // Just the three user folder rows are sorted; the others must already be in place. The sort
    // goes by byte value, so upper case comes first and desktop.ini ends up last.
    auto got = rows(app);
    // Folder entries come in the order the folder lists them.
    std::sort(got.begin(), got.begin() + 3, [](const Row& a, const Row& b) { return a.name < b.name; });
    EXPECT_EQ(got, want);
    // A fresh copy in listing order, not the sorted rows. Item 0 may be any of the user folder
    // files, but each of them has a date as its detail.
    const auto items = StartupItems::items(app);
    EXPECT_TRUE(std::regex_match(items[0].detail, std::regex(R"(\d{4}-\d\d-\d\d)"))) << items[0].detail;
    EXPECT_EQ(items[indexOf(app, "Steam")].detail, "Valve Corporation");
    EXPECT_EQ(items[indexOf(app, "Discord")].detail, "");
    // Pins the number behind the HKLM source, so reordering the enum would fail here.
    EXPECT_EQ(static_cast<int>(items[indexOf(app, "SecurityHealth")].source), 2);
}

// The limit counts the closing zero: 1023 characters make 1024 bytes and pass, 1024 make 1025 and
// do not. Reading of that key stops there, so the short D after it is missing too, while E in the
// other key is still found.
TEST_F(Startup, ValueDataOver1024BytesEndsThatKey) {
    App& app = pc.app();
    auto& reg = pc.sim().registry;
    reg.set(Hive::CurrentUser, kRun, "A", RegValue::str("a.exe"));
    reg.set(Hive::CurrentUser, kRun, "B", RegValue::str(std::string(1023, 'b')));  // 1024 bytes with its zero
    reg.set(Hive::CurrentUser, kRun, "C", RegValue::str(std::string(1024, 'c')));  // one byte too many
    reg.set(Hive::CurrentUser, kRun, "D", RegValue::str("d.exe"));
    platform::sim::AsAdministrator installer;
    reg.set(Hive::LocalMachine, kRun, "E", RegValue::str("e.exe"));  // other key: still listed
    StartupItems::list(app);
    std::vector<std::string> names;
    for (const auto& i : StartupItems::items(app))
        if (i.source != StartupSource::Folder) names.push_back(i.name);
    EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "E"}));
}

// The suffix on the file is the whole record of the disabled state. Each toggle adds its own undo
// entry, hence the count of 2 after off and on.
TEST_F(Startup, StartupFolderShortcutIsRenamedOffAndOnAgain) {
    App& app = start();
    StartupItems::list(app);
    StartupItems::toggle(app, indexOf(app, "App.lnk"));
    EXPECT_FALSE(pc.exists(kUserStartup + "\\App.lnk"));
    EXPECT_TRUE(pc.exists(kUserStartup + "\\App.lnk.disabled"));
    EXPECT_EQ(raised(pc).back(), (Raised{"Notice", "Disabled App.lnk"}));
    const auto item = StartupItems::items(app)[indexOf(app, "App.lnk")];  // the name stays until the next listing
    EXPECT_FALSE(item.enabled);
    EXPECT_EQ(item.command, kUserStartup + "\\App.lnk.disabled");

    StartupItems::toggle(app, indexOf(app, "App.lnk"));
    EXPECT_TRUE(pc.exists(kUserStartup + "\\App.lnk"));
    EXPECT_EQ(raised(pc).back(), (Raised{"Done", "Enabled App.lnk"}));
    EXPECT_EQ(app.systools.undoCount, 2);
}

TEST_F(Startup, FailedRenameNamesTheError) {
    App& app = start();
    // Makes just the move of this file fail. The notice must then carry the reason and the file
    // must keep its name.
    pc.sim().addFault({"move", "*\\App.lnk", platform::FileError::AccessDenied});
    StartupItems::list(app);
    StartupItems::toggle(app, indexOf(app, "App.lnk"));
    EXPECT_EQ(raised(pc).back(), (Raised{"Issue", "Failed App.lnk \u2014 access denied"}));
    EXPECT_TRUE(pc.exists(kUserStartup + "\\App.lnk"));
}

// The entry was recorded for App.lnk, but the file is now App.lnk.disabled, so the undo has to
// follow the rename. It works by toggling back, which must not leave an entry of its own, or undo
// would never come to an end.
TEST_F(Startup, UndoFindsARenamedFileByItsNewPath) {
    App& app = start();
    StartupItems::list(app);
    StartupItems::toggle(app, indexOf(app, "App.lnk"));
    undo(app);
    EXPECT_TRUE(pc.exists(kUserStartup + "\\App.lnk"));
    EXPECT_FALSE(pc.exists(kUserStartup + "\\App.lnk.disabled"));
    EXPECT_EQ(raised(pc).back(), (Raised{"Done", "Undid startup change: App.lnk"}));
    EXPECT_EQ(app.systools.undoCount, 0);  // the undo's own toggle left no entry
}

// Turning a Run entry off deletes its value, so the remembered copy is all that is left to restore
// from. The type has to survive as well: as a plain string, %LOCALAPPDATA% would no longer be
// expanded at sign-in.
TEST_F(Startup, RunEntryTurnedOffSurvivesARestartAndCanBeTurnedOn) {
    App& first = start();
    StartupItems::list(first);
    StartupItems::toggle(first, indexOf(first, "Discord"));
    EXPECT_EQ(raised(pc).back(), (Raised{"Notice", "Disabled Discord"}));
    EXPECT_FALSE(pc.sim().registry.get(Hive::CurrentUser, kRun, "Discord"));

    // The new run starts without the first one's listing, so the disabled entry can only come from
    // what was stored.
    pc.restart();
    App& app = pc.app();
    StartupItems::list(app);
    const auto items = StartupItems::items(app);
    const auto& d = items[indexOf(app, "Discord")];
    EXPECT_FALSE(d.enabled);
    EXPECT_EQ(d.location, "HKCU Run");
    EXPECT_EQ(d.command, "%LOCALAPPDATA%\\Discord\\Update.exe --processStart");

    StartupItems::toggle(app, indexOf(app, "Discord"));
    EXPECT_EQ(raised(pc).back(), (Raised{"Done", "Enabled Discord"}));
    const auto v = pc.sim().registry.get(Hive::CurrentUser, kRun, "Discord");
    ASSERT_TRUE(v);
    EXPECT_EQ(*v, expand("%LOCALAPPDATA%\\Discord\\Update.exe --processStart"));  // type kept
    StartupItems::list(app);
    std::vector<std::string> discord;
    for (const auto& i : StartupItems::items(app))
        if (i.name == "Discord") discord.push_back(i.enabled ? "on" : "off");
    EXPECT_EQ(discord, (std::vector<std::string>{"on"}));  // listed once, from the registry
}

// Registry value names ignore case, so "steam" is the same value as the remembered "Steam". The
// live value wins.
TEST_F(Startup, RememberedEntryIsForgottenWhenItsValueComesBack) {
    App& app = start();
    StartupItems::list(app);
    StartupItems::toggle(app, indexOf(app, "Steam"));
    pc.sim().registry.set(Hive::CurrentUser, kRun, "steam", RegValue::str("steam.exe -new"));  // reinstalled
    StartupItems::list(app);
    std::vector<Row> steam;
    // Collects both spellings, so a leftover disabled row would show up as a second entry.
    for (const auto& r : rows(app))
        if (r.name == "steam" || r.name == "Steam") steam.push_back(r);
    EXPECT_EQ(steam, (std::vector<Row>{{"steam", "HKCU Run", "steam.exe -new", true}}));
}

// The records file keeps one entry per line with tabs between the fields, so a tab or line break
// in a name or command would split it. The percent signs need the same care: a literal %41 must
// not come back as A.
TEST_F(Startup, NamesAndCommandsWithControlsAndPercentsAreKeptExactly) {
    App& app = pc.app();
    const std::string name = "odd\tname %41 100%";
    const std::string command = "\"C:\\a b\\x.exe\" --arg=%20\r\n";
    pc.sim().registry.set(Hive::CurrentUser, kRun, name, RegValue::str(command));
    StartupItems::list(app);
    StartupItems::toggle(app, indexOf(app, name));
    pc.restart();
    App& again = pc.app();
    StartupItems::list(again);
    StartupItems::toggle(again, indexOf(again, name));
    const auto v = pc.sim().registry.get(Hive::CurrentUser, kRun, name);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->text, command);
}

// The undo entry is pushed even though the change was refused. Undoing it must use the entry up
// without touching the value; the single notice in the end is the refusal itself.
TEST_F(Startup, HklmWithoutAdministratorIsRefusedAndStillRecorded) {
    App& app = start();
    StartupItems::list(app);
    StartupItems::toggle(app, indexOf(app, "SecurityHealth"));
    EXPECT_EQ(
        raised(pc).back(),
        (Raised{"Issue", "HKLM registry change needs Administrator. Re-run the app elevated (Restart as Admin)."}));
    EXPECT_TRUE(pc.sim().registry.get(Hive::LocalMachine, kRun, "SecurityHealth"));
    EXPECT_EQ(app.systools.undoCount, 1);
    // Nothing changed, so its undo changes nothing either.
    undo(app);
    EXPECT_EQ(app.systools.undoCount, 0);
    EXPECT_TRUE(pc.sim().registry.get(Hive::LocalMachine, kRun, "SecurityHealth"));
    EXPECT_EQ(raised(pc).size(), 1u);
}

// Here the same entry really is deleted, so the undo has to write it back and report that it did.
TEST_F(Startup, HklmAsAdministratorTogglesAndUndoes) {
    pc.machine["elevated"] = true;
    App& app = start();
    StartupItems::list(app);
    StartupItems::toggle(app, indexOf(app, "SecurityHealth"));
    EXPECT_FALSE(pc.sim().registry.get(Hive::LocalMachine, kRun, "SecurityHealth"));
    undo(app);
    EXPECT_TRUE(pc.sim().registry.get(Hive::LocalMachine, kRun, "SecurityHealth"));
    EXPECT_EQ(raised(pc).back(), (Raised{"Done", "Undid startup change: SecurityHealth"}));
    EXPECT_EQ(app.systools.undoCount, 0);
}

// A machine-wide entry turned off is recorded where only Administrators can
// write, so no program of the user can plant one for the elevated program to
// turn into an autorun for every account.
TEST_F(Startup, HklmEntryIsRecordedUnderTheProgramsMachineKey) {
    const std::string kRecords = StartupItems::kMachineRecordsKey;
    const RegValue health = expand("%windir%\\system32\\SecurityHealthSystray.exe");
    pc.machine["elevated"] = true;
    App& app = start();
    StartupItems::list(app);
    StartupItems::toggle(app, indexOf(app, "SecurityHealth"));
    EXPECT_EQ(raised(pc).back(), (Raised{"Notice", "Disabled SecurityHealth"}));
    // The record is the full value, type included, under the entry's own name, so turning it on
    // again can copy it back unchanged.
    EXPECT_EQ(pc.sim().registry.get(Hive::LocalMachine, kRecords, "SecurityHealth"), health);
    const std::string file = "C:\\Users\\Gamer\\AppData\\Local\\Rigwarden\\" + std::string(StartupItems::kDisabledFile);
    // Written as one condition because the file need not exist, and reading it makes sense only
    // when it does.
    EXPECT_FALSE(pc.exists(file) && pc.read(file).find("SecurityHealth") != std::string::npos);

    // Listed as disabled in a later run, elevated or not (the key is readable by all).
    pc.machine["elevated"] = false;
    // The machine settings are changed before the restart, so the next run meets them from its
    // start.
    pc.restart();
    StartupItems::list(pc.app());
    const auto item = StartupItems::items(pc.app())[indexOf(pc.app(), "SecurityHealth")];
    EXPECT_EQ(std::make_tuple(item.location, item.command, item.enabled),
              std::make_tuple(std::string("HKLM Run"), health.text, false));

    pc.machine["elevated"] = true;
    pc.restart();
    App& again = started(pc);
    StartupItems::list(again);
    StartupItems::toggle(again, indexOf(again, "SecurityHealth"));
    EXPECT_EQ(raised(pc).back(), (Raised{"Done", "Enabled SecurityHealth"}));
    EXPECT_EQ(pc.sim().registry.get(Hive::LocalMachine, kRun, "SecurityHealth"), health);
    // The record must go once the value is back, or a stale copy would stay behind for the same
    // entry.
    EXPECT_FALSE(pc.sim().registry.get(Hive::LocalMachine, kRecords, "SecurityHealth"));
}

// startup_disabled.txt is writable by every program of the user: an HKLM line
// in it (planted, or kept there by an earlier release) is not listed, so it is
// never turned on, and it is written back as it was.
TEST_F(Startup, HklmRecordInTheDataFolderFileIsIgnoredAndKept) {
    const std::string file = "C:\\Users\\Gamer\\AppData\\Local\\Rigwarden\\" + std::string(StartupItems::kDisabledFile);
    const std::string planted = "HKLM\tsz\tUpdater\tC:\\Users\\Public\\evil.exe\n";
    // Each line holds hive, type, name and command, parted by tabs. The two lines differ in hive,
    // and that alone decides whether a line is honoured.
    pc.file(file, planted + "HKCU\tsz\tChat\tC:\\Chat\\chat.exe\n");
    pc.machine["elevated"] = true;
    App& app = start();
    StartupItems::list(app);
    for (const auto& i : StartupItems::items(app)) EXPECT_NE(i.name, "Updater");
    // Chat is in no Run key yet, so it can be listed only from the file. Enabling it writes the
    // value and removes its line, and the file must then equal the HKLM line byte for byte.
    StartupItems::toggle(app, indexOf(app, "Chat"));  // an HKCU record is honoured from the file
    EXPECT_EQ(raised(pc).back(), (Raised{"Done", "Enabled Chat"}));
    EXPECT_EQ(pc.sim().registry.get(Hive::CurrentUser, kRun, "Chat"), RegValue::str("C:\\Chat\\chat.exe"));
    EXPECT_FALSE(pc.sim().registry.get(Hive::LocalMachine, kRun, "Updater"));
    EXPECT_EQ(pc.read(file), planted);
}

// The second listing replaces the live entry with one made from the record. The undo must
// therefore find its entry by what it is, not by an index or object from the old listing.
TEST_F(Startup, UndoOfARunEntryWorksAfterTheListingDroppedIt) {
    App& app = start();
    StartupItems::list(app);
    StartupItems::toggle(app, indexOf(app, "Steam"));
    StartupItems::list(app);  // a new listing: the entry shows as disabled
    undo(app);
    const auto v = pc.sim().registry.get(Hive::CurrentUser, kRun, "Steam");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->text, kSteam);
}

TEST_F(Startup, UndoWhoseItemIsGoneSaysNothing) {
    App& app = start();
    StartupItems::list(app);
    StartupItems::toggle(app, indexOf(app, "App.lnk"));
    // host() gives the real path behind a simulated one, so the file vanishes without the app
    // taking part. The undo then has nothing to rename, but its entry must still be used up, or it
    // would block the older ones.
    std::filesystem::remove(pc.host(kUserStartup + "\\App.lnk.disabled"));
    const size_t before = raised(pc).size();
    undo(app);
    EXPECT_EQ(raised(pc).size(), before);
    EXPECT_EQ(app.systools.undoCount, 0);
}

TEST(Undo, NothingToUndo) {
    TestPc pc;
    App& app = pc.app();
    undo(app);
    EXPECT_EQ(raised(pc), (std::vector<Raised>{{"Notice", "Nothing to undo."}}));
}

// The undo runs the opposite power command, which gives its own "Balanced." notice before the
// closing one. That command must leave no new entry, so the stack is checked for being empty as
// well as the count.
TEST(Undo, PowerHighThenUndoSetsBalancedAndRestoresTheStack) {
    TestPc pc;
    App& app = pc.app();
    send(app, "powerHigh");
    undo(app);
    EXPECT_EQ(raised(pc), (std::vector<Raised>{
                              {"Done", "High performance."}, {"Done", "Balanced."}, {"Done", "Undid power plan."}}));
    EXPECT_EQ(app.systools.undoCount, 0);
    EXPECT_TRUE(UndoStack::entries(app).empty());
}

// Undoing Balanced means going back to high performance, the plan the snapshot describes as
// skipped on battery. The undo is still reported and its entry removed.
TEST(Undo, PowerUndoOnBatteryIsStillReported) {
    TestPc pc;
    pc.machine["onBattery"] = true;
    App& app = started(pc);
    send(app, "powerBalanced");  // pushes {2, "high"}
    undo(app);
    EXPECT_EQ(raised(pc).back(), (Raised{"Done", "Undid power plan."}));
    EXPECT_EQ(app.systools.undoCount, 0);
}

TEST(Undo, TuneEntryRunsTheRollback) {
    TestPc pc;
    App& app = pc.app();
    // Static so that the lambda can count without a capture. It outlives a single run of the test,
    // so it is set back to 0 for repeated runs.
    static int rollbacks = 0;
    rollbacks = 0;
    app.systools.rollbackTune = [](App&) { ++rollbacks; };
    // Kind 4 leads to the rollbackTune hook, which has to be set before the undo. Pushing by hand
    // avoids applying a real tune.
    UndoStack::push(app, 4, "tune", "12:00:00");
    undo(app);
    EXPECT_EQ(rollbacks, 1);
    EXPECT_EQ(app.systools.undoCount, 0);
}

}  // namespace
}  // namespace rgw::test
