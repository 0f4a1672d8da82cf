// rgw.store's text is kept byte for byte: a store with every record kind is
// written as the fixture shows, and reading the fixture writes it again unchanged.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "persistence/store_file.hpp"
#include "support/test_pc.hpp"

namespace rgw {
namespace {

const std::string kData = "C:\\Users\\Gamer\\AppData\\Local\\Rigwarden\\";
const std::string kExe = "C:\\Program Files\\Rigwarden\\";

std::string fixture(const char* name) {
    std::ifstream in(std::filesystem::path(RGW_TEST_DIR) / "persistence" / name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every record kind, with names that need the field escapes (tab, newline,
// carriage return, backslash) and non-ASCII text.
void fillEveryRecord(App& app) {
    Settings& s = app.settings;
    s.dryRun = true, s.confirmClean = false, s.clearLogOnAction = false, s.rgbFadeEnabled = true;
    s.rgbFadeSpeed = 2.25f, s.liveStats = false, s.autoRestorePoint = false, s.explainMode = true;
    s.gameLock = false, s.toasts = false, s.firstRunDone = true, s.scheduleOn = true, s.scheduleHour = 22;
    s.scanChrome = false, s.scanEdge = true, s.scanBrave = false, s.scanFirefox = true;
    s.accentR = 0.123456789f, s.accentG = 1.0f, s.accentB = 0.5f, s.scanOperaGX = false, s.familyMode = true;
    s.rpc = false, s.trayClose = false;
    s.whitelist = {"obs\t64.exe", "C:\\Tools\\line\nbreak.exe", "caf\xC3\xA9 \xE2\x98\x95.exe", "plain.exe"};
    app.store.lastScheduledRun = 1765000000;
    app.clean.history = {{1764000000, 0}, {1764600000, 123456789012ull}, {1765200000, 18446744073709551615ull}};
    app.store.health = {{1765000001, 40, 60, 18}, {1765003601, 99, 1, -1}, {1765007201, 0, 100, 250}};
    app.games.autoTune = {"val", "cod", "id\twith tab", "\xD0\x9C\xD0\xBE\xD1\x80"};
    app.games.library = {
        {"usr_1", "My Game", "", "", "D:\\Games\\My", "my.exe"},
        {"steam_730", "Counter\tStrike", "https://img/730.jpg", "", "C:\\Steam\\cs\\", "cs2.exe"},
        {"usr_mor", "\xD0\x9C\xD0\xBE\xD1\x80 (\xD0\xA3\xD1\x82\xD0\xBE\xD0\xBF\xD0\xB8\xD1\x8F)", "", "",
         "E:\\\xD0\x98\xD0\xB3\xD1\x80\xD1\x8B\\line\r\nend", ""},
    };
    app.audio.profiles = {
        {"p1", "Night", "val", "footsteps", true, false, true, 3},
        {"p2", "Tab\there", "", "music\\voice", false, true, false, 0},
        {"p3", "\xE2\x99\xAA", "cod", "flat", false, false, false, -4},
    };
    app.discord.linked = true;
    app.discord.linkName = "G\xC3\xA4mer\tOne";
    app.discord.linkId = "123456789012345678";
    app.discord.linkAvatar = "a_1b2c\\3d";
    app.games.tuneSnapshot = {
        {"HKCU\\Control Panel\\Mouse\\MouseSpeed", "1=2"}, {"power", "scheme\tguid"}, {"\xC3\xA9t\xC3\xA9", ""}};
    app.store.junkUndo = {{"HKCU\\Software\\Ads\\Enabled", "dword:1"}, {"task\nname", "on"}};
}

TEST(StoreGolden, EveryRecordKindIsWrittenAsTheFixture) {
    test::TestPc pc;
    App& app = pc.app();
    fillEveryRecord(app);
    EXPECT_EQ(StoreFile::render(app), fixture("every_record.store"));
}

TEST(StoreGolden, ReadingTheFixtureWritesItAgainUnchanged) {
    const std::string text = fixture("every_record.store");
    ASSERT_FALSE(text.empty());
    test::TestPc pc;
    App& app = pc.app();
    ASSERT_TRUE(StoreFile::parse(app, text));
    EXPECT_EQ(StoreFile::render(app), text);

    // The same through the start-up load, which reads the settings lines into the live settings.
    test::TestPc again;
    again.file(kData + "rgw.store", text);
    App& loaded = again.app();
    loadPersistedState(loaded);
    EXPECT_EQ(StoreFile::render(loaded), text);
}

TEST(StoreGolden, OlderFilesAreMigratedIntoTheFixtureStore) {
    test::TestPc pc;
    pc.machine["writableFolders"] = {"C:\\Program Files\\Rigwarden"};
    pc.file(kExe + "rigwarden_settings.txt",
            "1 0 0 0 2.5 1 1 0 1 1 1 1 4 1 1 0 1 0.5 0.25 0.75 2\nsteam.exe\ncaf\xE9.exe\n1 1\n");
    pc.file(kExe + "rigwarden_lastrun.txt", "1765000000\n");
    pc.file(kExe + "rigwarden_history.txt", "100 2000 200 4000 bad");
    pc.file(kExe + "rigwarden_health.txt", "1765000001 40 60 18\n1765003601 41 61 19\n");
    pc.file(kExe + "rigwarden_log.txt", "old log\n");
    pc.file(kData + "tunes.txt", "cod fn\nval\n");
    pc.file(
        kData + "installed.txt",
        "usr_1\tMy Game\t\tD:\\Games\\My\tmy.exe\r\nusr_1\tAgain\t\t\t\nsteam_730\tCS\thttps://img\tC:\\cs\tcs2.exe\n");
    pc.file(kData + "audio_profiles.txt", "p1\tNight\tval\tfootsteps\t1\t0\t1\t3\r\nshort\tline\n");
    pc.file(kData + "discord-link.txt", "1\r\n123456789012345678\r\nGamer\r\navatar\r\n");
    pc.file(kData + "tune_undo.txt", "old\n");
    pc.file(kData + "junk_undo.txt", "old\n");
    pc.file(kData + "dna.txt", "old\n");
    App& app = pc.app();
    loadPersistedState(app);
    EXPECT_EQ(pc.read(kData + "rgw.store"), fixture("migrated.store"));
    for (const char* f : {"rigwarden_settings.txt", "rigwarden_lastrun.txt", "rigwarden_history.txt",
                          "rigwarden_health.txt", "rigwarden_log.txt"})
        EXPECT_FALSE(pc.exists(kExe + f)) << f;
    for (const char* f : {"tunes.txt", "installed.txt", "audio_profiles.txt", "discord-link.txt", "tune_undo.txt",
                          "junk_undo.txt", "dna.txt"})
        EXPECT_FALSE(pc.exists(kData + f)) << f;
}

}  // namespace
}  // namespace rgw
