// The startup inventory's ids and names, and the texts of its two files,
// apart from the file work so the readers can be fuzzed on their own.
#include <algorithm>
#include <cctype>

#include "common/text.hpp"
#include "protection/protect_json.hpp"
#include "protection/startup.hpp"

namespace rgw::protection {

namespace {

constexpr size_t kIdCap = 120;
constexpr size_t kIdHashPart = 17;  // '_' and 16 hex digits

// Bytes are read unsigned so that one of 0x80 or above does not sign-extend over the high bits of
// h. Both constants have to stay: ids hashed otherwise would still pass isCurrentStartupId, yet
// match nothing in a saved baseline.
uint64_t fnv1a64(std::string_view text) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

bool isHexDigit(unsigned char c) {
    return std::isxdigit(c) != 0;
}

}  // namespace

// ---- ids, names and the files' texts ----------------------------------------------

std::string startupId(std::string_view source, std::string_view name) {
    std::string raw(source);
    raw += '|';
    raw += name;
    std::string id = "s_";
    // The '|' becomes '_' too, so "HKCU Run" and "My App" give "s_HKCU_Run_My_App" before the
    // hash. The c < 0x80 test keeps the result the same under a locale whose isalnum accepts
    // higher bytes.
    for (unsigned char c : raw) id += std::isalnum(c) && c < 0x80 ? static_cast<char>(c) : '_';
    // Room for the hash: the whole id stays within 120 bytes.
    id.resize(std::min(id.size(), kIdCap - kIdHashPart));
    id += '_';
    // Zero padding keeps the hash at 16 digits, which isCurrentStartupId relies on when it takes
    // the tail by length.
    id += format("%016llx", static_cast<unsigned long long>(fnv1a64(raw)));
    return id;
}

bool isCurrentStartupId(std::string_view id) {
    // The length test comes first: 19 bytes is the least that holds "s_" and the hash part, and it
    // keeps the substr calls in range.
    if (id.size() < 2 + kIdHashPart || id.size() > kIdCap || id.substr(0, 2) != "s_") return false;
    const std::string_view tail = id.substr(id.size() - kIdHashPart);
    if (tail[0] != '_') return false;
    // Capitals are refused because %016llx writes lower case.
    for (char c : tail.substr(1))
        if (!isHexDigit(static_cast<unsigned char>(c)) || std::isupper(static_cast<unsigned char>(c))) return false;
    return true;
}

bool isOddName(std::string_view name) {
    if (name.size() > 7) {
        size_t hex = 0;
        for (unsigned char c : name) hex += isHexDigit(c);
        // A whole-number percentage: "a1b2c3d4xy" has 8 hex digits of 10, which is 80 and counts;
        // "a1b2c3xy" has 6 of 8, which is 75 and does not.
        if (hex * 100 / name.size() >= 80) return true;
    }
    const std::string lower = toLower(name);
    if (lower.size() > 3 && startsWith(lower, "svc_")) return true;
    if (lower == "update" || lower == "updater") return true;
    return lower.size() > 10 && lower.find("steamcommun") != std::string::npos;
}

std::string baselineText(const std::vector<std::string>& ids) {
    std::vector<std::string> sorted = ids;
    std::sort(sorted.begin(), sorted.end());
    // unique drops only equal neighbours, so the sort has to come first; it also makes the text
    // independent of the order of ids.
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    std::string list;
    for (const auto& id : sorted) appendJsonItem(list, dpQuote(id));
    std::string out = "{\"ids\":[";
    out += list;
    out += "]}\n";
    return out;
}

// False means the text is not a JSON object. An object without an "ids" array still reads as a
// baseline, an empty one, and items that are not strings are passed over.
bool parseBaseline(std::string_view text, std::vector<std::string>& ids) {
    ids.clear();
    const auto v = parseJson(text);
    if (!v || !v->isObject()) return false;
    if (const JsonValue* list = v->find("ids"); list && list->isArray())
        for (const auto& e : list->items)
            if (e.type == JsonValue::Type::String) ids.push_back(e.text);
    return true;
}

std::string disabledLogText(const std::vector<DisabledRecord>& records) {
    std::string out = "[\n";
    for (size_t i = 0; i < records.size(); ++i) {
        const DisabledRecord& r = records[i];
        if (i) out += ",\n";
        out += "{\"id\":";
        out += dpQuote(r.id);
        out += ",\"source\":" + dpQuote(r.source) + ",\"name\":" + dpQuote(r.name) +
               ",\"command\":" + dpQuote(r.command) + ",\"location\":" + dpQuote(r.location) +
               ",\"when\":" + dpQuote(r.when);
        // Only a value of the expandable type says so, so every other record
        // reads as it always did.
        if (r.expandable) out += ",\"expand\":true";
        out += "}";
    }
    out += "\n]\n";
    return out;
}

bool parseDisabledLog(std::string_view text, std::vector<DisabledRecord>& records) {
    records.clear();
    const auto v = parseJson(text);
    if (!v || !v->isArray()) return false;
    for (const auto& e : v->items) {
        if (!e.isObject()) continue;
        DisabledRecord r;
        r.id = e.stringOr("id");
        // The saved id only shows that the item is a record; its value is replaced below.
        if (r.id.empty()) continue;
        r.source = e.stringOr("source");
        r.name = e.stringOr("name");
        r.command = e.stringOr("command");
        r.location = e.stringOr("location");
        r.when = e.stringOr("when");
        // disabledLogText leaves the key out for a plain value, so its absence has to read as
        // false.
        r.expandable = e.boolOr("expand", false);
        // The id follows from source and name; one saved by an older release
        // (or edited) must still name the entry it stands for.
        r.id = startupId(r.source, r.name);
        records.push_back(std::move(r));
    }
    return true;
}

// expandable and returned stay out of the JSON as well. "signed" is text rather than a boolean
// because it has a third state, "unknown".
std::string startupEntryToJson(const StartupEntry& e) {
    std::string flags;
    for (const auto& f : e.flags) appendJsonItem(flags, dpQuote(f));
    std::string out = "{\"id\":";
    out += dpQuote(e.id);
    out += ",\"name\":" + dpQuote(e.name) + ",\"source\":" + dpQuote(e.source) +
           ",\"location\":" + dpQuote(e.location) + ",\"command\":" + dpQuote(e.command) +
           ",\"path\":" + dpQuote(e.path) + ",\"publisher\":" + dpQuote(e.publisher.empty() ? "Unknown" : e.publisher) +
           ",\"signed\":" + dpQuote(e.signedText) + ",\"enabled\":" + jsonBool(e.enabled) +
           ",\"canDisable\":" + jsonBool(e.canDisable) + ",\"isNew\":" + jsonBool(e.isNew) +
           ",\"targetMissing\":" + jsonBool(e.targetMissing) + ",\"flags\":[" + flags + "]}";
    return out;
}

}  // namespace rgw::protection
