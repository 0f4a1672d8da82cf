#include "games/vdf.hpp"

#include "common/text.hpp"

namespace rgw::games {

std::string vdfValue(std::string_view text, std::string_view key) {
    std::string quoted(1, '"');
    quoted.append(key);
    quoted += '"';
    const size_t at = text.find(quoted);
    if (at == std::string_view::npos) return {};
    const size_t open = text.find('"', at + quoted.size());
    if (open == std::string_view::npos) return {};
    std::string out;
    for (size_t i = open + 1; i < text.size(); ++i) {
        char c = text[i];
        if (c == '"') return out;
        // Steam writes a backslash as "\\" and a quote as "\"".
        if (c == '\\' && i + 1 < text.size() && (text[i + 1] == '\\' || text[i + 1] == '"')) c = text[++i];
        out += c == '/' ? '\\' : c;
    }
    return {};  // no closing quote
}

SteamManifest readManifest(std::string_view text) {
    return {vdfValue(text, "appid"), vdfValue(text, "name"), vdfValue(text, "installdir")};
}

std::vector<std::string> libraryRoots(std::string_view vdf) {
    std::vector<std::string> roots;
    constexpr std::string_view kKey = "\"path\"";
    for (size_t at = vdf.find(kKey); at != std::string_view::npos; at = vdf.find(kKey, at + 6)) {
        const std::string value = vdfValue(vdf.substr(at, 240), "path");
        if (value.size() > 3) roots.push_back(joinPath(value, "steamapps"));
    }
    return roots;
}

}  // namespace rgw::games
