#include "games/game_tables.hpp"

#include <algorithm>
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

constexpr WordRow kTitleIds[] = {
    {"counter-strike", "cs2"},
    {"cs2", "cs2"},
    {"grand theft auto", "gta"},
    {"gta", "gta"},
    {"call of duty", "cod"},
    {"warzone", "cod"},
    {"apex", "apex"},
    {"rainbow six", "r6"},
    {"siege", "r6"},
    {"fortnite", "fn"},
    {"valorant", "val"},
    {"minecraft", "mc"},
    {"battlefield", "bf"},
    {"overwatch", "ow"},
    {"the finals", "finals"},
    {"marvel rivals", "rivals"},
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

template <size_t N>
const char* firstWord(const WordRow (&rows)[N], std::string_view haystack) {
    for (const auto& [word, value] : rows)
        if (haystack.find(word) != std::string_view::npos) return value;
    return nullptr;
}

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

std::string knownGameId(std::string_view a, std::string_view b) {
    const std::string hay = toLower(a) + " " + toLower(b);
    const char* id = firstWord(kTitleIds, hay);
    return id ? id : "";
}

std::string steamAppId(std::string_view title) {
    const char* id = firstWord(kSteamApps, toLower(title));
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
    const char* cover = firstWord(kLocalCovers, toLower(title));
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

}  // namespace rgw::games
