#pragma once
// Steam's key-value text: libraryfolders.vdf and appmanifest_*.acf.
#include <string>
#include <string_view>
#include <vector>

namespace rgw::games {

// The value after the first quoted key (case matters): `\\` and `\"` unescaped,
// `/` read as `\`. Empty when any piece is missing.
std::string vdfValue(std::string_view text, std::string_view key);

struct SteamManifest {
    std::string appId, name, installDir;
};
SteamManifest readManifest(std::string_view text);
// The further library folders listed in libraryfolders.vdf, each + "\steamapps".
std::vector<std::string> libraryRoots(std::string_view vdf);

}  // namespace rgw::games
