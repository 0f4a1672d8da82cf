/*
 * Checks the game library from the bottom up: first the text and path helpers, then the lookup
 * tables, then scans and hand edits on a simulated PC. A scan test lays files, and sometimes
 * faults, into the fixture's TestPc, runs GameLibrary on the App it hands out, then reads back the
 * ids, single entries and the last raised message. The order of ids is compared too, so a change
 * in the order in which sources are scanned breaks these tests. Files and faults must be in place
 * before the scan that should see them.
 */
#include <gtest/gtest.h>

#include "games/game_tables.hpp"
#include "games_support.hpp"
#include "persistence/store_file.hpp"

namespace rgw::test {
namespace {

using games::pathWithin;
using games::vdfValue;

// A doubled backslash comes out single, an escaped quote loses its backslash, and forward slashes
// in a path become backslashes. A key that is absent, has no value or has an unclosed one gives an
// empty string, so callers cannot tell these cases apart.
TEST(VdfValue, ReadsTheFirstQuotedValueWithSteamEscapes) {
    const struct {
        std::string text, key, want;
    } cases[] = {
        {R"("path"		"D:\\SteamLibrary")", "path", R"(D:\SteamLibrary)"},
        {R"("path" "C:/Games/Steam")", "path", R"(C:\Games\Steam)"},
        {R"("name" "Say \"Hi\"")", "name", R"(Say "Hi")"},
        {R"("name" "a" "name" "b")", "name", "a"},
        {R"("Name" "a")", "name", ""},  // case matters
        {R"("name" "unclosed)", "name", ""},
        {R"("name")", "name", ""},
        {"", "name", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(vdfValue(c.text, c.key), c.want) << c.text;
}

// Case and a trailing backslash on the folder make no difference, and a folder counts as within
// itself. Foobar shares the prefix Foo but is another folder, so a plain prefix test would fail
// here. An empty folder contains nothing; otherwise an entry without a folder would match all
// paths.
TEST(PathWithin, ComparesWholeFolderNames) {
    const struct {
        const char* path;
        const char* folder;
        bool want;
    } cases[] = {
        {R"(C:\Games\Foo\foo.exe)", R"(C:\Games\Foo)", true},
        {R"(c:\games\foo\bin\FOO.exe)", R"(C:\Games\Foo\)", true},
        {R"(C:\Games\Foobar\foo.exe)", R"(C:\Games\Foo)", false},
        {R"(C:\Games\Foo)", R"(C:\Games\Foo)", true},
        {R"(C:\Games\Foo.exe)", "", false},
    };
    for (const auto& c : cases) EXPECT_EQ(pathWithin(c.path, c.folder), c.want) << c.path << " in " << c.folder;
}

// Either argument can be enough for an id: "Some Game" says nothing, yet r5apex.exe gives "apex".
// An unknown id does not rule out a cover, as Minecraft Dungeons shows with an empty id but a
// cover number of its own.
TEST(GameTables, IdsComeFromTheNameAndTheExecutablesFileName) {
    EXPECT_EQ(games::knownGameId("Call of Duty HQ", "cod.exe"), "cod");
    EXPECT_EQ(games::knownGameId("Some Game", "r5apex.exe"), "apex");
    EXPECT_EQ(games::knownGameId("Minecraft Dungeons", ""), "");
    EXPECT_EQ(games::steamCoverUrl("img.example", "Minecraft Dungeons"),
              "https://img.example/steam/apps/1672970/header.jpg");
    // The subtitle does not prevent a match: the longer title gets the cover of app 1962663, the
    // number the fixture below uses for plain Call of Duty.
    EXPECT_EQ(games::steamCoverUrl("img.example", "Call of Duty: Black Ops"),
              "https://img.example/steam/apps/1962663/header.jpg");
    // Cover words stand whole in the title, never inside another word.
    EXPECT_EQ(games::steamCoverUrl("img.example", "Trust No One"), "");
    // The counterpart of the line above: the same four letters match once they form a whole word.
    EXPECT_EQ(games::steamCoverUrl("img.example", "Rust"), "https://img.example/steam/apps/252490/header.jpg");
    EXPECT_EQ(games::localCover("Minecraftia Tycoon"), "");
    EXPECT_TRUE(games::isNonGameFolder("Steamworks Common Redistributables"));
    EXPECT_TRUE(games::isAuxiliaryExe("UnityCrashHandler64.exe"));
}

// GoogleTest builds a new fixture object for each test, so files, faults and settings placed in pc
// do not carry over to the next one.
class Library : public ::testing::Test {
protected:
    // The path in libraryfolders.vdf stops at the Steam folder, while these constants include the
    // steamapps folder below it, where the scan looks for the games.
    static constexpr const char* kSteam = R"(C:\Program Files (x86)\Steam\steamapps)";
    static constexpr const char* kLib2 = R"(D:\Apex Games\steamapps)";
    // Four games should come out of this layout: cod, st570, st892970 and ep_sugar. The rest are
    // decoys: a library listed twice, two Steam entries that are not games, and two folders under
    // Epic Games without a manifest. Several tests below rely on exactly these four, so an extra
    // game here changes their expected lists.
    void steamWithTwoLibraries() {
        pc.machine["drives"] = {{"C", {{"totalBytes", 1000000000}, {"freeBytes", 500000000}}},
                                {"D", {{"totalBytes", 1000000000}, {"freeBytes", 500000000}}}};
        // The second library is listed twice, with Steam's escaped backslashes.
        pc.file(std::string(kSteam) + "\\libraryfolders.vdf",
                "\"libraryfolders\"\n{\n\"0\"\n{\n\"path\"\t\t\"C:\\\\Program Files (x86)\\\\Steam\"\n}\n"
                "\"1\"\n{\n\"path\"\t\t\"D:\\\\Apex Games\"\n}\n\"2\"\n{\n\"path\"\t\t\"D:\\\\Apex Games\"\n}\n}\n");
        // This one is a known game and so gets the id "cod"; games without a known id get "st"
        // plus their app number, as in st892970.
        steamGame(pc, kSteam, "1962663", "Call of Duty", "Call of Duty", "cod.exe");
        steamGame(pc, kSteam, "228980", "Steamworks Common Redistributables", "Steamworks Shared", "x.exe");
        steamGame(pc, kSteam, "1493710", "Proton Experimental", "Proton - Experimental", "proton.exe");
        steamGame(pc, kLib2, "892970", "Valheim", "Valheim", "valheim.exe");
        // Its executable sits two levels down.
        steamGame(pc, kLib2, "570", "Dota 2", "dota 2 beta", "");
        pc.file(std::string(kLib2) + "\\common\\dota 2 beta\\game\\bin\\dota2.exe", "exe");
        // A folder Epic's launcher has no record of is not an Epic game.
        pc.file(R"(C:\Program Files\Epic Games\Call of Duty\cod.exe)", "exe");
        // The id ep_sugar comes from "Sugar" in lower case, not from the display name Rocket
        // League.
        pc.file(R"(C:\ProgramData\Epic\EpicGamesLauncher\Data\Manifests\8B1C.item)",
                R"({"FormatVersion": 0, "bIsIncompleteInstall": false, "LaunchExecutable": "RocketLeague.exe",)"
                R"( "AppCategories": ["public", "games", "applications"], "DisplayName": "Rocket League",)"
                R"( "InstallLocation": "C:\\Program Files\\Epic Games\\Rocket League", "AppName": "Sugar",)"
                R"( "MainGameAppName": "Sugar"})");
        pc.file(R"(C:\Program Files\Epic Games\Rocket League\RocketLeague.exe)", "exe");
        pc.file(R"(C:\Program Files\Epic Games\Epic Games Launcher\launcher.exe)", "exe");
    }
    // VALORANT as Riot's client records it.
    void riotValorant() {
        // The install path is written with forward slashes, while the scan is expected to report
        // the executable with backslashes.
        pc.file(R"(C:\ProgramData\Riot Games\Metadata\valorant.live\valorant.live.product_settings.yaml)",
                "product_install_full_path: \"C:/Riot Games/VALORANT/live\"\nshortcut_name: \"VALORANT.lnk\"\n");
        pc.file(R"(C:\Riot Games\VALORANT\live\VALORANT-Win64-Shipping.exe)", "x");
    }
    TestPc pc;
};

TEST_F(Library, SteamLibrariesListedTwiceAndHelperManifestsGiveEachGameOnce) {
    steamWithTwoLibraries();
    App& app = pc.app();
    GameLibrary::scan(app);
    // Steam's libraries come first, in their listed order, then Epic. Dota 2 stands before Valheim
    // although its files are laid down later, so the order is not that of creation.
    EXPECT_EQ(ids(app), (std::vector<std::string>{"cod", "st570", "st892970", "ep_sugar"}));
    const auto cod = GameLibrary::find(app, "cod");
    EXPECT_EQ(cod.cover, "https://shared.cloudflare.steamstatic.com/steam/apps/1962663/header.jpg");
    EXPECT_EQ(cod.exe, std::string(kSteam) + R"(\common\Call of Duty\cod.exe)");
    EXPECT_EQ(GameLibrary::find(app, "st570").exe, std::string(kLib2) + R"(\common\dota 2 beta\game\bin\dota2.exe)");
    // A library folder named "Apex Games" does not make its games Apex.
    EXPECT_EQ(GameLibrary::find(app, "st892970").name, "Valheim");
    EXPECT_EQ(GameLibrary::find(app, "st892970").path, R"(D:\Apex Games\steamapps\common\Valheim)");
    EXPECT_EQ(raised(pc).back(), (Raised{"Done", "Found 4 games. Saved to Games and Audio."}));
}

TEST_F(Library, TheSteamImageHostIsASetting) {
    steamWithTwoLibraries();
    App& app = pc.app();
    // Set before the scan because the cover address is put together during it; the test above
    // shows the host used by default.
    app.settings.steamImageHost = "images.example.net";
    GameLibrary::scan(app);
    EXPECT_EQ(GameLibrary::find(app, "st892970").cover, "https://images.example.net/steam/apps/892970/header.jpg");
}

// Launcher folders that do not exist are no error: the scan still ends with "Done" and a count of
// 0.
TEST_F(Library, AnEmptyMachineFindsNoGames) {
    App& app = pc.app();
    GameLibrary::scan(app);
    EXPECT_TRUE(ids(app).empty());
    EXPECT_EQ(raised(pc).back(), (Raised{"Done", "Found 0 games. Saved to Games and Audio."}));
}

TEST_F(Library, OtherLaunchersAndHandAddedGamesComeBackAfterAScan) {
    pc.file(R"(C:\XboxGames\Forza Horizon 5\Content\ForzaHorizon5.exe)", "exe!");
    // GameSave sits beside the Xbox games and holds an executable, yet must not be listed as a
    // game.
    pc.file(R"(C:\XboxGames\GameSave\x.exe)", "exe");
    riotValorant();
    pc.file(R"(C:\Users\Gamer\curseforge\minecraft\Install\runtime\bin\javaw.exe)", "x");
    App& app = pc.app();
    GameLibrary::addCustom(app, "My Mod Pack", "", "");
    GameLibrary::scan(app);
    // The hand-added game was there before the scan but comes after the scanned ones. Ids made
    // from names drop spaces and capitals, so "Forza Horizon 5" becomes xb_forzahorizon5.
    EXPECT_EQ(ids(app), (std::vector<std::string>{"xb_forzahorizon5", "val", "mc", "usr_mymodpack"}));
    EXPECT_EQ(GameLibrary::find(app, "mc").exe, R"(C:\Users\Gamer\curseforge\minecraft\Install\runtime\bin\javaw.exe)");
    EXPECT_EQ(GameLibrary::find(app, "val").exe, R"(C:\Riot Games\VALORANT\live\VALORANT-Win64-Shipping.exe)");
    // With no folder given, the path is "custom:" plus the name.
    EXPECT_EQ(GameLibrary::find(app, "usr_mymodpack").path, "custom:My Mod Pack");
}

TEST_F(Library, AScanThatStopsKeepsTheListAndTheStore) {
    App& app = pc.app();
    GameLibrary::addCustom(app, "Old Favourite", "", "");
    // Taken after the add and before the scan, so the comparison at the end shows whether the
    // stopped scan wrote anything.
    const std::string store = pc.read(R"(C:\Users\Gamer\AppData\Local\Rigwarden\rgw.store)");
    // Epic's manifest folder exists but its status cannot be read.
    pc.file(R"(C:\ProgramData\Epic\EpicGamesLauncher\Data\Manifests\x.item)", "{}");
    // A failed "stat" on this folder stops the whole scan, while a failed "list" on the same
    // folder, in the next test, costs just the Epic games.
    pc.sim().addFault(
        {"stat", R"(C:\ProgramData\Epic\EpicGamesLauncher\Data\Manifests)", platform::FileError::AccessDenied});
    GameLibrary::scan(app);
    EXPECT_EQ(raised(pc).back(), (Raised{"Issue", "Game scan hit a bad folder and stopped. Try again."}));
    EXPECT_EQ(ids(app), (std::vector<std::string>{"usr_oldfavourite"}));
    EXPECT_EQ(pc.read(R"(C:\Users\Gamer\AppData\Local\Rigwarden\rgw.store)"), store);
}

TEST_F(Library, AnErrorInsideOneSourceEndsThatSourceOnly) {
    steamWithTwoLibraries();
    pc.file(R"(C:\XboxGames\Forza Horizon 5\Content\ForzaHorizon5.exe)", "exe!");
    riotValorant();
    const struct {
        const char* op;
        const char* path;
        std::vector<std::string> want;
    } cases[] = {
        // A game folder whose status cannot be read ends its library; the games before it stay.
        {"stat", R"(D:\Apex Games\steamapps\common\Valheim)", {"cod", "st570", "ep_sugar", "xb_forzahorizon5", "val"}},
        {"list", R"(D:\Apex Games\steamapps)", {"cod", "ep_sugar", "xb_forzahorizon5", "val"}},
        {"stat", R"(D:\Apex Games\steamapps)", {"cod", "ep_sugar", "xb_forzahorizon5", "val"}},
        {"list",
         R"(C:\ProgramData\Epic\EpicGamesLauncher\Data\Manifests)",
         {"cod", "st570", "st892970", "xb_forzahorizon5", "val"}},
        {"stat", R"(C:\XboxGames\Forza Horizon 5\Content)", {"cod", "st570", "st892970", "ep_sugar", "val"}},
        {"list", R"(C:\XboxGames)", {"cod", "st570", "st892970", "ep_sugar", "val"}},
    };
    // One App serves all cases, so a game lost to one fault must come back in the next scan, once
    // that fault is cleared.
    App& app = pc.app();
    for (const auto& c : cases) {
        pc.sim().clearFaults();
        pc.sim().addFault({c.op, c.path, platform::FileError::AccessDenied});
        GameLibrary::scan(app);
        EXPECT_EQ(ids(app), c.want) << c.op << " " << c.path;
        // A source cut short is not reported: the message stays "Done", and its count covers the
        // games that were found.
        EXPECT_EQ(raised(pc).back(),
                  (Raised{"Done", "Found " + std::to_string(c.want.size()) + " games. Saved to Games and Audio."}))
            << c.op << " " << c.path;
    }
}

// An id is "usr_" plus the name's ASCII letters and digits in lower case, cut to 18 characters:
// thirty letters a leave eighteen. Accented letters are dropped byte by byte, so the third name
// keeps just its t.
TEST_F(Library, HandAddedNamesAreTrimmedAndGiveBoundedIds) {
    App& app = pc.app();
    const struct {
        std::string name, id;
    } cases[] = {
        {"  \t Blaster Arena \n", "usr_blasterarena"},
        {std::string(30, 'a'), "usr_" + std::string(18, 'a')},
        {"\xC3\x89t\xC3\xA9!? \xC3\xA0", "usr_t"},
        // No ASCII letter or digit: a short hash of the name.
        {"!!?? \xC3\x89\xC3\xA9", "usr_0924b5"},
    };
    for (const auto& c : cases) {
        GameLibrary::addCustom(app, c.name, "", "");
        // A failed lookup gives an entry with an empty id, so comparing the id also proves that
        // the game was added.
        EXPECT_EQ(GameLibrary::find(app, c.id).id, c.id) << c.name;
    }
    // Trimming comes before the length check: five characters shrink to "x", and a single
    // character is refused as a name.
    GameLibrary::addCustom(app, "  x  ", "", "");
    EXPECT_EQ(raised(pc).back(), (Raised{"Issue", "Enter a game name."}));
}

// The crash handler is the biggest file at 9000 bytes but is passed over as a helper, so
// Blaster.exe with 5000 wins over small.exe with 1.
TEST_F(Library, AHandAddedGameTakesTheLargestExecutableOfItsFolder) {
    pc.file(R"(D:\Games\Blaster\Blaster.exe)", std::string(5000, 'x'));
    pc.file(R"(D:\Games\Blaster\UnityCrashHandler64.exe)", std::string(9000, 'x'));
    pc.file(R"(D:\Games\Blaster\small.exe)", "x");
    App& app = pc.app();
    GameLibrary::addCustom(app, "Blaster", R"(D:\Games\Blaster)", "");
    EXPECT_EQ(GameLibrary::find(app, "usr_blaster").exe, R"(D:\Games\Blaster\Blaster.exe)");
    EXPECT_EQ(raised(pc).back(), (Raised{"Done", "Added Blaster \u2014 shows in Games and Audio."}));
}

TEST_F(Library, AddingSaysWhyAGameWasNotAdded) {
    App& app = pc.app();
    GameLibrary::addCustom(app, "Blaster", "", "");
    GameLibrary::addCustom(app, "Blaster", "", "");
    EXPECT_EQ(raised(pc).back(), (Raised{"Notice", "Blaster is already in your games."}));
    // Blaster holds one place, so 63 more fill the list of 64. Each entry needs its own folder,
    // since one refused as a duplicate would not raise the size this loop waits for.
    for (int i = 1; ids(app).size() < GamesState::kMaxGames; ++i)
        GameLibrary::add(app, {"st" + std::to_string(i), "Game", "", "", "C:\\G\\" + std::to_string(i), ""});
    GameLibrary::addCustom(app, "One More", "", "");
    EXPECT_EQ(raised(pc).back(), (Raised{"Notice", "Your games list is full (64). Remove one first."}));
    EXPECT_EQ(ids(app).size(), 64u);
}

TEST_F(Library, OnlyHandAddedGamesCanBeRemoved) {
    App& app = pc.app();
    GameLibrary::add(app, {"cod", "Call of Duty", "", "", R"(C:\CoD)", ""});
    GameLibrary::addCustom(app, "Blaster", "", "");
    GameLibrary::removeCustom(app, "cod");
    EXPECT_EQ(raised(pc).back(), (Raised{"Notice", "Only games you added can be removed."}));
    // This id has the hand-added prefix but no entry, so it gets past the first refusal and meets
    // the second one.
    GameLibrary::removeCustom(app, "usr_nothing");
    EXPECT_EQ(raised(pc).back(), (Raised{"Notice", "Game not found."}));
    GameLibrary::removeCustom(app, "usr_blaster");
    EXPECT_EQ(raised(pc).back(), (Raised{"Done", "Removed custom game."}));
    EXPECT_EQ(ids(app), (std::vector<std::string>{"cod"}));
}

TEST_F(Library, AFullListKeepsTheHandAddedGames) {
    // These executables lie directly in the game folder, without the Content folder used above.
    // With Blaster there are 65 candidates for 64 places, so one scanned game has to give way.
    for (int i = 0; i < 64; ++i) pc.file(R"(C:\XboxGames\Game)" + std::to_string(i) + R"(\g.exe)", "exe");
    App& app = pc.app();
    GameLibrary::addCustom(app, "Blaster", "", "");
    // Added by hand from a folder the scan finds too: the scanned entry stands for it.
    GameLibrary::addCustom(app, "Mine", R"(C:\XboxGames\Game0)", "");
    GameLibrary::scan(app);
    const auto list = ids(app);
    // An assertion that ends the test, because front() and back() below must not run on an empty
    // list.
    ASSERT_EQ(list.size(), 64u);
    // The scanned games beyond the limit are the ones left out.
    EXPECT_EQ(list.back(), "usr_blaster");
    EXPECT_EQ(list.front(), "xb_game0");
    EXPECT_EQ(GameLibrary::find(app, "usr_mine").id, "");
    EXPECT_EQ(raised(pc).back(), (Raised{"Done", "Found 64 games. Saved to Games and Audio."}));
    // The store holds it too, so the next run still has it.
    pc.restart();
    App& again = pc.app();
    loadPersistedState(again);
    EXPECT_EQ(GameLibrary::find(again, "usr_blaster").name, "Blaster");
}

TEST_F(Library, TheOlderGameListIsTakenWithTheDuplicateTest) {
    pc.file(R"(C:\Users\Gamer\AppData\Local\Rigwarden\installed.txt)",
            "cod\tCall of Duty\t\tC:\\CoD\tC:\\CoD\\cod.exe\r\n"
            "cod2\tCoD again\t\tc:\\cod\\\t\r\n"
            "usr_x\tNo Folder\t\t\t\r\n");
    App& app = pc.app();
    loadPersistedState(app);
    EXPECT_EQ(ids(app), (std::vector<std::string>{"cod", "usr_x"}));
}

}  // namespace
}  // namespace rgw::test
