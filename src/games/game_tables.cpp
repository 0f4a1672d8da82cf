#include "games/game_tables.hpp"

#include <algorithm>
#include <cctype>
#include <utility>

#include "common/text.hpp"

namespace rgw::games {

namespace {

struct ExeRow {
    const char* id;
    std::vector<std::string> names;
};

const std::vector<ExeRow> kExeNames = {
    {"cod", {"cod.exe", "ModernWarfare.exe", "BlackOps6.exe", "cod24.exe", "cod23.exe"}},
    {"gta", {"GTA5.exe", "PlayGTAV.exe", "GTA5_Enhanced.exe"}},
    {"cs2", {"cs2.exe"}},
    {"fn", {"FortniteClient-Win64-Shipping.exe"}},
    {"val", {"VALORANT-Win64-Shipping.exe"}},
    {"mc", {"Minecraft.Windows.exe", "Minecraft.exe", "MinecraftLauncher.exe"}},
    {"apex", {"r5apex.exe", "r5apex_dx12.exe"}},
    {"r6", {"RainbowSix.exe", "RainbowSix_Vulkan.exe"}},
};

using WordRow = std::pair<const char*, const char*>;

// How a title row matches the title's words (lower case, letters and digits;
// every other ASCII mark splits words, "®" and "™" are dropped).
enum class Match {
    Whole,  // the title is exactly these words ("Warzone 2100" is not "warzone")
    Run,    // these words occur in a row in the title, each a whole word
};

struct TitleRow {
    const char* words;
    Match match;
    const char* id;
};

// The titles each fixed id is meant for. A title that names another game of
// the series ("Call of Duty: Black Ops III", "Battlefield V" beside
// "Battlefield 2042") gets its own id from the scan.
constexpr TitleRow kTitleIds[] = {
    {"counter strike 2", Match::Run, "cs2"},
    {"cs2", Match::Run, "cs2"},
    {"grand theft auto v", Match::Run, "gta"},
    {"gta v", Match::Run, "gta"},
    {"gta 5", Match::Run, "gta"},
    {"gtav", Match::Whole, "gta"},
    {"call of duty", Match::Whole, "cod"},
    {"call of duty hq", Match::Whole, "cod"},
    {"call of duty warzone", Match::Whole, "cod"},
    {"warzone", Match::Whole, "cod"},
    {"call of duty modern warfare", Match::Whole, "cod"},
    {"call of duty modern warfare ii", Match::Whole, "cod"},
    {"call of duty modern warfare iii", Match::Whole, "cod"},
    {"call of duty black ops 6", Match::Whole, "cod"},
    {"apex legends", Match::Run, "apex"},
    {"rainbow six siege", Match::Run, "r6"},
    {"fortnite", Match::Run, "fn"},
    {"valorant", Match::Run, "val"},
    {"minecraft", Match::Whole, "mc"},
    {"minecraft launcher", Match::Whole, "mc"},
    {"minecraft java edition", Match::Run, "mc"},
    {"minecraft for windows", Match::Whole, "mc"},
    {"minecraft curseforge", Match::Whole, "mc"},
    {"battlefield", Match::Run, "bf"},
    {"overwatch", Match::Run, "ow"},
    {"the finals", Match::Whole, "finals"},
    {"marvel rivals", Match::Run, "rivals"},
};

// Left column of the title table first, then the right one.
constexpr WordRow kSteamApps[] = {
    {"rocket league", "252950"},
    {"grand theft auto", "271590"},
    {"gta v", "271590"},
    {"counter-strike", "730"},
    {"call of duty", "1962663"},
    {"warzone", "1962663"},
    {"black ops", "2933620"},
    {"modern warfare", "1962663"},
    {"apex legends", "1172470"},
    {"rainbow six", "359550"},
    {"elden ring", "1245620"},
    {"red dead", "1174180"},
    {"destiny 2", "1085660"},
    {"overwatch", "2357570"},
    {"pubg", "578080"},
    {"battlegrounds", "578080"},
    {"helldivers", "553850"},
    {"the finals", "2073850"},
    {"palworld", "1623730"},
    {"rust", "252490"},
    {"sea of thieves", "1172620"},
    {"forza horizon", "1551360"},
    {"cyberpunk", "1091500"},
    {"witcher 3", "292030"},
    {"dead by daylight", "381210"},
    {"phasmophobia", "739630"},
    {"valheim", "892970"},
    {"lethal company", "1966720"},
    {"marvel rivals", "2767030"},
    {"black myth", "2358720"},
    {"hogwarts", "990080"},
    {"starfield", "1716740"},
    {"baldur", "1086940"},
    {"warframe", "230410"},
    {"minecraft dungeons", "1672970"},
    {"halo infinite", "1240440"},
    {"master chief collection", "976730"},
    {"halo the master chief", "976730"},
    {"halo-", "976730"},
    {"halo:", "976730"},
    {"forza motorsport", "2440510"},
    {"gears of war", "2700190"},
    {"flight simulator", "1250410"},
    {"age of empires", "813780"},
};

constexpr WordRow kLocalCovers[] = {
    {"fortnite", "covers/fn.jpg"},
    {"valorant", "covers/val.jpg"},
    {"minecraft", "covers/mc.jpg"},
};

constexpr const char* kNonGameContains[] = {"redistributable", "steamworks", "proton", "soundtrack", "easyanticheat"};
constexpr const char* kNonGameEquals[] = {"gamesave", "game save", "content", "msixvc", "engine", "binaries"};
constexpr const char* kNonGameContainsLate[] = {"directx", "vcredist", "prereq"};

constexpr const char* kAuxiliaryContains[] = {"crash",        "uninstall",  "vcredist", "dxsetup", "easyanticheat",
                                              "eac_launcher", "unitycrash", "report",   "overlay"};

// What a game folder holds beside the game: launchers, crash handlers,
// redistributables, installers and anti-cheat services (lower-cased file names).
constexpr const char* kHelperContains[] = {"launcher", "crashpad",  "crashhandler", "redist",    "setup",
                                           "unins",    "battleye",  "beservice",    "prereq",    "updater",
                                           "dotnet",   "webhelper", "cefprocess",   "dxwebsetup"};
constexpr const char* kHelperEquals[] = {"start_protected_game.exe", "gamelaunchhelper.exe"};

// Folders inside a game that hold no game executable.
constexpr const char* kNoGameExeFolders[] = {
    "engine",           "saved",         "intermediate", "_commonredist", "commonredist",  "redist",
    "redistributables", "__installer",   "installer",    "installers",    "directx",       "vcredist",
    "dotnet",           "easyanticheat", "battleye",     "prereqs",       "crashreporter", "support"};

// Steam apps that are tools, not games: SteamVR, Steamworks redistributables,
// Proton and the Linux runtimes.
constexpr const char* kSteamTools[] = {"228980",  "250820",  "1070560", "1391110", "1628350", "1493710",
                                       "1826330", "1161040", "2180100", "2805730", "1887720", "1580130"};

template <size_t N>
bool containsAny(std::string_view s, const char* const (&words)[N]) {
    return std::any_of(std::begin(words), std::end(words),
                       [&](const char* w) { return s.find(w) != std::string_view::npos; });
}

}  // namespace

const std::vector<std::string> kKnownIds = {"cod", "gta", "cs2", "fn", "val", "mc", "apex", "r6"};

const std::vector<std::string> kDetectionList = {
    "fortniteclient-win64-shipping.exe",
    "valorant.exe",
    "cs2.exe",
    "csgo.exe",
    "gta5.exe",
    "league of legends.exe",
    "r5apex.exe",
    "overwatch.exe",
    "modernwarfare.exe",
    "cod.exe",
    "rocketleague.exe",
    "destiny2.exe",
    "rainbowsix.exe",
    "javaw.exe",
};

const std::vector<std::string>& knownExeNames(std::string_view id) {
    static const std::vector<std::string> none;
    for (const auto& row : kExeNames)
        if (id == row.id) return row.names;
    return none;
}

std::string titleWords(std::string_view title) {
    std::string out;
    bool gap = true;
    for (size_t i = 0; i < title.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(title[i]);
        // Marks that stand beside a title, never inside a word.
        if (title.substr(i, 2) == "\xC2\xAE" || title.substr(i, 2) == "\xC2\xA9") {
            ++i;
            continue;
        }
        if (title.substr(i, 3) == "\xE2\x84\xA2") {
            i += 2;
            continue;
        }
        const bool word = c >= 0x80 || std::isalnum(c);
        if (!word) {
            gap = true;
            continue;
        }
        if (gap && !out.empty()) out += ' ';
        gap = false;
        out += static_cast<char>(std::tolower(c));
    }
    return out;
}

std::string knownIdForExe(std::string_view exeFileName) {
    if (exeFileName.empty()) return {};
    for (const auto& row : kExeNames)
        for (const auto& name : row.names)
            if (iequals(name, exeFileName)) return row.id;
    return {};
}

std::string knownIdForTitle(std::string_view title) {
    // Blanks at both ends, so each word is found whole.
    std::string words(1, ' ');
    words.append(titleWords(title)).push_back(' ');
    for (const auto& row : kTitleIds) {
        std::string want(1, ' ');
        want.append(row.words).push_back(' ');
        if (row.match == Match::Whole ? words == want : words.find(want) != std::string::npos) return row.id;
    }
    return {};
}

std::string knownGameId(std::string_view title, std::string_view exeFileName) {
    std::string id = knownIdForExe(exeFileName);
    return id.empty() ? knownIdForTitle(title) : id;
}

// The value of the first row whose words stand whole in the title, so
// "rust" is not found in "Trust" nor "warzone" in "Warzone 2100"'s cover.
template <size_t N>
const char* firstWholeWords(const WordRow (&rows)[N], std::string_view title) {
    // Blanks at both ends, so each word is found whole (appended: GCC 12
    // misreads a sum of strings here as an overlapping copy).
    const auto padded = [](std::string_view text) {
        std::string out(1, ' ');
        out.append(titleWords(text)).push_back(' ');
        return out;
    };
    const std::string words = padded(title);
    for (const auto& [word, value] : rows)
        if (words.find(padded(word)) != std::string::npos) return value;
    return nullptr;
}

std::string steamAppId(std::string_view title) {
    const char* id = firstWholeWords(kSteamApps, title);
    return id ? id : "";
}

std::string steamCoverFor(std::string_view host, std::string_view appId) {
    return "https://" + std::string(host) + "/steam/apps/" + std::string(appId) + "/header.jpg";
}

std::string steamCoverUrl(std::string_view host, std::string_view title) {
    const std::string app = steamAppId(title);
    return app.empty() ? "" : steamCoverFor(host, app);
}

std::string localCover(std::string_view title) {
    const char* cover = firstWholeWords(kLocalCovers, title);
    return cover ? cover : "";
}

bool isNonGameFolder(std::string_view name) {
    const std::string n = toLower(name);
    return containsAny(n, kNonGameContains) ||
           std::any_of(std::begin(kNonGameEquals), std::end(kNonGameEquals), [&](const char* w) { return n == w; }) ||
           containsAny(n, kNonGameContainsLate);
}

bool isAuxiliaryExe(std::string_view fileName) {
    const std::string n = toLower(fileName);
    return containsAny(n, kAuxiliaryContains) || n == "installscript.exe";
}

bool isHelperExe(std::string_view fileName) {
    const std::string n = toLower(fileName);
    return isAuxiliaryExe(n) || containsAny(n, kHelperContains) ||
           std::any_of(std::begin(kHelperEquals), std::end(kHelperEquals), [&](const char* w) { return n == w; });
}

bool holdsNoGameExe(std::string_view folderName) {
    const std::string n = toLower(folderName);
    return std::any_of(std::begin(kNoGameExeFolders), std::end(kNoGameExeFolders),
                       [&](const char* w) { return n == w; });
}

bool isSteamTool(std::string_view appId) {
    return std::any_of(std::begin(kSteamTools), std::end(kSteamTools), [&](const char* w) { return appId == w; });
}

}  // namespace rgw::games
