#include "core/settings.hpp"

#include <nlohmann/json.hpp>
#include <sstream>

#include "common/https_address.hpp"
#include "common/text.hpp"

namespace rgw {

using nlohmann::json;

namespace {

// One table drives both directions, so a new setting is one row.
struct BoolKey {
    const char* key;
    bool Settings::*field;
};
struct FloatKey {
    const char* key;
    float Settings::*field;
};

constexpr BoolKey kBoolKeys[] = {
    {"autoRestorePoint", &Settings::autoRestorePoint},
    {"clearLogOnAction", &Settings::clearLogOnAction},
    {"confirmClean", &Settings::confirmClean},
    {"dryRun", &Settings::dryRun},
    {"explainMode", &Settings::explainMode},
    {"familyMode", &Settings::familyMode},
    {"firstRunDone", &Settings::firstRunDone},
    {"focusOn", &Settings::focusOn},
    {"gameLock", &Settings::gameLock},
    {"liveStats", &Settings::liveStats},
    {"rgbFadeEnabled", &Settings::rgbFadeEnabled},
    {"rpc", &Settings::rpc},
    {"scanBrave", &Settings::scanBrave},
    {"scanChrome", &Settings::scanChrome},
    {"scanEdge", &Settings::scanEdge},
    {"scanFirefox", &Settings::scanFirefox},
    {"scanOperaGX", &Settings::scanOperaGX},
    {"scheduleOn", &Settings::scheduleOn},
    {"toasts", &Settings::toasts},
    {"trayClose", &Settings::trayClose},
};

constexpr FloatKey kFloatKeys[] = {
    {"accentA", &Settings::accentA}, {"accentB", &Settings::accentB},           {"accentG", &Settings::accentG},
    {"accentR", &Settings::accentR}, {"rgbFadeSpeed", &Settings::rgbFadeSpeed},
};

// A host name only: it becomes part of addresses the program or the page opens.
bool validHostName(const std::string& h) {
    if (h.empty() || h.size() > 253) return false;
    for (char c : h)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-'))
            return false;
    return true;
}

// An https address the updater can fetch.
bool validFeedAddress(const std::string& a) {
    return parseHttpsAddress(a).has_value();
}

// A minisign public key line ("RW" and 54 more base64 letters), or empty; the
// updater decodes it when it uses it.
bool minisignKeyShape(const std::string& k) {
    if (k.empty()) return true;
    if (k.size() != 56 || k.compare(0, 2, "RW") != 0) return false;
    for (char c : k)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '/'))
            return false;
    return true;
}

// Whether a setting travels in rgw.profile, the file the user is invited to
// copy to other PCs. A setting that decides what code runs here (where a
// program is downloaded from, whose signature is trusted) never does: a
// shared file would otherwise choose what this PC installs. Booleans, numbers
// and the whitelist all travel.
enum class Sharing { Travels, StaysOnThisPc };

// Text settings; a value of the wrong shape keeps the current one.
struct TextKey {
    const char* key;
    std::string Settings::*field;
    bool (*valid)(const std::string&);
    Sharing sharing;
};

constexpr TextKey kTextKeys[] = {
    // Equalizer APO's installer is downloaded from these and run elevated.
    {"apoDownloadHost", &Settings::apoDownloadHost, validHostName, Sharing::StaysOnThisPc},
    {"apoProjectHost", &Settings::apoProjectHost, validHostName, Sharing::StaysOnThisPc},
    // Cover images only.
    {"steamImageHost", &Settings::steamImageHost, validHostName, Sharing::Travels},
    {"updateFeed", &Settings::updateFeed, validFeedAddress, Sharing::StaysOnThisPc},
    {"updateKey", &Settings::updateKey, minisignKeyShape, Sharing::StaysOnThisPc},
};

// A settings object from a file, without anything nested deeper than a list
// of strings: it is printed again, and printing goes as deep as the value.
json parseObject(const std::string& text) {
    json j = json::parse(
        text, [](int depth, json::parse_event_t, json&) { return depth <= 3; }, false);
    return j.is_object() ? j : json();
}

std::string printed(const json& j) {
    // The text is valid already; replace is the backstop so a save never throws.
    return j.dump(2, ' ', false, json::error_handler_t::replace);
}

}  // namespace

std::string settingsToJson(const Settings& s) {
    json j = json::object();
    for (const auto& k : kBoolKeys) j[k.key] = s.*k.field;
    // Widened to double: nlohmann prints the shortest text that reads back the same.
    for (const auto& k : kFloatKeys) j[k.key] = static_cast<double>(s.*k.field);
    j["scheduleHour"] = s.scheduleHour;
    for (const auto& k : kTextKeys) j[k.key] = validUtf8(s.*k.field);
    json list = json::array();
    for (const auto& w : s.whitelist) list.push_back(validUtf8(w));
    j["whitelist"] = std::move(list);
    return printed(j);
}

bool applySettingsJson(Settings& s, const std::string& text) {
    const json j = json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return false;
    for (const auto& k : kBoolKeys) {
        auto it = j.find(k.key);
        if (it != j.end() && it->is_boolean()) s.*k.field = it->get<bool>();
    }
    for (const auto& k : kFloatKeys) {
        auto it = j.find(k.key);
        if (it != j.end() && it->is_number()) s.*k.field = it->get<float>();
    }
    if (auto it = j.find("scheduleHour"); it != j.end() && it->is_number_integer()) s.scheduleHour = it->get<int>();
    for (const auto& k : kTextKeys)
        if (auto it = j.find(k.key); it != j.end() && it->is_string() && k.valid(it->get<std::string>()))
            s.*k.field = it->get<std::string>();
    if (auto it = j.find("whitelist"); it != j.end() && it->is_array()) {
        s.whitelist.clear();
        for (const auto& e : *it)
            if (e.is_string()) s.whitelist.push_back(e.get<std::string>());
    }
    return true;
}

std::optional<std::string> sharedProfile(const std::string& settingsJson) {
    json j = parseObject(settingsJson);
    if (!j.is_object()) return std::nullopt;
    for (const auto& k : kTextKeys)
        if (k.sharing == Sharing::StaysOnThisPc) j.erase(k.key);
    return printed(j);
}

std::optional<std::string> settingsFromProfile(const std::string& profile, const Settings& running,
                                               std::vector<std::string>& leftOut) {
    leftOut.clear();
    json j = parseObject(profile);
    if (!j.is_object()) return std::nullopt;
    for (const auto& k : kTextKeys) {
        if (k.sharing != Sharing::StaysOnThisPc) continue;
        if (j.contains(k.key)) leftOut.push_back(k.key);
        j[k.key] = validUtf8(running.*k.field);
    }
    return printed(j);
}

bool applyOlderSettingsText(Settings& s, const std::string& text) {
    std::istringstream in(text);
    auto readBool = [&](bool& field) {
        int v;
        if (!(in >> v)) return false;
        field = v != 0;
        return true;
    };
    // The four scan flags accept only 0 or 1; anything else stops the reading.
    auto readBit = [&](bool& field) {
        int v;
        if (!(in >> v) || (v != 0 && v != 1)) return false;
        field = v == 1;
        return true;
    };
    auto readFloat = [&](float& field) { return static_cast<bool>(in >> field); };

    Settings t = s;
    int count = 0;
    const bool ok = readBool(t.dryRun) && readBool(t.confirmClean) && readBool(t.clearLogOnAction) &&
                    readBool(t.rgbFadeEnabled) && readFloat(t.rgbFadeSpeed) && readBool(t.liveStats) &&
                    readBool(t.autoRestorePoint) && readBool(t.explainMode) && readBool(t.gameLock) &&
                    readBool(t.toasts) && readBool(t.firstRunDone) && readBool(t.scheduleOn) &&
                    static_cast<bool>(in >> t.scheduleHour) && readBit(t.scanChrome) && readBit(t.scanEdge) &&
                    readBit(t.scanBrave) && readBit(t.scanFirefox) && readFloat(t.accentR) && readFloat(t.accentG) &&
                    readFloat(t.accentB) && static_cast<bool>(in >> count);
    // Values read before a failure still count, as the stream-based original did.
    s = t;
    if (!ok) return false;

    std::string line;
    std::getline(in, line);  // rest of the count's line
    s.whitelist.clear();
    for (int i = 0; i < count && std::getline(in, line); ++i) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) s.whitelist.push_back(line);
    }
    int opera = 0, family = 0;
    if (in >> opera >> family) {
        s.scanOperaGX = opera != 0;
        s.familyMode = family != 0;
    }
    return true;
}

}  // namespace rgw
