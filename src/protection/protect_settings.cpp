// The protection settings file's text and its reading, apart from the file
// work so the reader can be fuzzed on its own.
#include "protection/protect_json.hpp"
#include "protection/protection.hpp"

namespace rgw::protection {

ProtectionSettings parseProtectionSettings(std::string_view text) {
    ProtectionSettings s;
    auto v = parseJson(text);
    if (!v || !v->isObject()) return s;
    s.guard = v->boolOr("guard", s.guard);
    s.autoRestore = v->boolOr("autoRestore", s.autoRestore);
    s.startupWatch = v->boolOr("startupWatch", s.startupWatch);
    s.pauseNewStartup = v->boolOr("pauseNewStartup", s.pauseNewStartup);
    if (const JsonValue* ignored = v->find("ignored"); ignored && ignored->isArray())
        for (const auto& e : ignored->items)
            if (e.type == JsonValue::Type::String) s.ignored.push_back(e.text);
    return s;
}

std::string protectionSettingsText(const ProtectionSettings& s) {
    std::string ignored;
    for (const auto& id : s.ignored) appendJsonItem(ignored, dpQuote(id));
    std::string text = "{\"guard\":";
    text += jsonBool(s.guard);
    text += ",\"autoRestore\":" + jsonBool(s.autoRestore) + ",\"startupWatch\":" + jsonBool(s.startupWatch) +
            ",\"pauseNewStartup\":" + jsonBool(s.pauseNewStartup) + ",\"ignored\":[" + ignored + "]}\n";
    return text;
}

}  // namespace rgw::protection
