/*
 * Runs the overlay radar, the shader cache measuring and clearing, and the config vault against a
 * simulated PC. A test fills a TestPc with processes, files and faults, takes the App from it,
 * makes its calls, then compares the notices raised, the files left on the disk and the journal.
 * Results the page shows are read from app.edge under app.edge.lock, and no function under test is
 * called while a test holds that lock. The take-back tests depend on order: vaultTakeBack has
 * something to put back only after a vaultRestore.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/text.hpp"
#include "games/edge_radar.hpp"
#include "games/tunes.hpp"
#include "games_support.hpp"

namespace rgw::test {
namespace {

constexpr const char* kLocal = R"(C:\Users\Gamer\AppData\Local)";
constexpr const char* kRoaming = R"(C:\Users\Gamer\AppData\Roaming)";
// A game's backup lies in a subfolder named by its id, so "val" is backed up to vault\val;
// backupOf builds that path.
constexpr const char* kVault = R"(C:\Users\Gamer\AppData\Local\Rigwarden\vault)";
// The folder behind the id "val". Its row in app.edge.vault is the first one, which is why tests
// read vault[0] for Valorant.
constexpr const char* kValorant = R"(C:\Users\Gamer\AppData\Local\VALORANT\Saved\Config)";

// Builds one entry for pc.machine["processes"]. Extras such as "lingers" or "denied" say how the
// process answers an attempt to end it; the three fields set here overwrite the same names in
// extra.
nlohmann::json proc(uint32_t pid, const std::string& name, nlohmann::json extra = nlohmann::json::object()) {
    extra["pid"] = pid;
    extra["name"] = name;
    extra["workingSet"] = 1000;
    return extra;
}

// Reads what became of the processes from the journal, not from the notices, so a notice that
// claims too much can be caught. An "end" entry counts only with "ended" true; a refused attempt
// is left out. The order is that of the journal.
std::vector<std::string> endedPids(const TestPc& pc) {
    std::vector<std::string> out;
    for (const auto& e : pc.journal("end"))
        if (e.value("ended", false)) out.push_back(e.value("name", "") + " " + std::to_string(e.value("pid", 0)));
    return out;
}

// Looks through the whole list of notices. Tests use it where the awaited notice need not be the
// last, for example after closeOverlays, whose new scan raises one of its own.
bool hasRaised(TestPc& pc, const Raised& r) {
    const auto all = raised(pc);
    return std::find(all.begin(), all.end(), r) != all.end();
}

// ---- overlays

struct RadarCase {
    const char* what;
    std::vector<nlohmann::json> processes;
    // Must be the last notice after the scan, before anything is closed.
    Raised radar;
    // May stand anywhere among the notices, as the scan after the closing adds another behind it.
    Raised close;
    // In the form of endedPids, "name pid"; empty where no process may be ended.
    std::vector<std::string> ended;
};

TEST(OverlayRadar, CountsRunningOverlaysAndClosesOnlyTheClosableOnes) {
    // The radar counts overlays, the closing counts processes. Two Medal processes whose names
    // differ in case are one overlay, yet "Closed 2". With GameBar, GameOverlayUI and RTSS the
    // radar says 3, but RTSS is not closable, so 2 are closed. Discord counts as an overlay and is
    // left alone.
    const RadarCase cases[] = {
        {"nothing running",
         {proc(10, "explorer.exe")},
         {"Done", "Overlay radar: none of the usual overlays are running."},
         {"Notice", "Nothing extra to close."},
         {}},
        {"only Discord",
         {proc(10, "Discord.exe"), proc(11, "discord.exe")},
         {"Done", "Overlay radar: one overlay running."},
         {"Notice", "Nothing extra to close."},
         {}},
        {"Game Bar and the Steam overlay",
         {proc(20, "GameBar.exe"), proc(21, "GameOverlayUI.exe"), proc(22, "RTSS.exe")},
         {"Notice", "Overlay radar: 3 overlays running \u2014 they fight each other."},
         {"Done", "Closed 2 overlay process(es). Discord was left running."},
         {"GameBar.exe 20", "GameOverlayUI.exe 21"}},
        {"one overlay twice, names in another case",
         {proc(30, "medal.exe"), proc(31, "MEDAL.EXE")},
         {"Done", "Overlay radar: one overlay running."},
         {"Done", "Closed 2 overlay process(es). Discord was left running."},
         {"medal.exe 30", "MEDAL.EXE 31"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new PC for each case, so that notices and journal entries of an earlier case cannot
        // satisfy this one.
        TestPc pc;
        pc.machine["processes"] = c.processes;
        App& app = pc.app();
        scanOverlays(app);
        EXPECT_EQ(raised(pc).back(), c.radar);
        closeOverlays(app);
        EXPECT_TRUE(hasRaised(pc, c.close)) << c.close;
        EXPECT_EQ(endedPids(pc), c.ended);
        // The radar ran again afterwards: nothing closable is left running.
        std::lock_guard lock(app.edge.lock);
        // The list has a row for every known overlay, running or not; a row's "on" tells which
        // ones run. A closed overlay therefore keeps its row and loses its "on".
        ASSERT_EQ(app.edge.overlays.size(), std::size(kOverlays));
        for (const auto& o : app.edge.overlays)
            for (const char* exe : kClosableOverlays) EXPECT_FALSE(o.on && o.exe == std::string(exe)) << o.exe;
    }
}

TEST(OverlayRadar, SaysClosedOnlyForProcessesThatEnded) {
    TestPc pc;
    // Four outcomes side by side: GameBar is still there after the attempt, Overwolf refuses it,
    // Medal ends, and Discord is not on the list to close. The return value, the journal and the
    // notices must agree on the one that ended.
    pc.machine["processes"] = {proc(40, "GameBar.exe", {{"lingers", true}}),
                               proc(41, "Overwolf.exe", {{"denied", true}}), proc(42, "Medal.exe"),
                               proc(43, "Discord.exe")};
    App& app = pc.app();
    EXPECT_EQ(closeOverlays(app), 1);
    EXPECT_EQ(endedPids(pc), std::vector<std::string>{"Medal.exe 42"});
    const auto all = raised(pc);
    EXPECT_TRUE(hasRaised(pc, {"Notice", "Closed Medal.exe pid 42"}));
    EXPECT_TRUE(hasRaised(pc, {"Done", "Closed 1 overlay process(es). Discord was left running."}));
    // A line naming the pid may appear only for a process that is gone, so neither of the two
    // others may have one, whatever its kind.
    for (const auto& r : all) {
        EXPECT_EQ(r.text.find("GameBar.exe pid"), std::string::npos) << r;
        EXPECT_EQ(r.text.find("Overwolf.exe pid"), std::string::npos) << r;
    }
    // The radar still sees the two that did not end.
    EXPECT_EQ(runningOverlayCount(app), 3);
}

TEST(OverlayRadar, LeavesProcessesOnTheNeverEndList) {
    TestPc pc;
    pc.machine["processes"] = {proc(50, "Medal.exe")};
    App& app = pc.app();
    // The list holds the name in lower case while the process is "Medal.exe": the comparison must
    // ignore case. The empty journal below shows that no attempt was made, which a return value of
    // 0 alone would not prove.
    app.settings.whitelist.push_back("medal.exe");
    EXPECT_EQ(closeProcessesNamed(app, "Medal.exe"), 0);
    EXPECT_TRUE(pc.journal("end").empty());
}

// ---- shader caches

std::string cache(const char* folder) {
    return joinPath(kLocal, folder);
}

// Gives a file a large size without writing its content, so a cache of 8 GB costs the test hardly
// any time, nor disk space where the file system keeps sparse files. The empty file comes first
// because resize_file needs an existing one.
void sparseFile(TestPc& pc, const std::string& path, uint64_t size) {
    pc.file(path, "");
    std::filesystem::resize_file(pc.host(path), size);
}

TEST(ShaderCaches, ListsOnlyTheFoldersThatExistWithTheirSizes) {
    TestPc pc;
    pc.file(cache(R"(NVIDIA\DXCache\a.bin)"), std::string(100, 'a'));
    pc.file(cache(R"(NVIDIA\DXCache\deep\b.bin)"), std::string(50, 'b'));
    pc.file(cache(R"(D3DSCache\c.bin)"), std::string(10, 'c'));
    pc.file(cache(R"(AMD\other.txt)"), "not a cache");  // AMD exists, its caches do not
    App& app = pc.app();
    // 100 + 50 + 10 bytes: files in subfolders count towards their cache folder, and other.txt
    // does not count, as it lies beside the AMD caches and not in one.
    EXPECT_EQ(measureShaderCaches(app), 160u);
    EXPECT_EQ(raised(pc).back(),
              (Raised{"Done", "Shader caches: 160.0 B across 2 folders. Next match may hitch if you clear."}));
    std::lock_guard lock(app.edge.lock);
    // Two rows, not one for every known cache: unlike the overlay list, this one leaves out what
    // is absent.
    ASSERT_EQ(app.edge.shaders.size(), 2u);
    EXPECT_EQ(app.edge.shaders[0].name, "NVIDIA DXCache");
    EXPECT_EQ(app.edge.shaders[0].path, cache(R"(NVIDIA\DXCache)"));
    EXPECT_EQ(app.edge.shaders[0].bytes, 150u);
    EXPECT_EQ(app.edge.shaders[1].name, "DirectX D3DSCache");
    EXPECT_EQ(app.edge.shaders[1].bytes, 10u);
    EXPECT_EQ(app.edge.shaderGb, 0);
}

TEST(ShaderCaches, WarnsFromExactlyEightGibibytesAndBalloonsOncePerRun) {
    const std::string over = "Shader caches are over 8 GB. Clearing will hitch the next match while they rebuild.";
    // One byte below the limit and exactly on it, to pin down that the comparison includes the
    // limit itself.
    for (const uint64_t total : {kShaderWarnBytes - 1, kShaderWarnBytes}) {
        SCOPED_TRACE(total);
        TestPc pc;
        // The big file is one byte short of the total and one.bin in another folder adds that
        // byte. The warning thus depends on the sum over the folders, as NVIDIA's cache alone
        // stays below the limit in both rounds.
        sparseFile(pc, cache(R"(NVIDIA\DXCache\big.bin)"), total - 1);
        pc.file(cache(R"(UnrealEngine\one.bin)"), "x");
        App& app = pc.app();
        measureShaderCaches(app);
        // The second measuring separates the two kinds of warning: the notice is repeated with
        // each measuring, the balloon is not, so 2 notices stand against 1 balloon.
        measureShaderCaches(app);
        const bool warned = total >= kShaderWarnBytes;
        int notices = 0, balloons = 0;
        for (const auto& b : pc.journal("balloon")) {
            // Notices and balloons share the journal's "balloon" entries. The notice is known by
            // its text, the balloon by its title; the comparison adds 1 or 0.
            notices += b.value("text", "") == over;
            if (b.value("title", "") == "Shader cache") {
                ++balloons;
                EXPECT_EQ(b.value("text", ""), "Over 8 GB on disk. Clear from Edge when you can take a hitch.");
            }
        }
        EXPECT_EQ(notices, warned ? 2 : 0);
        EXPECT_EQ(balloons, warned ? 1 : 0);
        std::lock_guard lock(app.edge.lock);
        // Whole gigabytes, rounded down: one byte less than 8 GB is shown as 7.
        EXPECT_EQ(app.edge.shaderGb, warned ? 8 : 7);
    }
}

TEST(ShaderCaches, ClearedCountsOnlyWhatWasRemoved) {
    TestPc pc;
    pc.file(cache(R"(NVIDIA\DXCache\a.bin)"), std::string(100, 'a'));
    pc.file(cache(R"(NVIDIA\DXCache\sub\locked.bin)"), std::string(1000, 'l'));
    pc.file(cache(R"(AMD\VkCache\v.bin)"), std::string(24, 'v'));
    // Refuses the removal of one file deep in the cache. The clear must carry on with the others
    // instead of stopping there.
    pc.machine["faults"] = {{{"op", "remove"}, {"path", cache(R"(NVIDIA\DXCache\sub\locked.bin)")}}};
    App& app = pc.app();
    // 100 + 24 bytes. The 1000 bytes of locked.bin were measured but not removed, so taking the
    // measured size as the result would give 1124.
    EXPECT_EQ(clearShaderCaches(app), 124u);  // measures first: the list was empty
    EXPECT_EQ(raised(pc).back(),
              (Raised{"Notice", "Cleared 124.0 B of shader cache. First game launch will rebuild (stutters)."}));
    EXPECT_FALSE(pc.exists(cache(R"(NVIDIA\DXCache\a.bin)")));
    EXPECT_TRUE(pc.exists(cache(R"(NVIDIA\DXCache\sub\locked.bin)")));
    EXPECT_FALSE(pc.exists(cache(R"(AMD\VkCache\v.bin)")));
    EXPECT_TRUE(pc.exists(cache(R"(AMD\VkCache)")));  // the folder itself stays, empty
    std::lock_guard lock(app.edge.lock);
    ASSERT_EQ(app.edge.shaders.size(), 2u);  // measured again
    // The locked file is what is left of the first cache; the second is listed with 0 bytes
    // because its folder still exists.
    EXPECT_EQ(app.edge.shaders[0].bytes, 1000u);
    EXPECT_EQ(app.edge.shaders[1].bytes, 0u);
}

// ---- config vault

std::string backupOf(const char* id) {
    return joinPath(kVault, id);
}

TEST(ConfigVault, BackupOfAMissingOrEmptyFolderKeepsTheOlderBackup) {
    for (const bool emptyFolder : {false, true}) {
        SCOPED_TRACE(emptyFolder ? "empty folder" : "no folder");
        TestPc pc;
        pc.file(backupOf("val") + R"(\Windows\GameUserSettings.ini)", "older");
        // Creates the config folder without a file in it. The folder is then found but there is
        // nothing to copy, which has a notice of its own.
        if (emptyFolder) std::filesystem::create_directories(pc.host(std::string(kValorant) + R"(\Windows)"));
        App& app = pc.app();
        EXPECT_FALSE(vaultBackup(app, "val"));
        EXPECT_EQ(raised(pc).back(), (Raised{"Notice", emptyFolder ? "No Valorant configs to back up."
                                                                   : "Valorant config folder not found."}));
        // The older backup must survive both cases: if it were removed before the source is
        // checked, a game that was uninstalled would lose its last copy.
        EXPECT_EQ(pc.read(backupOf("val") + R"(\Windows\GameUserSettings.ini)"), "older");
        std::lock_guard lock(app.edge.lock);
        ASSERT_EQ(app.edge.vault.size(), std::size(kVaultMappings));
        EXPECT_TRUE(app.edge.vault[0].have);
    }
}

TEST(ConfigVault, AFailedCopyKeepsTheOlderBackup) {
    TestPc pc;
    pc.file(std::string(kValorant) + R"(\Windows\GameUserSettings.ini)", "newer");
    pc.file(std::string(kValorant) + R"(\Windows\Input.ini)", "keys");
    pc.file(backupOf("val") + R"(\Windows\GameUserSettings.ini)", "older");
    // The pattern matches Input.ini in whatever folder the copy is built, so the test does not
    // depend on where that is. GameUserSettings.ini can still be written, which makes the failure
    // come with a partly made copy.
    pc.machine["faults"] = {{{"op", "write"}, {"path", "*\\Input.ini"}}};
    App& app = pc.app();
    EXPECT_FALSE(vaultBackup(app, "val"));
    EXPECT_TRUE(hasRaised(pc, {"Issue", "Backup failed for Valorant"}));
    EXPECT_EQ(pc.read(backupOf("val") + R"(\Windows\GameUserSettings.ini)"), "older");
    // None of the new files may get into the older backup, or it would mix two states of the
    // configs. The unfinished copy under ".new" must be gone too.
    EXPECT_FALSE(pc.exists(backupOf("val") + R"(\Windows\Input.ini)"));
    EXPECT_FALSE(pc.exists(backupOf("val") + ".new"));
}

TEST(ConfigVault, BackupReplacesTheOlderOneWhole) {
    TestPc pc;
    pc.file(std::string(kValorant) + R"(\Windows\GameUserSettings.ini)", "newer");
    // Exists only in the older backup. If the new files were merely copied over the old ones it
    // would remain, and a later restore would bring it back to the game.
    pc.file(backupOf("val") + R"(\Windows\Stale.ini)", "gone with the old backup");
    App& app = pc.app();
    EXPECT_TRUE(vaultBackup(app, "val"));
    EXPECT_EQ(raised(pc).back(), (Raised{"Done", "Backed up Valorant configs."}));
    EXPECT_EQ(pc.read(backupOf("val") + R"(\Windows\GameUserSettings.ini)"), "newer");
    EXPECT_FALSE(pc.exists(backupOf("val") + R"(\Windows\Stale.ini)"));
    EXPECT_FALSE(pc.exists(backupOf("val") + ".old"));
    std::lock_guard lock(app.edge.lock);
    EXPECT_TRUE(app.edge.vault[0].have);
    // The text of the time is checked by its length alone; a game without a backup has an empty
    // one.
    EXPECT_EQ(app.edge.vault[0].when.size(), 10u);
    EXPECT_FALSE(app.edge.vault[1].have);
    EXPECT_EQ(app.edge.vault[1].when, "");
}

TEST(ConfigVault, MinecraftKeepsOnlyItsSettingsFiles) {
    TestPc pc;
    const std::string mc = std::string(kRoaming) + R"(\.minecraft)";
    pc.file(mc + R"(\options.txt)", "fov:90");
    pc.file(mc + R"(\servers.dat)", "servers");
    pc.file(mc + R"(\saves\World\level.dat)", "world");
    pc.file(mc + R"(\mods\big.jar)", "mod");
    App& app = pc.app();
    // An ASSERT, because the restore further down has nothing to work on without this backup.
    ASSERT_TRUE(vaultBackup(app, "mc"));
    EXPECT_EQ(pc.read(backupOf("mc") + R"(\options.txt)"), "fov:90");
    EXPECT_EQ(pc.read(backupOf("mc") + R"(\servers.dat)"), "servers");
    EXPECT_FALSE(pc.exists(backupOf("mc") + R"(\saves)"));
    EXPECT_FALSE(pc.exists(backupOf("mc") + R"(\mods)"));
    // A restore writes the settings back and leaves the worlds alone, even
    // when someone put a world into the backup folder.
    pc.file(backupOf("mc") + R"(\saves\World\level.dat)", "old world");
    // Differs from the backed up "fov:90", so that the check after the restore can tell a written
    // file from one left alone. level.dat differs from its planted copy for the same reason.
    pc.file(mc + R"(\options.txt)", "fov:70");
    ASSERT_TRUE(vaultRestore(app, "mc"));
    EXPECT_EQ(pc.read(mc + R"(\options.txt)"), "fov:90");
    EXPECT_EQ(pc.read(mc + R"(\saves\World\level.dat)"), "world");
}

TEST(ConfigVault, MinecraftWithoutSettingsFilesHasNothingToBackUp) {
    TestPc pc;
    pc.file(std::string(kRoaming) + R"(\.minecraft\saves\World\level.dat)", "world");
    App& app = pc.app();
    // The folder exists and has files, but none that the vault keeps for Minecraft. That counts as
    // nothing to back up, and no empty backup folder may appear, since it could pass for a backup.
    EXPECT_FALSE(vaultBackup(app, "mc"));
    EXPECT_EQ(raised(pc).back(), (Raised{"Notice", "No Minecraft configs to back up."}));
    EXPECT_FALSE(pc.exists(backupOf("mc")));
}

// Starts with the three kinds of file a restore can meet: a.cfg is in both places and gets
// replaced, only-mine.cfg is in the game folder alone and stays, sub\b.cfg is in the backup alone
// and gets created. A take-back has to treat them differently: bring back the first, leave the
// second, delete the third.
class VaultRestore : public ::testing::Test {
protected:
    void SetUp() override {
        pc.file(game("a.cfg"), "mine now");
        pc.file(game("only-mine.cfg"), "stays");
        pc.file(backupOf("val") + R"(\a.cfg)", "saved");
        pc.file(backupOf("val") + R"(\sub\b.cfg)", "saved b");
    }
    static std::string game(const char* rel) { return joinPath(kValorant, rel); }
    TestPc pc;
};

TEST_F(VaultRestore, KeepsTheCurrentConfigsAsideAndCanBeTakenBack) {
    App& app = pc.app();
    ASSERT_TRUE(vaultRestore(app, "val"));
    EXPECT_TRUE(hasRaised(pc, {"Done", "Restored Valorant configs. Restart the game."}));
    EXPECT_EQ(pc.read(game("a.cfg")), "saved");
    EXPECT_EQ(pc.read(game(R"(sub\b.cfg)")), "saved b");
    EXPECT_EQ(pc.read(game("only-mine.cfg")), "stays");
    {
        // The inner block gives up the lock before vaultTakeBack is called.
        std::lock_guard lock(app.edge.lock);
        EXPECT_TRUE(app.edge.vault[0].aside);
    }
    ASSERT_TRUE(vaultTakeBack(app, "val"));
    EXPECT_EQ(raised(pc).back(), (Raised{"Done", "Put back the Valorant configs from before the restore."}));
    EXPECT_EQ(pc.read(game("a.cfg")), "mine now");
    EXPECT_FALSE(pc.exists(game(R"(sub\b.cfg)")));
    EXPECT_EQ(pc.read(game("only-mine.cfg")), "stays");
    EXPECT_EQ(pc.read(backupOf("val") + R"(\a.cfg)"), "saved");  // the backup itself is untouched
    // The copy set aside is used up by the first take-back. A second one finds nothing and must
    // change no file.
    EXPECT_FALSE(vaultTakeBack(app, "val"));
    EXPECT_EQ(raised(pc).back(), (Raised{"Notice", "No restore to take back for Valorant"}));
}

TEST_F(VaultRestore, TakeBackRemovesOnlyFilesTheRestoreCanHaveMade) {
    App& app = pc.app();
    ASSERT_TRUE(vaultRestore(app, "val"));
    // The list of created files lies in the data folder, where any program can
    // edit it: a tampered one names the user's own files too.
    pc.file(vaultAsideFolder(app, *findVaultMapping("val")) + R"(\created.txt)",
            "sub\\b.cfg\nonly-mine.cfg\na.cfg\n..\\VALORANT\\x.cfg\n");
    // sub\b.cfg goes because the restore made it. only-mine.cfg is not in the backup, so no
    // restore can have created it, and being listed is not enough to delete it. a.cfg is listed
    // too, but the copy set aside brings it back.
    ASSERT_TRUE(vaultTakeBack(app, "val"));
    EXPECT_FALSE(pc.exists(game(R"(sub\b.cfg)")));
    EXPECT_EQ(pc.read(game("only-mine.cfg")), "stays");
    EXPECT_EQ(pc.read(game("a.cfg")), "mine now");
}

TEST_F(VaultRestore, AFailedCopyPutsTheConfigsBack) {
    // Fails the write of the second file in the game folder itself. By then a.cfg may already hold
    // "saved", so the restore has to undo its own work before it reports the failure.
    pc.machine["faults"] = {{{"op", "write"}, {"path", game(R"(sub\b.cfg)")}}};
    App& app = pc.app();
    EXPECT_FALSE(vaultRestore(app, "val"));
    EXPECT_TRUE(hasRaised(pc, {"Issue", "Restore failed."}));
    EXPECT_EQ(pc.read(game("a.cfg")), "mine now");
    EXPECT_FALSE(pc.exists(game(R"(sub\b.cfg)")));
}

// A config the user made read-only (so the game cannot change it) is restored
// over and stays read-only; the copy set aside goes with a later restore.
TEST_F(VaultRestore, ARestoreWritesOverAReadOnlyConfigAndKeepsItReadOnly) {
    // Attributes of the simulated files come from this JSON, a path with a list of names. The
    // stream is a temporary, so the file is closed and complete before the App is made.
    std::ofstream(pc.dir() / "attributes.json") << nlohmann::json{{game("a.cfg"), {"readOnly"}}}.dump();
    App& app = pc.app();
    ASSERT_TRUE(vaultRestore(app, "val"));
    EXPECT_EQ(pc.read(game("a.cfg")), "saved");
    EXPECT_TRUE(app.pc.files.status(game("a.cfg")).attributes.readOnly);
    // This second restore has to replace the copy set aside by the first, which was made from a
    // read-only file.
    ASSERT_TRUE(vaultRestore(app, "val"));
    ASSERT_TRUE(vaultTakeBack(app, "val"));
    // "saved" and not "mine now": the second restore set aside what the first one had written.
    EXPECT_EQ(pc.read(game("a.cfg")), "saved");
    EXPECT_TRUE(app.pc.files.status(game("a.cfg")).attributes.readOnly);
}

TEST_F(VaultRestore, ASecondRestoreKeepsWhatTheFirstOneReplaced) {
    App& app = pc.app();
    ASSERT_TRUE(vaultRestore(app, "val"));
    pc.file(game("a.cfg"), "tweaked after the restore");
    // Sets aside "tweaked after the restore" in place of "mine now": a take-back goes one restore
    // back, not to the very first state.
    ASSERT_TRUE(vaultRestore(app, "val"));
    ASSERT_TRUE(vaultTakeBack(app, "val"));
    EXPECT_EQ(pc.read(game("a.cfg")), "tweaked after the restore");
    EXPECT_EQ(pc.read(game(R"(sub\b.cfg)")), "saved b");  // it existed before the second restore
}

TEST(ConfigVault, UnknownIdsAndMissingBackupsSaySo) {
    TestPc pc;
    App& app = pc.app();
    EXPECT_FALSE(vaultBackup(app, "zzz"));
    EXPECT_EQ(raised(pc).back(), (Raised{"Notice", "No vault mapping for zzz"}));
    // An id is looked up among the mappings, so one shaped like a path gets the same answer as any
    // unknown word. "gta" below is a known id that merely has no backup.
    EXPECT_FALSE(vaultRestore(app, "..\\x"));
    EXPECT_EQ(raised(pc).back(), (Raised{"Notice", "No vault mapping for ..\\x"}));
    EXPECT_FALSE(vaultRestore(app, "gta"));
    EXPECT_EQ(raised(pc).back(), (Raised{"Notice", "No backup for GTA V"}));
}

TEST(ConfigVault, PageCommandsSelectTheirGameAndDefaultToMinecraft) {
    TestPc pc;
    pc.file(std::string(kRoaming) + R"(\.minecraft\options.txt)", "fov:90");
    App& app = pc.app();
    send(app, "vaultBackup");
    EXPECT_EQ(tunes::selectedGame(app), "mc");
    EXPECT_TRUE(pc.exists(backupOf("mc") + R"(\options.txt)"));
    // Names its game, and cs2 becomes the selected one although the restore finds no backup. The
    // wait is needed before the notice is read, as the command's work runs on the task runner.
    dispatch(app, {"vaultRestore", "cs2", "", ""});
    app.tasks.wait();
    EXPECT_EQ(tunes::selectedGame(app), "cs2");
    EXPECT_EQ(raised(pc).back(), (Raised{"Notice", "No backup for Counter-Strike 2"}));
}

}  // namespace
}  // namespace rgw::test
