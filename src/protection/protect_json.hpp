#pragma once
// The protection files' JSON: a small reader that keeps members in file
// order, and the quoting rule their writers use.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rgw::protection {

struct JsonValue {
    enum class Type { Null, Bool, Number, String, Array, Object } type = Type::Null;
    bool boolean = false;
    double number = 0;
    std::string text;
    std::vector<JsonValue> items;   // Array; an Object's member values, in file order
    std::vector<std::string> keys;  // Object: the key of each of items

    bool isObject() const { return type == Type::Object; }
    bool isArray() const { return type == Type::Array; }
    // The first member with the key, or null.
    const JsonValue* find(std::string_view key) const;
    bool boolOr(std::string_view key, bool fallback) const;
    std::string stringOr(std::string_view key) const;  // empty unless a string
    double numberOr(std::string_view key) const;       // 0 unless a number
};

// Nesting is capped at 64 levels; text after the top value is ignored.
std::optional<JsonValue> parseJson(std::string_view text);

// Quote and backslash escaped, LF/CR/TAB as \n \r \t, other bytes below 0x20
// as \u00XX; text that is not UTF-8 (a name read off the disk) gets U+FFFD
// first, so the result is always a valid JSON string.
std::string dpQuote(std::string_view utf8);

inline std::string jsonBool(bool v) {
    return v ? "true" : "false";
}

// One element of a comma-separated list, appended in steps: MinGW's GCC 12 at
// -O3 reads `"" + std::string` as an overlapping copy (-Wrestrict).
inline void appendJsonItem(std::string& list, const std::string& item) {
    if (!list.empty()) list += ',';
    list += item;
}

}  // namespace rgw::protection
