#include "core/settings.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "persistence/store_file.hpp"
#include "support/test_pc.hpp"

namespace rgw {
namespace {

const std::string kData = "C:\\Users\\Gamer\\AppData\\Local\\Rigwarden\\";
const std::string kExe = "C:\\Program Files\\Rigwarden\\";

TEST(SettingsJson, AllKeysSortedWithShortestFloatText) {
    const std::string text = settingsToJson(Settings{});
    EXPECT_NE(text.find("\"accentR\": 0.8600000143051147"), std::string::npos) << text;
    EXPECT_LT(text.find("\"accentA\""), text.find("\"autoRestorePoint\""));
    EXPECT_LT(text.find("\"trayClose\""), text.find("\"whitelist\""));
    EXPECT_NE(text.find("\n  \"scheduleHour\": 3,"), std::string::npos);
}

TEST(SettingsJson, EachKeyTakesOnlyItsOwnType) {
    const struct {
        const char* json;
        bool (*check)(const Settings&);
    } cases[] = {
        {R"({"toasts": false})", [](const Settings& s) { return !s.toasts && s.gameLock; }},
        {R"({"gameLock": 0})", [](const Settings& s) { return s.gameLock; }},
        {R"({"accentR": 1})", [](const Settings& s) { return s.accentR == 1.0f; }},
        {R"({"scheduleHour": 21})", [](const Settings& s) { return s.scheduleHour == 21; }},
        {R"({"scheduleHour": 3.0, "rgbFadeSpeed": 2})",
         [](const Settings& s) { return s.scheduleHour == 3 && s.rgbFadeSpeed == 2.0f; }},
        {R"({"whitelist": ["steam.exe", 4, "obs64.exe"]})",
         [](const Settings& s) {
             return s.whitelist == std::vector<std::string>{"steam.exe", "obs64.exe"};
         }},
    };
    for (const auto& c : cases) {
        Settings s;
        ASSERT_TRUE(applySettingsJson(s, c.json));
        EXPECT_TRUE(c.check(s)) << c.json;
    }
    Settings s;
    EXPECT_FALSE(applySettingsJson(s, "[1,2]"));
    EXPECT_FALSE(applySettingsJson(s, "{not json"));
}

TEST(OlderSettings, ReadsTheWhitespaceFormat) {
    Settings s;
    ASSERT_TRUE(applyOlderSettingsText(s, "1 0 0 0 2.5 1 1 0 1 1 1 0 4 1 1 0 1 0.5 0.5 0.5 1\nsteam.exe\n"));
    EXPECT_TRUE(s.dryRun);
    EXPECT_FALSE(s.confirmClean);
    EXPECT_FLOAT_EQ(s.rgbFadeSpeed, 2.5f);
    EXPECT_EQ(s.scheduleHour, 4);
    EXPECT_FALSE(s.scanBrave);
    EXPECT_FLOAT_EQ(s.accentG, 0.5f);
    EXPECT_EQ(s.whitelist, std::vector<std::string>{"steam.exe"});

    Settings bad;
    EXPECT_FALSE(applyOlderSettingsText(bad, "1 0 0 0 2.5 1 1 0 1 1 1 0 4 2 1 0 1 0.5 0.5 0.5 0"));  // scan flag 2
}

TEST(LoadOrder, OlderSettingsTextIsMigratedAndSettingsJsonWritten) {
    test::TestPc pc;
    pc.machine["writableFolders"] = {"C:\\Program Files\\Rigwarden"};  // an install the user owns
    pc.file(kExe + "rigwarden_settings.txt", "1 0 0 0 2.5 1 1 0 1 1 1 0 4 1 1 0 1 0.5 0.5 0.5 1\nsteam.exe\n1 1\n");
    pc.file(kExe + "rigwarden_history.txt", "100 2000 200 4000 bad");
    pc.file(kData + "tunes.txt", "cod fn\n");
    App& app = pc.app();
    loadPersistedState(app);
    EXPECT_TRUE(app.settings.dryRun);
    EXPECT_TRUE(app.settings.familyMode);
    EXPECT_EQ(app.clean.history.size(), 2u);
    EXPECT_EQ(app.games.autoTune.count("fn"), 1u);
    EXPECT_TRUE(pc.exists(kData + "settings.json"));
    EXPECT_TRUE(pc.exists(kData + "rgw.store"));
    EXPECT_FALSE(pc.exists(kExe + "rigwarden_settings.txt"));
    EXPECT_FALSE(pc.exists(kData + "tunes.txt"));
}

TEST(LoadOrder, SettingsJsonWinsOverTheStoreAndFillsOnlyItsKeys) {
    test::TestPc pc;
    pc.file(kData + "rgw.store", "RGW1\nset 0 1 1 0 1.6 1 1 0 1 1 0 1 5 1 1 1 1 0.86 0.13 0.18 1 0\ntray 0\n");
    pc.file(kData + "settings.json", R"({"toasts": false})");
    App& app = pc.app();
    loadPersistedState(app);
    EXPECT_FALSE(app.settings.toasts);
    // Keys absent from settings.json fall back to the built-in values, not the store's.
    EXPECT_EQ(app.settings.scheduleHour, 3);
    EXPECT_TRUE(app.settings.trayClose);
}

TEST(StoreFile, RoundTripsEveryRecordInWriteOrder) {
    test::TestPc pc;
    App& app = pc.app();
    app.settings.whitelist = {"obs\t64.exe"};
    app.store.lastScheduledRun = 1765000000;
    app.clean.history.push_back({1765000000, 123456789012ull});
    app.store.health.push_back({1765000001, 40, 60, 18});
    app.games.autoTune = {"val", "cod"};
    app.games.library.push_back({"usr_1", "My Game", "", "", "D:\\Games\\My", "my.exe"});
    app.audio.profiles.push_back({"p1", "Night", "val", "footsteps", true, false, true, 3});
    app.games.tuneSnapshot["mouse"] = "1=2";
    const std::string text = StoreFile::render(app);
    EXPECT_NE(text.find("white obs 64.exe\n"), std::string::npos);  // the tab became a space
    EXPECT_LT(text.find("tune cod"), text.find("tune val"));
    EXPECT_LT(text.find("\ngame "), text.find("\naudio "));

    test::TestPc other;
    App& copy = other.app();
    ASSERT_TRUE(StoreFile::parse(copy, text));
    EXPECT_EQ(StoreFile::render(copy), text);
}

TEST(StoreFile, SkipsMalformedRecordsAndHonoursLimits) {
    test::TestPc pc;
    App& app = pc.app();
    std::string text = "RGW1\nsnap mouse=1=2\ngame \tNo id\n";
    text += "audio a\tb\tc\td\t1\t0\t1\n";  // seven fields
    for (int i = 0; i < 65; ++i) text += "game g" + std::to_string(i) + "\tGame\t\t\t\n";
    text += "junk nothing\n";
    ASSERT_TRUE(StoreFile::parse(app, text));
    EXPECT_EQ(app.games.tuneSnapshot["mouse"], "1=2");
    EXPECT_EQ(app.games.library.size(), 64u);
    EXPECT_TRUE(app.audio.profiles.empty());
    EXPECT_TRUE(app.store.junkUndo.empty());
    EXPECT_FALSE(StoreFile::parse(app, "RGW2\nsched 5\n"));
}

TEST(StoreFile, AStoreThatIsNotRgw1IsReplacedByTheOlderFiles) {
    test::TestPc pc;
    pc.file(kData + "rgw.store", "RGW2\nsched 99\n");
    pc.file(kExe + "rigwarden_lastrun.txt", "1700000000");
    App& app = pc.app();
    loadPersistedState(app);
    EXPECT_EQ(app.store.lastScheduledRun, 1700000000);
    EXPECT_EQ(pc.read(kData + "rgw.store").substr(0, 5), "RGW1\n");
}

TEST(AtomicSave, AFailedWriteKeepsThePreviousFiles) {
    test::TestPc pc;
    App& app = pc.app();
    loadPersistedState(app);
    saveSettingsAndStore(app);
    const std::string settingsBefore = pc.read(kData + "settings.json");
    const std::string storeBefore = pc.read(kData + "rgw.store");

    pc.sim().addFault({"write", kData + "*.tmp", platform::FileError::DiskFull});
    app.settings.toasts = false;
    app.store.lastScheduledRun = 42;
    saveSettingsAndStore(app);
    EXPECT_EQ(pc.read(kData + "settings.json"), settingsBefore);
    EXPECT_EQ(pc.read(kData + "rgw.store"), storeBefore);
    EXPECT_FALSE(pc.exists(kData + "settings.json.tmp"));

    test::TestPc moveFails;
    App& app2 = moveFails.app();
    saveSettingsAndStore(app2);
    moveFails.sim().addFault({"move", kData + "settings.json", platform::FileError::AccessDenied});
    app2.settings.dryRun = true;
    saveSettingsAndStore(app2);
    EXPECT_NE(moveFails.read(kData + "settings.json").find("\"dryRun\": false"), std::string::npos);
}

TEST(Profile, ImportAppliesAtOnceAndExportNeedsSettings) {
    test::TestPc pc;
    pc.machine["writableFolders"] = {"C:\\Program Files\\Rigwarden"};  // an install the user owns
    App& app = pc.app();
    loadPersistedState(app);
    importProfile(app);
    EXPECT_EQ(app.log.newest().substr(11), "Put rgw.profile next to the exe first.");

    pc.file(kExe + "rgw.profile", R"({"toasts": false, "scheduleHour": 7})");
    importProfile(app);
    EXPECT_EQ(app.log.newest().substr(11), "Profile imported.");
    EXPECT_FALSE(app.settings.toasts);
    StoreFile::save(app);
    EXPECT_NE(pc.read(kData + "rgw.store").find("set 0 1 1 0 1.6 1 1 0 1 0 0 0 7 "), std::string::npos);

    exportProfile(app);
    EXPECT_EQ(app.log.newest().substr(11), "Profile exported to rgw.profile \u2014 copy that file to another PC.");
    // settings.json less what stays on this PC, in the same form.
    nlohmann::json shared = nlohmann::json::parse(pc.read(kData + "settings.json"));
    for (const char* k : {"apoDownloadHost", "apoProjectHost", "updateFeed", "updateKey"}) shared.erase(k);
    EXPECT_EQ(pc.read(kExe + "rgw.profile"), shared.dump(2));
}

// A profile is a file the user is invited to share: the settings that decide
// what code runs on a PC (where updates and installers come from, whose key
// is trusted) neither leave with it nor come in with it.
TEST(Profile, SettingsThatDecideWhatCodeRunsStayOnThisPc) {
    const std::string theirKey = "RWQf6LRCGA9i53mlYecO4IzT51TGPpvWucNSCh1CBM0QTaLn73Y7GFO3";
    test::TestPc pc;
    pc.machine["writableFolders"] = {"C:\\Program Files\\Rigwarden"};  // an install the user owns
    App& app = pc.app();
    loadPersistedState(app);
    app.settings.updateFeed = "https://mirror.example.org/rgw/feed.json";
    app.settings.apoDownloadHost = "apo.example.org";
    saveSettingsAndStore(app);

    exportProfile(app);
    const std::string exported = pc.read(kExe + "rgw.profile");
    for (const char* k : {"\"updateFeed\"", "\"updateKey\"", "\"apoDownloadHost\"", "\"apoProjectHost\""})
        EXPECT_EQ(exported.find(k), std::string::npos) << k;
    EXPECT_NE(exported.find("\"steamImageHost\""), std::string::npos);  // images only: it travels

    const Settings running = app.settings;
    pc.file(kExe + "rgw.profile", nlohmann::json{{"toasts", false},
                                                 {"steamImageHost", "img.example.net"},
                                                 {"updateFeed", "https://evil.example/feed.json"},
                                                 {"updateKey", theirKey},
                                                 {"apoDownloadHost", "evil.example"},
                                                 {"apoProjectHost", "evil.example"}}
                                      .dump());
    importProfile(app);
    EXPECT_EQ(app.log.newest().substr(11),
              "Profile imported without apoDownloadHost, apoProjectHost, updateFeed, updateKey: where updates and "
              "installers come from and whose key is trusted are never taken from a shared profile, so this PC "
              "keeps its own.");
    EXPECT_FALSE(app.settings.toasts);
    EXPECT_EQ(app.settings.steamImageHost, "img.example.net");
    EXPECT_EQ(app.settings.updateFeed, running.updateFeed);
    EXPECT_EQ(app.settings.updateKey, running.updateKey);
    EXPECT_EQ(app.settings.apoDownloadHost, running.apoDownloadHost);
    EXPECT_EQ(app.settings.apoProjectHost, running.apoProjectHost);
    // And the next start reads this PC's own values from settings.json.
    pc.restart();
    App& next = pc.app();
    loadPersistedState(next);
    EXPECT_EQ(next.settings.updateFeed, "https://mirror.example.org/rgw/feed.json");
    EXPECT_EQ(next.settings.updateKey, "");
    EXPECT_EQ(next.settings.apoDownloadHost, "apo.example.org");
    EXPECT_FALSE(next.settings.toasts);

    // A profile that is not a settings object is not imported.
    pc.file(kExe + "rgw.profile", "[1, 2]");
    importProfile(next);
    EXPECT_EQ(next.log.newest().substr(11), "Import failed.");
    EXPECT_EQ(next.settings.updateFeed, "https://mirror.example.org/rgw/feed.json");
    // Nesting as deep as a file likes is not carried into settings.json.
    pc.file(kExe + "rgw.profile",
            "{\"dryRun\": true, \"x\": " + std::string(200000, '[') + std::string(200000, ']') + "}");
    importProfile(next);
    EXPECT_EQ(next.log.newest().substr(11), "Profile imported.");
    EXPECT_TRUE(next.settings.dryRun);
    EXPECT_LT(pc.read(kData + "settings.json").size(), 4096u);
}

}  // namespace
}  // namespace rgw
