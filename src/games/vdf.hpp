#pragma once
// Steam's key-value text: libraryfolders.vdf and appmanifest_*.acf.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rgw::games {

// The value after the first quoted key (case matters): `\\` and `\"` unescaped,
// `/` read as `\`. Empty when any piece is missing.
std::string vdfValue(std::string_view text, std::string_view key);

// One key with either a text value or nested keys, as Steam writes them.
struct VdfNode {
    std::string key, value;
    bool object = false;
    std::vector<VdfNode> kids;
    // The first child whose key matches ignoring case; null when none.
    const VdfNode* child(std::string_view key) const;
};
// The whole text as one unnamed object; nullopt when it is not well formed.
// Nesting deeper than Steam ever writes is refused, not followed.
std::optional<VdfNode> parseVdf(std::string_view text);

struct SteamManifest {
    std::string appId, name, installDir;
};
// The manifest's own fields: an app id that is not all digits, or an install
// folder that is not one plain folder name, comes back empty.
SteamManifest readManifest(std::string_view text);
// The further library folders listed in libraryfolders.vdf, each + "\steamapps",
// in both the older form ("1" "D:\\SteamLibrary") and the newer one ("path" inside "1").
std::vector<std::string> libraryRoots(std::string_view vdf);

}  // namespace rgw::games
