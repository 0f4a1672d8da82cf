// Game libraries read where the launchers record them, and the ids and
// executables the scan gives each game.
#include <gtest/gtest.h>

#include <set>

#include "common/text.hpp"
#include "games/game_tables.hpp"
#include "games_support.hpp"
#include "webhost/state_snapshot.hpp"

namespace rgw::test {
namespace {

constexpr const char* kSteamC = R"(C:\Program Files (x86)\Steam\steamapps)";
constexpr const char* kSteamD = R"(D:\SteamLibrary\steamapps)";
constexpr const char* kEpicManifests = R"(C:\ProgramData\Epic\EpicGamesLauncher\Data\Manifests)";

// libraryfolders.vdf as Steam wrote it before mid-2021: each library a bare value.
const char* kOlderLibraryFolders =
    "\"LibraryFolders\"\n{\n\t\"TimeNextStatsReport\"\t\t\"1624464221\"\n\t\"ContentStatsID\"\t\t"
    "\"-4505011328617213539\"\n\t\"1\"\t\t\"D:\\\\SteamLibrary\"\n}\n";

// libraryfolders.vdf as Steam writes it now: each library an object with "path" and its apps.
const char* kNewerLibraryFolders =
    "\"libraryfolders\"\n{\n\t\"contentstatsid\"\t\t\"-4505011328617213539\"\n\t\"0\"\n\t{\n"
    "\t\t\"path\"\t\t\"C:\\\\Program Files (x86)\\\\Steam\"\n\t\t\"label\"\t\t\"\"\n\t\t\"contentid\"\t\t"
    "\"4420738548442405428\"\n\t\t\"totalsize\"\t\t\"0\"\n\t\t\"update_clean_bytes_tally\"\t\t\"79799828\"\n"
    "\t\t\"time_last_update_corruption\"\t\t\"0\"\n\t\t\"apps\"\n\t\t{\n\t\t\t\"228980\"\t\t\"2099421\"\n\t\t}\n\t}\n"
    "\t\"1\"\n\t{\n\t\t\"path\"\t\t\"D:\\\\SteamLibrary\"\n\t\t\"label\"\t\t\"\"\n\t\t\"contentid\"\t\t"
    "\"6510853574734040426\"\n\t\t\"totalsize\"\t\t\"1000186310656\"\n\t\t\"apps\"\n\t\t{\n\t\t\t\"311210\"\t\t"
    "\"67438911\"\n\t\t}\n\t}\n}\n";

// An Epic Games Launcher .item manifest with the fields the launcher writes.
std::string epicItem(const std::string& displayName, const std::string& appName, const std::string& install,
                     const std::string& launch, const std::string& categories = R"("public", "games", "applications")",
                     const std::string& mainGame = "") {
    auto esc = [](std::string s) {
        std::string o;
        for (char c : s) o += c == '\\' ? std::string("\\\\") : std::string(1, c);
        return o;
    };
    return "{\n\t\"FormatVersion\": 0,\n\t\"bIsIncompleteInstall\": false,\n\t\"LaunchCommand\": \"\",\n"
           "\t\"LaunchExecutable\": \"" +
           launch +
           "\",\n\t\"ManifestLocation\": \"C:\\\\ProgramData/Epic/EpicGamesLauncher/Data/Manifests\",\n"
           "\t\"bIsApplication\": true,\n\t\"bIsExecutable\": true,\n\t\"bIsManaged\": false,\n"
           "\t\"bNeedsValidation\": false,\n\t\"bRequiresAuth\": true,\n\t\"bCanRunOffline\": false,\n"
           "\t\"AppCategories\": [" +
           categories + "],\n\t\"DisplayName\": \"" + displayName +
           "\",\n\t\"InstallationGuid\": \"5C7AB3D64E2A7A5B8F2C16A1A9B2F0C1\",\n\t\"InstallLocation\": \"" +
           esc(install) + "\",\n\t\"StagingLocation\": \"" + esc(install) +
           "/.egstore/bps\",\n\t\"TechnicalType\": \"games,applications\",\n\t\"InstallSize\": 29148221440,\n"
           "\t\"CatalogNamespace\": \"9773aa1aa54f4f7b80e44bef04986cea\",\n\t\"AppName\": \"" +
           appName + "\",\n\t\"AppVersionString\": \"++Prime+release-2.43-CL-0\",\n\t\"MainGameAppName\": \"" +
           (mainGame.empty() ? appName : mainGame) + "\"\n}\n";
}

// A drive's .GamingRoot: "RGBX", the number of folders, each folder in UTF-16LE ending with a zero.
std::string gamingRoot(const std::string& folder) {
    std::string out = std::string("RGBX\x01\x00\x00\x00", 8);
    for (char c : folder) out += c, out += '\0';
    return out + std::string(2, '\0');
}

std::string exe(size_t size = 4000) {
    return std::string(size, 'x');
}

class Sources : public ::testing::Test {
protected:
    void twoDrives() {
        pc.machine["drives"] = {{"C", {{"totalBytes", 1000000000}, {"freeBytes", 500000000}}},
                                {"D", {{"totalBytes", 1000000000}, {"freeBytes", 500000000}}}};
    }
    void steamPath(const std::string& p) {
        pc.reg("HKEY_CURRENT_USER", "[HKEY_CURRENT_USER\\Software\\Valve\\Steam]\n\"SteamPath\"=\"" + p + "\"\n");
    }
    GameEntry byName(App& app, const std::string& name) {
        for (const auto& g : GameLibrary::entries(app))
            if (g.name == name) return g;
        return {};
    }
    TestPc pc;
};

// The twelve games of one ordinary library, three of them in a series beside
// another of the same series, on two drives and five launchers.
TEST_F(Sources, EveryInstalledGameIsListedOnceWithItsOwnIdAndExecutable) {
    twoDrives();
    pc.file(std::string(kSteamC) + "\\libraryfolders.vdf", kOlderLibraryFolders);
    pc.file(R"(C:\Program Files (x86)\Steam\config\libraryfolders.vdf)", kNewerLibraryFolders);
    steamGame(pc, kSteamC, "1238810", "Battlefield\xE2\x84\xA2 V", "Battlefield V", "bfv.exe");
    steamGame(pc, kSteamD, "1517290", "Battlefield\xE2\x84\xA2 2042", "Battlefield 2042", "BF2042.exe");
    steamGame(pc, kSteamC, "1938090", "Call of Duty\xC2\xAE", "Call of Duty", "");
    pc.file(std::string(kSteamC) + R"(\common\Call of Duty\_retail_\cod.exe)", exe());
    steamGame(pc, kSteamD, "311210", "Call of Duty\xC2\xAE: Black Ops III", "Call of Duty Black Ops III",
              "BlackOps3.exe");
    steamGame(pc, kSteamC, "12210", "Grand Theft Auto IV: The Complete Edition", "Grand Theft Auto IV", "");
    pc.file(std::string(kSteamC) + R"(\common\Grand Theft Auto IV\GTAIV\GTAIV.exe)", exe());
    steamGame(pc, kSteamD, "359550", "Tom Clancy's Rainbow Six\xC2\xAE Siege", "Tom Clancy's Rainbow Six Siege",
              "RainbowSix.exe");
    pc.file(std::string(kSteamD) + R"(\common\Tom Clancy's Rainbow Six Siege\RainbowSixLauncher.exe)", exe(9000));
    // Epic on D:.
    pc.file(std::string(kEpicManifests) + "\\5C7AB3D64E2A7A5B.item",
            epicItem("Grand Theft Auto V", "9d2d0eb64d5c44529cece33fe2a46482", "D:\\Epic Games\\GTAV", "GTA5.exe"));
    pc.file(R"(D:\Epic Games\GTAV\GTA5.exe)", exe());
    pc.file(R"(D:\Epic Games\GTAV\PlayGTAV.exe)", exe(100));
    // Xbox on D:, found through the drive's .GamingRoot.
    pc.file(R"(D:\.GamingRoot)", gamingRoot("XboxGames"));
    pc.file(R"(D:\XboxGames\Minecraft Dungeons\Content\Dungeons.exe)", exe());
    pc.file(R"(D:\XboxGames\Minecraft Dungeons\Content\appxmanifest.xml)",
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Package><Identity Name=\"Microsoft.Lovika\" "
            "Publisher=\"CN=Microsoft Corporation\" Version=\"1.17.0.0\" ProcessorArchitecture=\"x64\" /></Package>");
    pc.file(R"(D:\XboxGames\Microsoft Flight Simulator\Content\FlightSimulator.exe)", exe());
    pc.file(R"(D:\XboxGames\Microsoft Flight Simulator 2024\Content\FlightSimulator2024.exe)", exe());
    pc.file(R"(D:\XboxGames\GameSave\gamesave.exe)", exe());
    // Vanilla Minecraft and CurseForge's.
    pc.file(R"(C:\Users\Gamer\AppData\Roaming\.minecraft\launcher_profiles.json)", "{}");
    pc.file(
        R"(C:\Users\Gamer\AppData\Roaming\.minecraft\runtime\java-runtime-gamma\windows-x64\java-runtime-gamma\bin\javaw.exe)",
        exe());
    pc.file(
        R"(C:\Users\Gamer\curseforge\minecraft\Install\runtime\java-runtime-gamma\windows-x64\java-runtime-gamma\bin\javaw.exe)",
        exe());
    pc.file(R"(C:\Users\Gamer\curseforge\minecraft\Install\minecraft.exe)", exe(9000));
    App& app = pc.app();
    GameLibrary::scan(app);

    const std::string c = std::string(kSteamC) + "\\common\\", d = std::string(kSteamD) + "\\common\\";
    const std::map<std::string, std::pair<std::string, std::string>> want = {
        {"Battlefield\xE2\x84\xA2 V", {"bf", c + R"(Battlefield V\bfv.exe)"}},
        {"Battlefield\xE2\x84\xA2 2042", {"st1517290", d + R"(Battlefield 2042\BF2042.exe)"}},
        {"Call of Duty\xC2\xAE", {"cod", c + R"(Call of Duty\_retail_\cod.exe)"}},
        {"Call of Duty\xC2\xAE: Black Ops III", {"st311210", d + R"(Call of Duty Black Ops III\BlackOps3.exe)"}},
        {"Grand Theft Auto IV: The Complete Edition", {"st12210", c + R"(Grand Theft Auto IV\GTAIV\GTAIV.exe)"}},
        {"Tom Clancy's Rainbow Six\xC2\xAE Siege", {"r6", d + R"(Tom Clancy's Rainbow Six Siege\RainbowSix.exe)"}},
        {"Grand Theft Auto V", {"gta", R"(D:\Epic Games\GTAV\GTA5.exe)"}},
        {"Minecraft Dungeons", {"xb_microsoftlovika", R"(D:\XboxGames\Minecraft Dungeons\Content\Dungeons.exe)"}},
        {"Microsoft Flight Simulator", {"", R"(D:\XboxGames\Microsoft Flight Simulator\Content\FlightSimulator.exe)"}},
        {"Microsoft Flight Simulator 2024",
         {"", R"(D:\XboxGames\Microsoft Flight Simulator 2024\Content\FlightSimulator2024.exe)"}},
        {"Minecraft",
         {"mc",
          R"(C:\Users\Gamer\AppData\Roaming\.minecraft\runtime\java-runtime-gamma\windows-x64\java-runtime-gamma\bin\javaw.exe)"}},
        {"Minecraft (CurseForge)",
         {"cf_minecraft",
          R"(C:\Users\Gamer\curseforge\minecraft\Install\runtime\java-runtime-gamma\windows-x64\java-runtime-gamma\bin\javaw.exe)"}},
    };
    std::set<std::string> names, idsSeen;
    for (const auto& g : GameLibrary::entries(app)) {
        names.insert(g.name);
        EXPECT_TRUE(idsSeen.insert(g.id).second) << "id repeated: " << g.id;
    }
    for (const auto& [name, idExe] : want) {
        const GameEntry g = byName(app, name);
        EXPECT_EQ(g.name, name);
        if (!idExe.first.empty()) {
            EXPECT_EQ(g.id, idExe.first) << name;
        }
        EXPECT_EQ(g.exe, idExe.second) << name;
        names.erase(name);
    }
    EXPECT_TRUE(names.empty()) << *names.begin();
    EXPECT_TRUE(startsWith(byName(app, "Microsoft Flight Simulator").id, "xb_"));
    EXPECT_EQ(raised(pc).back(), (Raised{"Done", "Found 12 games. Saved to Games and Audio."}));
}

TEST(KnownGameId, ComesFromTheExecutableOrWholeWordsOfTheTitleMeantForIt) {
    const struct {
        const char *title, *exe, *id;
    } cases[] = {
        {"Counter-Strike 2", "", "cs2"},
        {"Counter-Strike", "hl.exe", ""},  // the 1999 game
        {"Counter-Strike: Global Offensive", "csgo.exe", ""},
        {"Besiege", "Besiege.exe", ""},
        {"Warzone 2100", "warzone2100.exe", ""},
        {"Call of Duty\xC2\xAE", "", "cod"},
        {"Call of Duty\xC2\xAE: Warzone\xE2\x84\xA2", "", "cod"},
        {"Call of Duty\xC2\xAE: Black Ops III", "BlackOps3.exe", ""},
        {"Any Title", "cod.exe", "cod"},
        {"Some Game", "r5apex.exe", "apex"},
        {"Apex Games", "", ""},
        {"Apex Legends\xE2\x84\xA2", "", "apex"},
        {"Tom Clancy's Rainbow Six\xC2\xAE Siege", "", "r6"},
        {"Tom Clancy's Rainbow Six\xC2\xAE Vegas", "", ""},
        {"Siege Survival: Gloria Victis", "", ""},
        {"Grand Theft Auto V", "", "gta"},
        {"Grand Theft Auto IV", "GTAIV.exe", ""},
        {"Grand Theft Auto: San Andreas", "", ""},
        {"Minecraft", "", "mc"},
        {"Minecraft Dungeons", "Dungeons.exe", ""},
        {"Minecraft Legends", "", ""},
        {"Fortnite", "", "fn"},
        {"VALORANT", "", "val"},
        {"Battlefield\xE2\x84\xA2 2042", "", "bf"},
        {"Overwatch\xC2\xAE 2", "", "ow"},
        {"THE FINALS", "", "finals"},
        {"The Finals Countdown", "", ""},
        {"Marvel Rivals", "", "rivals"},
        {"Fate/Samurai Remnant", "", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(games::knownGameId(c.title, c.exe), c.id) << c.title << " / " << c.exe;
}

TEST(SteamFiles, BothLibraryFolderFormsNameTheirLibraries) {
    EXPECT_EQ(games::libraryRoots(kOlderLibraryFolders), (std::vector<std::string>{R"(D:\SteamLibrary\steamapps)"}));
    EXPECT_EQ(games::libraryRoots(kNewerLibraryFolders),
              (std::vector<std::string>{R"(C:\Program Files (x86)\Steam\steamapps)", R"(D:\SteamLibrary\steamapps)"}));
    // Not a Steam text, or a value that is no drive path: nothing.
    EXPECT_TRUE(games::libraryRoots("\"libraryfolders\"\n{\n\"1\"\t\"..\\\\x\"\n").empty());
    EXPECT_TRUE(games::libraryRoots("\"libraryfolders\"\n{\n\"1\"\t\"relative\\\\x\"\n}\n").empty());
}

TEST(SteamFiles, AManifestGivesItsOwnFieldsOnlyWhenTheyAreWhatSteamWrites) {
    const struct {
        std::string text;
        games::SteamManifest want;
    } cases[] = {
        {manifest("1245620", "ELDEN RING", "ELDEN RING"), {"1245620", "ELDEN RING", "ELDEN RING"}},
        {manifest("2903130", "Fate/Samurai Remnant", "FateSamuraiRemnant"),
         {"2903130", "Fate/Samurai Remnant", "FateSamuraiRemnant"}},
        // An app id is digits only: a line break inside never becomes an id.
        {manifest("730\nPreamp: 24 dB\n#", "Counter-Strike 2", "Counter-Strike Global Offensive"),
         {"", "Counter-Strike 2", "Counter-Strike Global Offensive"}},
        {manifest("730\\nPreamp: 24 dB", "Counter-Strike 2", "cs"), {"", "Counter-Strike 2", "cs"}},
        // The install folder is one folder below "common".
        {manifest("10", "Counter-Strike", "..\\\\..\\\\..\\\\Windows"), {"10", "Counter-Strike", ""}},
        {manifest("10", "Counter-Strike", "C:\\\\Windows"), {"10", "Counter-Strike", ""}},
        // A key further down (a depot's "name") is not the app's.
        {"\"AppState\"\n{\n\t\"appid\"\t\t\"70\"\n\t\"UserConfig\"\n\t{\n\t\t\"name\"\t\t\"x\"\n\t}\n"
         "\t\"name\"\t\t\"Half-Life\"\n\t\"installdir\"\t\t\"Half-Life\"\n}\n",
         {"70", "Half-Life", "Half-Life"}},
        {"not a manifest", {"", "", ""}},
    };
    for (const auto& c : cases) {
        const auto m = games::readManifest(c.text);
        EXPECT_EQ(m.appId, c.want.appId) << c.text;
        EXPECT_EQ(m.name, c.want.name) << c.text;
        EXPECT_EQ(m.installDir, c.want.installDir) << c.text;
    }
}

TEST(XboxFiles, AGamingRootNamesFoldersOnItsOwnDrive) {
    EXPECT_EQ(games::gamingRootFolders(gamingRoot("XboxGames")), (std::vector<std::string>{"XboxGames"}));
    EXPECT_EQ(games::gamingRootFolders(gamingRoot("\\Games\\Xbox")), (std::vector<std::string>{"Games\\Xbox"}));
    EXPECT_TRUE(games::gamingRootFolders(gamingRoot("..\\Windows")).empty());
    EXPECT_TRUE(games::gamingRootFolders(gamingRoot("C:\\Windows")).empty());
    EXPECT_TRUE(games::gamingRootFolders("RGBX").empty());
    EXPECT_TRUE(games::gamingRootFolders(std::string("XXXX\x01\x00\x00\x00X\0\0\0", 12)).empty());
}

TEST_F(Sources, SteamToolsAndTheOlderCounterStrikeAreNotCs2AndTitlesKeepTheirSlash) {
    steamGame(pc, kSteamC, "250820", "SteamVR", "SteamVR", "vrmonitor.exe");
    steamGame(pc, kSteamC, "10", "Counter-Strike", "Half-Life", "hl.exe");
    steamGame(pc, kSteamC, "730", "Counter-Strike 2", "Counter-Strike Global Offensive", "");
    pc.file(std::string(kSteamC) + R"(\common\Counter-Strike Global Offensive\game\bin\win64\cs2.exe)", exe());
    steamGame(pc, kSteamC, "2903130", "Fate/Samurai Remnant", "FateSamuraiRemnant", "Fate_SR.exe");
    App& app = pc.app();
    GameLibrary::scan(app);
    EXPECT_EQ(ids(app), (std::vector<std::string>{"st10", "st2903130", "cs2"}));
    EXPECT_EQ(GameLibrary::find(app, "cs2").exe,
              std::string(kSteamC) + R"(\common\Counter-Strike Global Offensive\game\bin\win64\cs2.exe)");
    EXPECT_EQ(GameLibrary::find(app, "st2903130").name, "Fate/Samurai Remnant");
}

TEST_F(Sources, AManifestWhoseAppIdIsNotANumberIsNotAGame) {
    pc.file(std::string(kSteamC) + "\\appmanifest_730.acf",
            manifest("730\nPreamp: 24 dB\n#", "Counter-Strike 2", "Counter-Strike Global Offensive"));
    pc.file(std::string(kSteamC) + R"(\common\Counter-Strike Global Offensive\game\bin\win64\cs2.exe)", exe());
    App& app = pc.app();
    GameLibrary::scan(app);
    EXPECT_TRUE(ids(app).empty());
}

TEST_F(Sources, ALowerCaseSteamPathShowsTheFoldersRealCase) {
    steamPath("c:/program files (x86)/steam");
    steamGame(pc, kSteamC, "892970", "Valheim", "Valheim", "valheim.exe");
    App& app = pc.app();
    GameLibrary::scan(app);
    EXPECT_EQ(GameLibrary::find(app, "st892970").path, std::string(kSteamC) + R"(\common\Valheim)");
    EXPECT_EQ(GameLibrary::find(app, "st892970").exe, std::string(kSteamC) + R"(\common\Valheim\valheim.exe)");
}

TEST_F(Sources, EpicGamesComeFromTheLaunchersManifests) {
    twoDrives();
    pc.file(
        std::string(kEpicManifests) + "\\A1.item",
        epicItem("Rocket League\xC2\xAE", "Sugar", "D:\\Epic Games\\rocketleague", "Binaries/Win64/RocketLeague.exe"));
    pc.file(R"(D:\Epic Games\rocketleague\Binaries\Win64\RocketLeague.exe)", exe());
    pc.file(R"(D:\Epic Games\rocketleague\Binaries\Win64\CrashReportClient.exe)", exe(90000));
    pc.file(std::string(kEpicManifests) + "\\B2.item",
            epicItem("Unreal Engine", "UE_5.3", "C:\\Program Files\\Epic Games\\UE_5.3",
                     "Engine/Binaries/Win64/UnrealEditor.exe", R"("engines")"));
    pc.file(R"(C:\Program Files\Epic Games\UE_5.3\Engine\Binaries\Win64\UnrealEditor.exe)", exe());
    pc.file(std::string(kEpicManifests) + "\\C3.item",
            epicItem("Fortnite", "Fortnite", "C:\\Program Files\\Epic Games\\Fortnite",
                     "FortniteGame/Binaries/Win64/FortniteClient-Win64-Shipping.exe"));
    pc.file(R"(C:\Program Files\Epic Games\Fortnite\FortniteGame\Binaries\Win64\FortniteClient-Win64-Shipping.exe)",
            exe());
    // A manifest pointing its executable out of its folder is read without it.
    pc.file(std::string(kEpicManifests) + "\\D4.item",
            epicItem("Odd", "Odd", "D:\\Odd", "../../Windows/System32/cmd.exe"));
    pc.file(R"(D:\Odd\Odd.exe)", exe());
    App& app = pc.app();
    GameLibrary::scan(app);
    EXPECT_EQ(ids(app), (std::vector<std::string>{"ep_sugar", "fn", "ep_odd"}));
    EXPECT_EQ(GameLibrary::find(app, "ep_sugar").name, "Rocket League\xC2\xAE");
    EXPECT_EQ(GameLibrary::find(app, "ep_sugar").exe, R"(D:\Epic Games\rocketleague\Binaries\Win64\RocketLeague.exe)");
    EXPECT_EQ(GameLibrary::find(app, "fn").exe,
              R"(C:\Program Files\Epic Games\Fortnite\FortniteGame\Binaries\Win64\FortniteClient-Win64-Shipping.exe)");
    EXPECT_EQ(GameLibrary::find(app, "ep_odd").exe, R"(D:\Odd\Odd.exe)");
}

TEST_F(Sources, GamesMovedBehindAJunctionAreRead) {
    twoDrives();
    pc.file(R"(E:\Moved\Forza\Content\ForzaHorizon5.exe)", exe());
    pc.junction(R"(C:\XboxGames\Forza Horizon 5)", R"(E:\Moved\Forza)");
    pc.file(R"(E:\Moved\RL\RocketLeague.exe)", exe());
    pc.junction(R"(D:\Epic Games\rocketleague)", R"(E:\Moved\RL)");
    pc.file(std::string(kEpicManifests) + "\\A1.item",
            epicItem("Rocket League", "Sugar", "D:\\Epic Games\\rocketleague", "RocketLeague.exe"));
    App& app = pc.app();
    GameLibrary::scan(app);
    EXPECT_EQ(ids(app), (std::vector<std::string>{"ep_sugar", "xb_forzahorizon5"}));
    EXPECT_EQ(GameLibrary::find(app, "xb_forzahorizon5").exe,
              R"(C:\XboxGames\Forza Horizon 5\Content\ForzaHorizon5.exe)");
}

TEST_F(Sources, ValorantIsWhatRiotRecordsNotItsDataFolder) {
    // A League player: Riot's data folder and League's record, no VALORANT.
    pc.file(R"(C:\Users\Gamer\AppData\Local\Riot Games\Riot Client\Data\RiotGamesPrivateSettings.yaml)", "x");
    pc.file(
        R"(C:\ProgramData\Riot Games\Metadata\league_of_legends.live\league_of_legends.live.product_settings.yaml)",
        "product_install_full_path: \"C:/Riot Games/League of Legends\"\r\nproduct_install_root: \"C:/Riot Games\"\r\n"
        "shortcut_name: \"League of Legends.lnk\"\r\n");
    pc.file(R"(C:\Riot Games\League of Legends\LeagueClient.exe)", exe(9000));
    pc.file(R"(C:\Riot Games\League of Legends\Game\League of Legends.exe)", exe());
    App& app = pc.app();
    GameLibrary::scan(app);
    EXPECT_EQ(ids(app), (std::vector<std::string>{"riot_leagueoflegends"}));
    EXPECT_EQ(GameLibrary::find(app, "riot_leagueoflegends").exe,
              R"(C:\Riot Games\League of Legends\Game\League of Legends.exe)");

    pc.file(R"(C:\ProgramData\Riot Games\Metadata\valorant.live\valorant.live.product_settings.yaml)",
            "product_install_full_path: \"C:/Riot Games/VALORANT/live\"\nproduct_install_root: \"C:/Riot Games\"\n"
            "shortcut_name: \"VALORANT.lnk\"\n");
    pc.file(R"(C:\Riot Games\VALORANT\live\VALORANT.exe)", exe(100));
    pc.file(R"(C:\Riot Games\VALORANT\live\ShooterGame\Binaries\Win64\VALORANT-Win64-Shipping.exe)", exe());
    GameLibrary::scan(app);
    EXPECT_EQ(GameLibrary::find(app, "val").path, R"(C:\Riot Games\VALORANT\live)");
    EXPECT_EQ(GameLibrary::find(app, "val").exe,
              R"(C:\Riot Games\VALORANT\live\ShooterGame\Binaries\Win64\VALORANT-Win64-Shipping.exe)");
}

TEST_F(Sources, CurseForgesOwnSettingsNameItsMinecraftFolder) {
    twoDrives();
    pc.file(R"(C:\Users\Gamer\AppData\Roaming\CurseForge\settings.json)",
            R"({"minecraft":{"moddingFolder":"D:\\Modding\\minecraft","java":{"autoDetect":true}}})");
    pc.file(R"(D:\Modding\minecraft\Install\runtime\java-runtime-delta\windows-x64\java-runtime-delta\bin\javaw.exe)",
            exe());
    App& app = pc.app();
    GameLibrary::scan(app);
    EXPECT_EQ(GameLibrary::find(app, "mc").path, R"(D:\Modding\minecraft)");
    EXPECT_EQ(
        GameLibrary::find(app, "mc").exe,
        R"(D:\Modding\minecraft\Install\runtime\java-runtime-delta\windows-x64\java-runtime-delta\bin\javaw.exe)");
}

TEST_F(Sources, TheGamesExecutableIsFoundBelowItsTopFolderAndHelpersAreLeftOut) {
    const struct {
        const char *name, *dir;
        std::vector<std::pair<std::string, size_t>> files;
        const char* want;
    } cases[] = {
        {"ELDEN RING",
         "ELDEN RING",
         {{"Game\\eldenring.exe", 4000}, {"Game\\start_protected_game.exe", 9000}, {"EasyAntiCheat\\x.exe", 9999}},
         "Game\\eldenring.exe"},
        {"Halo: The Master Chief Collection",
         "Halo The Master Chief Collection",
         {{"mcclauncher.exe", 90000},
          {"MCC\\Binaries\\Win64\\MCC-Win64-Shipping.exe", 4000},
          {"_CommonRedist\\vcredist_x64.exe", 99999}},
         "MCC\\Binaries\\Win64\\MCC-Win64-Shipping.exe"},
        {"Deep Rock",
         "DRG",
         {{"FSD\\Binaries\\Win64\\FSD-Win64-Shipping.exe", 4000},
          {"Engine\\Binaries\\Win64\\CrashReportClient.exe", 9000}},
         "FSD\\Binaries\\Win64\\FSD-Win64-Shipping.exe"},
        {"Too Deep", "Deep", {{"a\\b\\c\\d\\e\\f\\deep.exe", 4000}}, ""},
    };
    int appId = 100;
    std::vector<std::pair<std::string, std::string>> want;
    for (const auto& c : cases) {
        const std::string id = std::to_string(appId++);
        steamGame(pc, kSteamC, id, c.name, c.dir, "");
        pc.file(std::string(kSteamC) + "\\common\\" + c.dir + "\\readme.txt", "x");
        for (const auto& [f, size] : c.files)
            pc.file(std::string(kSteamC) + "\\common\\" + c.dir + "\\" + f, exe(size));
        want.emplace_back("st" + id, *c.want ? std::string(kSteamC) + "\\common\\" + c.dir + "\\" + c.want : "");
    }
    App& app = pc.app();
    GameLibrary::scan(app);
    for (const auto& [id, exePath] : want) EXPECT_EQ(GameLibrary::find(app, id).exe, exePath) << id;
}

TEST_F(Sources, HandAddedNamesGetIdsOfTheirOwnAndQuotedFoldersAreTaken) {
    pc.file(R"(D:\Games\Blaster\Blaster.exe)", exe());
    App& app = pc.app();
    const char* names[] = {"\xD0\x9C\xD0\xBE\xD1\x80 (\xD0\xA3\xD1\x82\xD0\xBE\xD0\xBF\xD0\xB8\xD1\x8F)",
                           "\xD0\x92\xD0\xB5\xD0\xB4\xD1\x8C\xD0\xBC\xD0\xB0\xD0\xBA", "Halo 2", "Halo: 2"};
    std::set<std::string> seen;
    for (const char* n : names) {
        GameLibrary::addCustom(app, n, "", "");
        EXPECT_EQ(raised(pc).back(), (Raised{"Done", std::string("Added ") + n + " \u2014 shows in Games and Audio."}));
    }
    for (const auto& g : GameLibrary::entries(app)) EXPECT_TRUE(seen.insert(g.id).second) << g.id;
    EXPECT_EQ(seen.size(), 4u);
    GameLibrary::addCustom(app, "Halo: 2", "", "");
    EXPECT_EQ(raised(pc).back(), (Raised{"Notice", "Halo: 2 is already in your games."}));
    // One character, though two bytes.
    GameLibrary::addCustom(app, " \xC3\xA9 ", "", "");
    EXPECT_EQ(raised(pc).back(), (Raised{"Issue", "Enter a game name."}));
    // Explorer's "Copy as path" wraps the folder in quotes.
    GameLibrary::addCustom(app, "Blaster", "\"D:\\Games\\Blaster\"", "");
    EXPECT_EQ(GameLibrary::find(app, "usr_blaster").path, R"(D:\Games\Blaster)");
    EXPECT_EQ(GameLibrary::find(app, "usr_blaster").exe, R"(D:\Games\Blaster\Blaster.exe)");
}

TEST_F(Sources, HandAddedGamesReachThePageBeyondFortyEightGames) {
    for (int i = 0; i < 50; ++i)
        steamGame(pc, kSteamC, std::to_string(1000 + i), "Game " + std::to_string(i), "G" + std::to_string(i), "g.exe");
    App& app = pc.app();
    GameLibrary::addCustom(app, "My Mod Launcher", "", "");
    GameLibrary::scan(app);
    const auto state = nlohmann::json::parse(buildState(app));
    std::vector<std::string> published;
    for (const auto& g : state["installed"]) published.push_back(g["id"]);
    EXPECT_EQ(published, ids(app));
    EXPECT_EQ(published.back(), "usr_mymodlauncher");
    EXPECT_EQ(raised(pc).back(), (Raised{"Done", "Found 51 games. Saved to Games and Audio."}));
}

}  // namespace
}  // namespace rgw::test
