// Saved state that exists but cannot be read or understood is never written
// over, and text in the ANSI code page loads and saves.
#include <gtest/gtest.h>

#include "core/settings.hpp"
#include "persistence/store_file.hpp"
#include "persistence/store_records.hpp"
#include "support/test_pc.hpp"

namespace rgw {
namespace {

// The store and settings.json live here; the older rigwarden_*.txt files of these tests lie beside
// the program, in kExe.
const std::string kData = "C:\\Users\\Gamer\\AppData\\Local\\Rigwarden\\";
const std::string kExe = "C:\\Program Files\\Rigwarden\\";
// Game fields are separated by tabs, and the empty one still needs its tab to keep the later
// fields in place.
const std::string kStore = "RGW1\nsched 1765000000\ngame usr_1\tMy Game\t\tD:\\Games\\My\tmy.exe\n";

// Leaves out the first 11 characters of the line. substr throws if the line is shorter than that.
std::string newestLog(App& app) {
    return app.log.newest().substr(11);
}

// A run that starts and shuts down as the program does.
void startAndShutDown(App& app) {
    // Loading has to come first: what it could not read decides which files the save leaves alone.
    loadPersistedState(app);
    saveSettingsAndStore(app);
}

TEST(KeptFiles, AStoreThatCannotBeReadIsNeitherMigratedNorSavedOver) {
    test::TestPc pc;
    // Only reads of this one path fail, so a save that ignored the failed load could still
    // overwrite the file.
    pc.machine["faults"] = {{{"op", "read"}, {"path", kData + "rgw.store"}, {"error", "accessDenied"}}};
    pc.file(kData + "rgw.store", kStore);
    // An older file that would be migrated if the store were merely missing. That it survives
    // shows that unreadable is not taken for absent.
    pc.file(kExe + "rigwarden_lastrun.txt", "1700000000");
    App& app = pc.app();
    loadPersistedState(app);
    EXPECT_TRUE(app.games.library.empty());
    bool told = false;
    for (const auto& l : app.log.lines())
        told = told || l.text.find("rgw.store could not be read (access denied)") != std::string::npos;
    EXPECT_TRUE(told);
    // Tries both ways to save, since either one could replace the unread store.
    saveSettingsAndStore(app);
    StoreFile::save(app);
    EXPECT_EQ(pc.read(kData + "rgw.store"), kStore);
    EXPECT_TRUE(pc.exists(kExe + "rigwarden_lastrun.txt"));  // no migration ran

    // Once the file can be read, the next save point takes its records in and saves.
    pc.sim().clearFaults();
    // A record made while the store was unread, so the next save has to join memory with what the
    // file holds.
    app.clean.history.push_back({1765000100, 5});
    StoreFile::save(app);
    // These values exist only in the file, so the save must have read it before writing. Writing
    // memory alone would have lost the game.
    EXPECT_EQ(app.store.lastScheduledRun, 1765000000);
    ASSERT_EQ(app.games.library.size(), 1u);
    EXPECT_EQ(app.games.library[0].name, "My Game");
    EXPECT_NE(pc.read(kData + "rgw.store").find("game usr_1\tMy Game"), std::string::npos);
}

TEST(KeptFiles, ADamagedFileIsSetAsideWithTheTimeAndTheRunGoesOn) {
    const struct {
        // The store has a wrong first line, and the settings break off in the middle of a word.
        const char* name;
        const char* text;
    } cases[] = {{"rgw.store", "RGW garbage\x01\nsched 5\n"}, {"settings.json", "{\"toasts\": fal"}};
    for (const auto& c : cases) {
        // A new PC for each case, so files and log lines of one cannot satisfy the checks of the
        // other.
        test::TestPc pc;
        pc.machine["clock"] = "2026-12-14T01:50:07";
        // With the clock standing still, the time in the kept file's name is exactly
        // 20261214-015007.
        pc.machine["clockFrozen"] = true;
        pc.file(kData + c.name, c.text);
        App& app = pc.app();
        startAndShutDown(app);
        const std::string kept = std::string(c.name) + ".corrupt-20261214-015007";
        EXPECT_EQ(pc.read(kData + kept), c.text) << c.name;
        bool told = false;
        for (const auto& l : app.log.lines())
            told = told || l.text.find(std::string(c.name) + " could not be understood and was kept as " + kept) !=
                               std::string::npos;
        EXPECT_TRUE(told) << c.name;
        // A fresh file takes its place.
        EXPECT_TRUE(pc.exists(kData + "rgw.store"));
        // Existing is not enough: the new settings.json must also parse, even where the damaged
        // one had the same name.
        EXPECT_TRUE(applySettingsJson(app.settings, pc.read(kData + "settings.json"))) << c.name;
    }
}

TEST(KeptFiles, SettingsThatCannotBeReadAreNotSavedOver) {
    const struct {
        const char* name;
        std::string path;
        const char* text;
    } cases[] = {
        {"settings.json", kData + "settings.json", R"({"toasts": true, "scheduleHour": 9})"},
        // The older text migrates only while settings.json is missing.
        {"older settings text", kExe + "rigwarden_settings.txt", "1 0 0 0 2.5 1 1 0 1 1 1 0 4 1 1 0 1 0.5 0.5 0.5 0\n"},
    };
    for (const auto& c : cases) {
        test::TestPc pc;
        pc.machine["faults"] = {{{"op", "read"}, {"path", c.path}, {"error", "accessDenied"}}};
        pc.file(c.path, c.text);
        // The fallback: its set line differs from the unreadable files, with hour 5 against 9 in
        // settings.json and 4 in the older text.
        pc.file(kData + "rgw.store", "RGW1\nset 0 1 1 0 1.6 1 1 0 1 0 0 0 5 1 1 1 1 0.86 0.13 0.18 1 0\n");
        App& app = pc.app();
        startAndShutDown(app);
        EXPECT_FALSE(app.settings.toasts) << c.name;  // the store's settings line
        EXPECT_EQ(app.settings.scheduleHour, 5) << c.name;
        EXPECT_EQ(pc.read(c.path), c.text) << c.name;
        // Writing settings.json here would block the older text for good, because it migrates only
        // while that file is missing.
        if (c.path != kData + "settings.json") {
            EXPECT_FALSE(pc.exists(kData + "settings.json")) << c.name;
        }
        // The failed read is the newest line, so nothing was logged after it, during shutdown
        // included.
        EXPECT_NE(newestLog(app).find("could not be read (access denied)"), std::string::npos) << newestLog(app);
    }
}

TEST(KeptFiles, AnOlderFileThatCannotBeReadPostponesTheWholeMigration) {
    test::TestPc pc;
    pc.machine["writableFolders"] = {"C:\\Program Files\\Rigwarden"};  // an install the user owns
    pc.machine["faults"] = {{{"op", "read"}, {"path", kExe + "rigwarden_history.txt"}, {"error", "accessDenied"}}};
    pc.file(kExe + "rigwarden_history.txt", "100 2000");
    // This file can be read, yet it has to wait for the history file that cannot.
    pc.file(kData + "tunes.txt", "cod\n");
    App& app = pc.app();
    startAndShutDown(app);
    // A store written now would hold the tune but lack the history, so none is made and the older
    // files stay.
    EXPECT_FALSE(pc.exists(kData + "rgw.store"));
    EXPECT_TRUE(pc.exists(kData + "tunes.txt"));
    EXPECT_TRUE(pc.exists(kExe + "rigwarden_history.txt"));

    pc.sim().clearFaults();
    // With the fault gone, this one save does the whole migration: the line "100 2000" becomes one
    // history entry, the tune reaches the store, and both older files are removed.
    StoreFile::save(app);
    EXPECT_EQ(app.clean.history.size(), 1u);
    EXPECT_NE(pc.read(kData + "rgw.store").find("tune cod\n"), std::string::npos);
    EXPECT_FALSE(pc.exists(kExe + "rigwarden_history.txt"));
    EXPECT_FALSE(pc.exists(kData + "tunes.txt"));
}

// café.exe with é as the single byte E9, as an older version wrote it.
const std::string kAnsiCafe = "caf\xE9.exe";
// The same name in UTF-8, where é takes the two bytes C3 A9. The dot ends the hex escape, as it is
// no hex digit.
const std::string kCafe = "caf\xC3\xA9.exe";

TEST(AnsiText, OlderTextAndStoreLinesLoadAsUtf8AndSave) {
    const struct {
        const char* name;
        std::string path;
        std::string text;
    } cases[] = {
        {"older settings text", kExe + "rigwarden_settings.txt",
         "0 1 1 0 1.6 1 1 0 1 1 0 0 3 1 1 1 1 0.86 0.13 0.18 1\n" + kAnsiCafe + "\n"},
        {"store white line", kData + "rgw.store", "RGW1\nwhite " + kAnsiCafe + "\nwhite " + kCafe + "\n"},
        {"settings.json", kData + "settings.json", "{\"whitelist\": [\"" + kAnsiCafe + "\"]}"},
    };
    for (const auto& c : cases) {
        test::TestPc pc;
        pc.file(c.path, c.text);
        App& app = pc.app();
        startAndShutDown(app);
        // Without this check an empty whitelist would pass, since the loop below would test
        // nothing.
        ASSERT_FALSE(app.settings.whitelist.empty()) << c.name;
        for (const auto& w : app.settings.whitelist) EXPECT_EQ(w, kCafe) << c.name;
        // Both files are written at shutdown whichever one the name came from, and both must carry
        // the UTF-8 form.
        EXPECT_NE(pc.read(kData + "settings.json").find(kCafe), std::string::npos) << c.name;
        EXPECT_NE(pc.read(kData + "rgw.store").find("white " + kCafe + "\n"), std::string::npos) << c.name;
    }
}

TEST(AnsiText, GameAndProfileRecordsOfOlderFilesAreConverted) {
    test::TestPc pc;
    pc.file(kData + "installed.txt", "usr_1\tCaf\xE9 Racer\t\tD:\\Jeux\\Caf\xE9\tcafe.exe\n");
    // The final e is written as \x65 because a plain e is a hex digit and would be read as part of
    // the \xE9 escape.
    pc.file(kData + "audio_profiles.txt", "p1\tSoir\xE9\x65\tval\tfootsteps\t1\t0\t0\t2\n");
    App& app = pc.app();
    startAndShutDown(app);
    // Stops the test on a wrong count, so the index below cannot run past the end.
    ASSERT_EQ(app.games.library.size(), 1u);
    EXPECT_EQ(app.games.library[0].name, "Caf\xC3\xA9 Racer");
    EXPECT_EQ(app.games.library[0].path, "D:\\Jeux\\Caf\xC3\xA9");
    ASSERT_EQ(app.audio.profiles.size(), 1u);
    EXPECT_EQ(app.audio.profiles[0].name, "Soir\xC3\xA9\x65");
}

TEST(AnsiText, TheSimulatedCodePageIsWindows1252) {
    test::TestPc pc;
    auto& sys = pc.sim().system;
    EXPECT_EQ(sys.ansiToUtf8("caf\xE9"), "caf\xC3\xA9");
    EXPECT_EQ(sys.ansiToUtf8("\x80 5"), "\xE2\x82\xAC 5");               // the euro sign
    EXPECT_EQ(sys.ansiToUtf8("a\x81z"), "a\xEF\xBF\xBDz");               // a byte 1252 leaves undefined
    // Byte FF is ÿ, which takes two bytes in UTF-8, so 3000 become 6000.
    EXPECT_EQ(sys.ansiToUtf8(std::string(3000, '\xFF')).size(), 6000u);  // longer than one buffer
}

TEST(AnsiText, SettingsJsonIsValidWhateverTheRecordHolds) {
    Settings s;
    // Two entries are not valid UTF-8: E9 followed by a dot, and C3 alone without its second byte.
    s.whitelist = {kAnsiCafe, "ok.exe", std::string("\xC3", 1)};
    std::string text;
    ASSERT_NO_THROW(text = settingsToJson(s));
    Settings back;
    ASSERT_TRUE(applySettingsJson(back, text));
    // No code page converter takes part here, so E9 becomes the replacement character U+FFFD (EF
    // BF BD) and not é. The entries keep their number and order.
    EXPECT_EQ(back.whitelist, (std::vector<std::string>{"caf\xEF\xBF\xBD.exe", "ok.exe", "\xEF\xBF\xBD"}));
}

TEST(AnsiText, TextThatIsUtf8AlreadyStaysAsItIs) {
    // Marks its input with angle brackets instead of converting it, so the result shows whether
    // fileText called it. The byte E9 passes through unchanged.
    const AnsiToUtf8 latin = [](std::string_view t) { return "<" + std::string(t) + ">"; };
    EXPECT_EQ(fileText(kCafe, latin), kCafe);
    EXPECT_EQ(fileText(kAnsiCafe, latin), "<caf\xEF\xBF\xBD.exe>");  // what the converter gives is made valid
}

}  // namespace
}  // namespace rgw
