/*
 * Checks that a tune changes registry values and the power plan, and that Rollback returns the PC
 * to what the user had. The link between the two is app.games.tuneSnapshot, a map of text records
 * guarded by tuneLock: a change records the former values before it writes, and rollbackTune reads
 * them back and drops what it could restore. The map is saved in rgw.store, so after pc.restart()
 * a test must call loadPersistedState before it can roll back. Results are judged by registry
 * values, the command lines run and the notices raised.
 */
#include "games/tunes.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <future>

#include "games/tune_snapshot.hpp"
#include "games_support.hpp"
#include "persistence/store_file.hpp"
#include "systools/debloat.hpp"
#include "systools/debloat_tables.hpp"
#include "systools/startup_items.hpp"

namespace rgw::test {
namespace {

using platform::Hive;
using platform::RegValue;

// Under this key the value's name is the full path of an executable and its text the compatibility
// flags, separated by blanks after a "~".
constexpr const char* kLayers = tunes::kLayersKey;
// Serves twice: as a file that must exist for the tune to find the game, and as the name of the
// value under kLayers.
constexpr const char* kCodExe = R"(C:\Program Files (x86)\Steam\steamapps\common\Call of Duty\cod.exe)";
constexpr const char* kStore = R"(C:\Users\Gamer\AppData\Local\Rigwarden\rgw.store)";
// What a rollback of a tune of Call of Duty on tunableMachine says.
constexpr const char* kTuneBack =
    "Rolled back the last tune snapshot. Put back: Game Mode, GPU scheduling, fullscreen optimizations.";

// An elevated PC on the Balanced plan with Call of Duty installed.
void tunableMachine(TestPc& pc, const char* powerAnswer = kBalancedAnswer) {
    pc.machine["elevated"] = true;
    // Begins with an empty list so that the answers are exactly those below. A test that needs
    // more adds a catch-all behind them; the particular patterns stand first and go on answering.
    pc.commands = nlohmann::json::array();
    pc.command(R"(.*powercfg /getactivescheme)", 0, powerAnswer);
    pc.command(R"(.*powercfg /setactive .*)", 0);
    pc.command(R"(.*ipconfig /flushdns)", 0);
    pc.file(kCodExe, "exe");
}

// Counts the switches asked for, whatever their exit code. Tests compare the count before and
// after a step, since a tune switches the plan as well.
int powerSwitches(const TestPc& pc) {
    int n = 0;
    for (const auto& l : commandLines(pc)) n += l.find("powercfg /setactive") != std::string::npos;
    return n;
}

class Tunes : public ::testing::Test {
protected:
    void SetUp() override { tunableMachine(pc); }
    // Reads through the App's own registry access; nullopt means that the value does not exist,
    // which is different from a value of 0.
    std::optional<RegValue> get(Hive h, const std::string& key, const std::string& name) {
        return pc.app().pc.registry.get(h, key, name);
    }
    TestPc pc;
};

TEST_F(Tunes, RollbackBeforeAnyTuneSaysSo) {
    App& app = pc.app();
    tunes::rollbackTune(app);
    EXPECT_EQ(raised(pc).back(), (Raised{"Notice", "No tune snapshot yet. Run a tune or Pre-queue first."}));
}

TEST_F(Tunes, ATuneAndItsRollbackGiveBackTheUsersOwnValues) {
    // The user's side of the test: Game Mode switched off in one value, with AllowAutoGameMode and
    // HwSchMode absent, and a flag of the user's own on the executable. Backslashes are doubled
    // once for the registry text and once more for C++.
    pc.reg(
        "HKEY_CURRENT_USER",
        "[HKEY_CURRENT_USER\\Control Panel\\Mouse]\n\"MouseSpeed\"=\"0\"\n\n"
        "[HKEY_CURRENT_USER\\Software\\Microsoft\\GameBar]\n\"AutoGameModeEnabled\"=dword:00000000\n\n"
        "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Layers]\n"
        "\"C:\\\\Program Files (x86)\\\\Steam\\\\steamapps\\\\common\\\\Call of Duty\\\\cod.exe\"=\"~ RUNASADMIN\"\n");
    App& app = pc.app();
    tunes::applyTune(app, "cod");
    EXPECT_EQ(get(Hive::LocalMachine, tunes::kGraphicsKey, "HwSchMode"), RegValue::dword(2));
    EXPECT_EQ(get(Hive::CurrentUser, kLayers, kCodExe),
              RegValue::str("~ RUNASADMIN DISABLEDXMAXIMIZEDWINDOWEDMODE HIGHDPIAWARE"));
    EXPECT_EQ(get(Hive::CurrentUser, tunes::kGameBarKey, "AllowAutoGameMode"), RegValue::dword(1));
    {
        // The one-word records kept beside the exact values. HwSchMode did not exist, yet "hags"
        // says "0": this form cannot tell absent from off. The block ends before rollbackTune, so
        // the lock is free again when the snapshot is used.
        std::lock_guard lock(app.games.tuneLock);
        EXPECT_EQ(app.games.tuneSnapshot.at("mouse"), "0");
        EXPECT_EQ(app.games.tuneSnapshot.at("hags"), "0");
        EXPECT_EQ(app.games.tuneSnapshot.at("power"), "bal");
    }
    tunes::rollbackTune(app);
    // A value that was not there is deleted again; the user's own flags come back.
    EXPECT_EQ(get(Hive::LocalMachine, tunes::kGraphicsKey, "HwSchMode"), std::nullopt);
    EXPECT_EQ(get(Hive::CurrentUser, tunes::kGameBarKey, "AllowAutoGameMode"), std::nullopt);
    EXPECT_EQ(get(Hive::CurrentUser, tunes::kGameBarKey, "AutoGameModeEnabled"), RegValue::dword(0));
    EXPECT_EQ(get(Hive::CurrentUser, kLayers, kCodExe), RegValue::str("~ RUNASADMIN"));
    EXPECT_EQ(get(Hive::CurrentUser, tunes::kMouseKey, "MouseSpeed"), RegValue::str("0"));
    EXPECT_EQ(raised(pc).back(), (Raised{"Done", kTuneBack}));
    // Used once: a second rollback has nothing to give back.
    tunes::rollbackTune(app);
    EXPECT_EQ(raised(pc).back(), (Raised{"Notice", "No tune snapshot yet. Run a tune or Pre-queue first."}));
}

TEST_F(Tunes, ALaterChangeKeepsTheValuesAlreadyHeld) {
    App& app = pc.app();
    tunes::applyTune(app, "cod");
    // A later tune-like change (an audio preset, say) snapshots the tuned values.
    {
        // The hold covers both the recording and the write, so no other change can come between
        // them. It must be released before the rollback below.
        auto hold = TuneSnapshot::lockChange(app);
        // Comes before the write: taken afterwards, the snapshot would hold "loud" as the user's
        // value. Here it records that Preset was absent, so the rollback deletes it.
        takeTuneSnapshot(app, {{Hive::CurrentUser, "Software\\Example", "Preset"}});
        app.pc.registry.set(Hive::CurrentUser, "Software\\Example", "Preset", RegValue::str("loud"));
    }
    tunes::rollbackTune(app);
    // Absent again, not 2. The second snapshot met a tuned PC, and a record already held must win
    // over what the registry says by then.
    EXPECT_EQ(get(Hive::LocalMachine, tunes::kGraphicsKey, "HwSchMode"), std::nullopt);
    EXPECT_EQ(get(Hive::CurrentUser, kLayers, kCodExe), std::nullopt);
    EXPECT_EQ(get(Hive::CurrentUser, "Software\\Example", "Preset"), std::nullopt);
}

TEST_F(Tunes, ACustomPowerPlanIsReactivatedByItsGuid) {
    // Replaces the Balanced answers of SetUp, as the plan's GUID has to come from the answer to
    // getactivescheme.
    pc.commands = nlohmann::json::array();
    pc.command(R"(.*powercfg /getactivescheme)", 0, kCustomAnswer);
    pc.command(R"(.*)", 0);
    App& app = pc.app();
    tunes::applyTune(app, "cod");
    tunes::rollbackTune(app);
    const auto lines = commandLines(pc);
    EXPECT_EQ(lines.back(), "cmd.exe /C powercfg /setactive 1a2b3c4d-0000-4e5f-8a9b-0123456789ab");
}

TEST_F(Tunes, AForeignPowerGuidNeverReachesACommandLine) {
    App& app = pc.app();
    {
        std::lock_guard lock(app.games.tuneLock);
        // Puts into the snapshot what an edited store could bring. The text goes towards a command
        // line run by cmd.exe, where the "&" would begin a second command.
        app.games.tuneSnapshot = {{"power", "other"}, {"powerGuid", "x & del C:\\*"}};
    }
    tunes::rollbackTune(app);
    for (const auto& l : commandLines(pc)) EXPECT_EQ(l.find("del"), std::string::npos) << l;
    // A text that is no GUID is not used at all, not even in part; the rollback switches to the
    // Balanced plan instead.
    EXPECT_EQ(commandLines(pc).back(), "cmd.exe /C powercfg /setactive 381b4222-f694-41f0-9685-ff5bb260df2e");
}

TEST_F(Tunes, AnOlderSnapshotIsRolledBackByItsOneWordRecords) {
    pc.reg("HKEY_CURRENT_USER", "[HKEY_CURRENT_USER\\Control Panel\\Mouse]\n\"MouseSpeed\"=\"1\"\n");
    App& app = pc.app();
    {
        std::lock_guard lock(app.games.tuneLock);
        // Only one-word records, without the exact registry values a present snapshot has beside
        // them.
        app.games.tuneSnapshot = {{"power", "bal"}, {"gamemode", "0"}, {"hags", "0"}, {"mouse", "0"}, {"gamedvr", "1"}};
    }
    tunes::rollbackTune(app);
    EXPECT_EQ(get(Hive::CurrentUser, tunes::kMouseKey, "MouseSpeed"), RegValue::str("0"));
    // Written as 1, not deleted: "0" in the old form says that GPU scheduling was off but not
    // whether the value existed. With an exact record the same rollback would delete it.
    EXPECT_EQ(get(Hive::LocalMachine, tunes::kGraphicsKey, "HwSchMode"), RegValue::dword(1));
}

TEST_F(Tunes, WithoutElevationAValueTheTuneLeftAloneNeedsNoAdministrator) {
    pc.machine["elevated"] = false;
    App& app = pc.app();
    // HwSchMode lies under HKEY_LOCAL_MACHINE, which the tune cannot write without elevation. The
    // value is therefore still the user's own.
    tunes::applyTune(app, "cod");
    tunes::rollbackTune(app);
    // "Done" and without GPU scheduling: a value that already is as recorded needs no write, so
    // the missing rights are no hindrance and nothing is kept back.
    EXPECT_EQ(raised(pc).back(),
              (Raised{"Done", "Rolled back the last tune snapshot. Put back: Game Mode, fullscreen optimizations."}));
    tunes::rollbackTune(app);
    EXPECT_EQ(raised(pc).back(), (Raised{"Notice", "No tune snapshot yet. Run a tune or Pre-queue first."}));
    // An older snapshot's one-word record too.
    {
        std::lock_guard lock(app.games.tuneLock);
        // "hags" is "0" and HwSchMode is absent, which already means off. The notice then has
        // nothing to list and ends after its first sentence.
        app.games.tuneSnapshot = {{"power", "bal"}, {"hags", "0"}};
    }
    tunes::rollbackTune(app);
    EXPECT_EQ(raised(pc).back(), (Raised{"Done", "Rolled back the last tune snapshot."}));
}

TEST_F(Tunes, MinecraftUnderCurseForgeFlagsItsJava) {
    // Minecraft is started through Java, so the flags belong on the launcher's javaw.exe.
    const std::string java = R"(C:\Users\Gamer\curseforge\minecraft\Install\runtime\java-runtime\bin\javaw.exe)";
    pc.file(java, "java");
    App& app = pc.app();
    tunes::applyTune(app, "mc");
    EXPECT_EQ(get(Hive::CurrentUser, kLayers, java), RegValue::str(tunes::kFullscreenFlags));
}

TEST_F(Tunes, HandAddedGamesWithAndWithoutAFolder) {
    pc.file(R"(D:\Games\Blaster\Blaster.exe)", "exe!");
    App& app = pc.app();
    GameLibrary::addCustom(app, "Blaster", R"(D:\Games\Blaster)", "");
    GameLibrary::addCustom(app, "Cloud Racer", "", "");
    // The key is made from the name: "usr_" and the name in lower case without its blank, as
    // "Cloud Racer" and "usr_cloudracer" show below.
    tunes::applyTune(app, "usr_blaster");
    EXPECT_EQ(get(Hive::CurrentUser, kLayers, R"(D:\Games\Blaster\Blaster.exe)"),
              RegValue::str(tunes::kFullscreenFlags));
    tunes::applyTune(app, "usr_cloudracer");
    const auto r = raised(pc);
    // Without a folder there is no executable to flag. This is a notice and not a failure, and the
    // tune still ends with its usual "Done" behind it.
    EXPECT_EQ(r[r.size() - 2], (Raised{"Notice", "Game exe not found \u2014 Windows-wide tweaks still applied."}));
    EXPECT_EQ(r.back(), (Raised{"Done", "Tune applied for Cloud Racer. Restart the game if it was open."}));
}

TEST_F(Tunes, UndoOfATuneRunsTheRollbackOnTheTaskRunnerAndNothingRedoesIt) {
    App& app = pc.app();
    tunes::applyTune(app, "cod");
    // A tune leaves two entries to undo, and the newest goes first. The tune's own entry is
    // reached only by the second call, which starts the rollback as a task; hence the wait before
    // the registry is read.
    undoLast(app);  // the power plan
    undoLast(app);  // the tune
    app.tasks.wait();
    EXPECT_EQ(get(Hive::LocalMachine, tunes::kGraphicsKey, "HwSchMode"), std::nullopt);
    EXPECT_EQ(raised(pc).back(), (Raised{"Done", kTuneBack}));
    // Rollback's own switch of the plan is no change of its own to undo.
    const int switches = powerSwitches(pc);
    undoLast(app);
    EXPECT_EQ(raised(pc).back(), (Raised{"Notice", "Nothing to undo."}));
    EXPECT_EQ(powerSwitches(pc), switches);
}

TEST_F(Tunes, UndoWhileATaskRunsKeepsTheEntryForLater) {
    App& app = pc.app();
    tunes::applyTune(app, "cod");
    undoLast(app);  // the power plan
    std::promise<void> release;
    // Keeps the task runner busy until the test releases it. share() makes the captured future
    // copyable and with it the lambda, which a plain future would not allow.
    app.tasks.start([f = release.get_future().share()] { f.wait(); });
    // Cannot start the rollback now. The tuned value 2 must still be there, and the entry must not
    // be used up, or the undo after the release would find nothing.
    undoLast(app);
    EXPECT_EQ(get(Hive::LocalMachine, tunes::kGraphicsKey, "HwSchMode"), RegValue::dword(2));
    // Has to come before the wait, which would otherwise never return.
    release.set_value();
    app.tasks.wait();
    undoLast(app);
    app.tasks.wait();
    EXPECT_EQ(get(Hive::LocalMachine, tunes::kGraphicsKey, "HwSchMode"), std::nullopt);
}

TEST_F(Tunes, AutoTuneDoesNotClaimItAppliesNowWhenBusy) {
    App& app = pc.app();
    std::promise<void> release;
    app.tasks.start([f = release.get_future().share()] { f.wait(); });
    // Called while the runner is busy, so the tune cannot start at once. The notice may promise
    // only what will happen, the tune at the game's launch.
    tunes::setAutoTune(app, "cs2", true);
    release.set_value();
    app.tasks.wait();
    EXPECT_EQ(raised(pc).back(), (Raised{"Notice", "Auto-tune ON for cs2 \u2014 applies when the game launches."}));
    tunes::setAutoTune(app, "cs2", false);
    EXPECT_EQ(raised(pc).back(), (Raised{"Notice", "Auto-tune OFF for cs2."}));
}

TEST_F(Tunes, TheGameTuneCommandSelectsItsGame) {
    App& app = pc.app();
    const struct {
        const char* key;
        const char* selected;
    } cases[] = {{"cs2", "cs2"}, {"", "cod"}};
    for (const auto& c : cases) {
        dispatch(app, {"gameTune", c.key, "", ""});
        app.tasks.wait();
        EXPECT_EQ(tunes::selectedGame(app), c.selected) << c.key;
    }
}

// What a rollback cannot put back stays in the snapshot, and only that: the
// next rollback, once the hindrance is gone, gives back the rest and no more.
TEST(TuneRollback, WhatCouldNotBePutBackIsKeptForTheNextRollback) {
    const struct {
        const char* what;
        const char* powerAnswer;
        // Applied after the tune and a restart, so that the tune succeeds in full and only the
        // first rollback meets the hindrance.
        std::function<void(TestPc&)> hinder;
        // The part the first rollback has to name as not put back, with its reason in brackets.
        std::string left;
        bool powerAgain;                  // the next rollback switches the plan (the registry is already back)
        std::string firstBack, nextBack;  // what each rollback says it put back
    } cases[] = {
        {"not elevated", kBalancedAnswer, [](TestPc& pc) { pc.machine["elevated"] = false; },
         "HwSchMode (run as Administrator)", false, " Put back: Game Mode, fullscreen optimizations.",
         " Put back: GPU scheduling."},
        {"a write refused", kBalancedAnswer,
         [](TestPc& pc) {
             // Covers the values under the Layers key and nothing else. The rollback must go on
             // with the other records after this refusal.
             pc.machine["faults"] = {
                 {{"op", "regWrite"}, {"path", std::string("HKEY_CURRENT_USER\\") + kLayers + "\\*"}}};
         },
         std::string(kCodExe) + " (could not be written)", false, " Put back: Game Mode, GPU scheduling.",
         " Put back: fullscreen optimizations."},
        {"powercfg failed", kCustomAnswer,
         [](TestPc& pc) {
             pc.commands = nlohmann::json::array();
             // Only the switch back to the user's plan fails. The order of the two patterns
             // counts, as the catch-all would match this command too.
             pc.command(R"(.*powercfg /setactive 1a2b3c4d.*)", 1);
             pc.command(R"(.*)", 0);
         },
         "the power plan (not switched)", true, " Put back: Game Mode, GPU scheduling, fullscreen optimizations.", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestPc pc;
        tunableMachine(pc, c.powerAnswer);
        pc.reg("HKEY_CURRENT_USER",
               "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Layers]\n"
               "\"C:\\\\Program Files (x86)\\\\Steam\\\\steamapps\\\\common\\\\Call of Duty\\\\cod.exe\"=\"~ "
               "RUNASADMIN\"\n");
        settleRegistry(pc);
        // Taken before the tune and compared as text later, so a leftover value or key shows up
        // even where no check names it. The registry is settled first to make the texts
        // comparable.
        const std::string before = registryFiles(pc);
        // Copies of the state without the hindrance, put back for the second rollback.
        const nlohmann::json machine = pc.machine, commands = pc.commands;
        tunes::applyTune(pc.app(), "cod");

        pc.restart();
        c.hinder(pc);
        // The restart leaves the App without a snapshot in memory, so what is rolled back here
        // comes from the store on disk.
        loadPersistedState(pc.app());
        tunes::rollbackTune(pc.app());
        EXPECT_EQ(raised(pc).back(), (Raised{"Issue", "Rolled back the last tune snapshot, except " + c.left +
                                                          "; kept for the next rollback." + c.firstBack}));
        // Equal only in the powercfg case: there the registry is restored and the plan alone is
        // left. In the other two a value is still missing, so the files must differ.
        EXPECT_EQ(registryFiles(pc) == before, c.powerAgain);
        if (c.powerAgain) {
            const auto r = raised(pc);
            // The failed switch raises an issue of its own with the exit code, just before the
            // rollback's summary.
            EXPECT_EQ(r[r.size() - 2], (Raised{"Issue", "Power plan could not be restored (powercfg exit code 1)."}));
        }

        pc.restart();
        pc.machine = machine;
        pc.commands = commands;
        // Reads back what the first rollback saved: the records that are left must have reached
        // the disk, and those already put back must be gone from it.
        loadPersistedState(pc.app());
        const int switches = powerSwitches(pc);
        tunes::rollbackTune(pc.app());
        EXPECT_EQ(raised(pc).back(), (Raised{"Done", "Rolled back the last tune snapshot." + c.nextBack}));
        EXPECT_EQ(registryFiles(pc), before);
        // One more switch only where the plan was left over. In the other cases the first rollback
        // has restored it, and switching again could override a plan the user chose since.
        EXPECT_EQ(powerSwitches(pc), switches + (c.powerAgain ? 1 : 0));
        tunes::rollbackTune(pc.app());
        EXPECT_EQ(raised(pc).back(), (Raised{"Notice", "No tune snapshot yet. Run a tune or Pre-queue first."}));
    }
}

// A change whose snapshot did not reach the disk says what a restart would
// keep Rollback from putting back; the next save writes the snapshot.
TEST(TuneStore, AChangeWhoseSnapshotCouldNotBeWrittenSaysWhatARestartWouldLose) {
    const struct {
        const char* cmd;
        const char* lost;
    } cases[] = {
        {"gameTune", "Game Mode, GPU scheduling, fullscreen optimizations"},
        {"latencyApply", "Game Mode, GPU scheduling, Game DVR"},
        {"junkApply", "Game DVR, 24 debloat settings"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cmd);
        TestPc pc;
        tunableMachine(pc);
        pc.command(".*", 0);
        App& app = started(pc);
        loadPersistedState(app);
        // The star also takes in files whose names begin with rgw.store, so a write through a
        // neighbouring file fails as well. The fault comes after the load, which is meant to work.
        pc.sim().addFault({"write", app.dataFile("rgw.store") + "*", platform::FileError::DiskFull});
        send(app, c.cmd);
        // Must be the last notice, so that a "Done" for the change itself does not hide it.
        EXPECT_EQ(raised(pc).back(),
                  (Raised{"Issue", std::string("The tune snapshot could not be written to disk: after a restart "
                                               "Rollback cannot put back ") +
                                       c.lost +
                                       ". It is written again with the next save; until you exit, Rollback puts "
                                       "them back."}));

        // The snapshot is still in memory, and with the disk writable a normal save is enough. The
        // restart and the load then prove that it is in the file.
        pc.sim().clearFaults();
        saveSettingsAndStore(app);
        pc.restart();
        loadPersistedState(pc.app());
        tunes::rollbackTune(pc.app());
        EXPECT_EQ(raised(pc).back().kind, "Done");
        // The groups announced as lost must be the very ones put back, in the same words.
        EXPECT_NE(raised(pc).back().text.find(c.lost), std::string::npos) << raised(pc).back().text;
    }
}

// A snapshot taken while the store could not be read joins the store's own
// records once it can be read again, instead of giving way to them.
TEST(TuneStore, ASnapshotTakenWhileTheStoreWasHeldIsKeptWhenItCanBeReadAgain) {
    TestPc pc;
    tunableMachine(pc);
    pc.machine["faults"] = {{{"op", "read"}, {"path", kStore}}};
    // A record that has nothing to do with tunes, to see whether the store's content survives the
    // save that follows.
    pc.file(kStore, "RGW1\nsched 1765000000\n");
    App& app = pc.app();
    loadPersistedState(app);
    // Reaches the running PC only; the entry in pc.machine is erased further down, before the
    // restart, so that it does not come back.
    pc.sim().clearFaults();
    tunes::applyTune(app, "cod");
    // The load at the start could not deliver this value. That it is here after the tune shows
    // that the store was read before the new snapshot was written; writing straight away would
    // have lost the record.
    EXPECT_EQ(app.store.lastScheduledRun, 1765000000);

    pc.machine.erase("faults");
    pc.restart();
    loadPersistedState(pc.app());
    tunes::rollbackTune(pc.app());
    EXPECT_EQ(raised(pc).back(), (Raised{"Done", kTuneBack}));
}

// An older release kept only one-word records; the values an older tune left
// in the registry are not the user's, whichever change records next.
TEST(TuneStore, AnOlderPendingSnapshotKeepsTheUsersValuesThroughANewChange) {
    const struct {
        const char* what;
        std::function<void(App&)> change;
    } cases[] = {
        {"a tune", [](App& app) { tunes::applyTune(app, "cod"); }},
        {"a debloat", [](App& app) { Debloat::apply(app); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestPc pc;
        tunableMachine(pc);
        pc.command(".*", 0);
        // The records say Game Mode off and Game DVR on, while the registry below holds the
        // opposite, left by the older tune. A new change that took the registry at its word would
        // record 1, 1 and 0 as the user's values; the checks expect 0, 0 and 1.
        pc.file(kStore, "RGW1\nsnap gamedvr=1\nsnap gamemode=0\nsnap hags=0\nsnap mouse=1\nsnap power=bal\n");
        pc.reg("HKEY_CURRENT_USER",
               "[HKEY_CURRENT_USER\\Software\\Microsoft\\GameBar]\n\"AllowAutoGameMode\"=dword:00000001\n"
               "\"AutoGameModeEnabled\"=dword:00000001\n\n"
               "[HKEY_CURRENT_USER\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\GameDVR]\n"
               "\"AppCaptureEnabled\"=dword:00000000\n");
        App& app = started(pc);
        loadPersistedState(app);
        c.change(app);
        tunes::rollbackTune(app);
        auto& reg = app.pc.registry;
        EXPECT_EQ(reg.get(Hive::CurrentUser, tunes::kGameBarKey, "AllowAutoGameMode"), RegValue::dword(0));
        EXPECT_EQ(reg.get(Hive::CurrentUser, tunes::kGameBarKey, "AutoGameModeEnabled"), RegValue::dword(0));
        EXPECT_EQ(reg.get(Hive::CurrentUser, tunes::kGameDvrKey, "AppCaptureEnabled"), RegValue::dword(1));
    }
}

// The tune adds its layers to the executable's own; Rollback takes away only
// those, keeping what the user set before or since.
TEST(TuneLayers, TheTuneAddsItsLayersToTheUsersOwnAndRollbackTakesOnlyThose) {
    // The third case leaves out HIGHDPIAWARE, as the user has already chosen a DPI mode. In the
    // fourth both flags were the user's own, so the tune adds nothing and the rollback may take
    // nothing. In the last the user added WIN8RTM after the tune: the two tuned flags go and "~
    // WIN8RTM" remains, though no value existed before.
    const struct {
        std::optional<std::string> user;  // before the tune
        std::string tuned;
        std::optional<std::string> since;  // set by the user after the tune
        // Without a value the entry must be gone, not left as an empty text or a lone "~".
        std::optional<std::string> back;
    } cases[] = {
        {"~ RUNASADMIN", "~ RUNASADMIN DISABLEDXMAXIMIZEDWINDOWEDMODE HIGHDPIAWARE", std::nullopt, "~ RUNASADMIN"},
        {std::nullopt, tunes::kFullscreenFlags, std::nullopt, std::nullopt},
        {"~ DPIUNAWARE", "~ DPIUNAWARE DISABLEDXMAXIMIZEDWINDOWEDMODE", std::nullopt, "~ DPIUNAWARE"},
        {"~ HIGHDPIAWARE DISABLEDXMAXIMIZEDWINDOWEDMODE", "~ HIGHDPIAWARE DISABLEDXMAXIMIZEDWINDOWEDMODE", std::nullopt,
         "~ HIGHDPIAWARE DISABLEDXMAXIMIZEDWINDOWEDMODE"},
        {std::nullopt, tunes::kFullscreenFlags, "~ DISABLEDXMAXIMIZEDWINDOWEDMODE HIGHDPIAWARE WIN8RTM", "~ WIN8RTM"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.user.value_or("(none)"));
        TestPc pc;
        tunableMachine(pc);
        App& app = pc.app();
        auto& reg = app.pc.registry;
        if (c.user) reg.set(Hive::CurrentUser, kLayers, kCodExe, RegValue::str(*c.user));
        tunes::applyTune(app, "cod");
        EXPECT_EQ(reg.get(Hive::CurrentUser, kLayers, kCodExe), RegValue::str(c.tuned));
        // Written behind the tune's back, so the rollback finds a value that is neither the
        // recorded one nor the one the tune wrote.
        if (c.since) reg.set(Hive::CurrentUser, kLayers, kCodExe, RegValue::str(*c.since));
        tunes::rollbackTune(app);
        const auto back = reg.get(Hive::CurrentUser, kLayers, kCodExe);
        EXPECT_EQ(back, c.back ? std::optional(RegValue::str(*c.back)) : std::nullopt);
        // A key the tune created goes again with its value.
        if (!c.back) {
            EXPECT_FALSE(reg.keyExists(Hive::CurrentUser, kLayers));
        }
    }
}

// A rollback after a tune and a debloat says it put back both.
TEST_F(Tunes, RollbackSaysWhatItPutBack) {
    pc.command(".*", 0);
    App& app = pc.app();
    tunes::applyTune(app, "cod");
    // No rollback in between, so both changes share one snapshot and a single rollback has to
    // answer for both.
    Debloat::apply(app);
    tunes::rollbackTune(app);
    EXPECT_EQ(raised(pc).back(), (Raised{"Done",
                                         "Rolled back the last tune snapshot. Put back: Game Mode, GPU scheduling, "
                                         "Game DVR, fullscreen optimizations, 24 debloat settings."}));
}

TEST(TuneSnapshotText, GroupsNameWhatRecordsStandFor) {
    using TuneSnapshot::keyOf;
    const std::string layers = keyOf({Hive::CurrentUser, kLayers, kCodExe});
    const std::string advanced = keyOf({Hive::CurrentUser, debloat::kAdvancedKey, "TaskbarDa"});
    const std::string copilot = keyOf({Hive::CurrentUser, debloat::kAdvancedKey, "ShowCopilotButton"});
    const std::string dvr = keyOf({Hive::CurrentUser, tunes::kGameDvrKey, "AppCaptureEnabled"});
    const std::string other = keyOf({Hive::CurrentUser, "Software\\Example", "Preset"});
    // Several records may stand for one thing the user knows: "power" and "powerGuid" are one
    // power plan, and "gamedvr" with its registry value is one Game DVR. Debloat and other values
    // are counted, with the singular for 1. The "regkey|" record in the last case adds nothing to
    // the count.
    const struct {
        std::set<std::string> keys;
        std::string told;
    } cases[] = {
        {{}, ""},
        {{"power", "powerGuid", "hags", layers}, "power plan, GPU scheduling, fullscreen optimizations"},
        {{advanced, dvr, "gamedvr", "usbSuspend"}, "Game DVR, USB selective suspend, 1 debloat setting"},
        {{advanced, copilot, other, "regkey|HKCU|Software\\Example"}, "2 debloat settings, 1 other setting"},
    };
    for (const auto& c : cases) EXPECT_EQ(TuneSnapshot::groupsOf(c.keys), c.told);
}

TEST(TuneSnapshotText, ValuesSurviveTheirRecordForm) {
    using TuneSnapshot::parseValueText;
    using TuneSnapshot::valueText;
    RegValue multi;
    multi.type = platform::RegType::MultiString;
    // Holds characters that could be taken for separators or escapes, and an empty last line that
    // careless splitting would drop. The binary value begins with a zero byte, where text handled
    // as a C string would end.
    multi.lines = {"a|b", "50%=x", ""};
    RegValue bin;
    bin.type = platform::RegType::Binary;
    bin.bytes = {0, 0xff, 0x10};
    const std::optional<RegValue> values[] = {std::nullopt, RegValue::str("~ RUNASADMIN\n%TEMP%"), RegValue::dword(7),
                                              multi, bin};
    for (const auto& v : values) {
        // The outer optional belongs to the value: an absent one has a record text of its own and
        // must come back as absent, while the return value tells whether the text could be read.
        std::optional<RegValue> back;
        ASSERT_TRUE(parseValueText(valueText(v), back)) << valueText(v);
        EXPECT_EQ(back, v) << valueText(v);
    }
    const TuneSnapshot::RegRef ref{Hive::CurrentUser, kLayers, R"(C:\a=b|c%.exe)"};
    const auto again = TuneSnapshot::refOf(TuneSnapshot::keyOf(ref));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->name, ref.name);
    // The store writes a record as key=value, as in "snap hags=0". A "=" left in the key, possible
    // in a file name, would cut it in the wrong place, so keyOf has to write it in another form
    // that refOf can turn back.
    EXPECT_EQ(TuneSnapshot::keyOf(ref).find('='), std::string::npos);
}

}  // namespace
}  // namespace rgw::test
