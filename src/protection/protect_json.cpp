/*
 * Turns JSON text into a tree of JsonValue and quotes strings for the way back. Reader walks the
 * text once with a single position, at_, and picks the parser for each value from its first
 * character; arrays and objects call back into the same entry point one level deeper. A false from
 * any level ends the whole parse, so the position is not restored and parseJson returns nothing,
 * not a partial tree. The lookup helpers on JsonValue then read members with a fallback for a
 * missing key or a wrong type.
 */
#include "protection/protect_json.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/text.hpp"

namespace rgw::protection {

namespace {

constexpr int kMaxDepth = 64;

class Reader {
public:
    explicit Reader(std::string_view s) : s_(s) {}

    // On success at_ stands just past the value, which the array and object loops rely on to find
    // the comma or closing bracket.
    bool value(JsonValue& out, int depth) {
        // Each level of nesting is a level of recursion, so the cap keeps hostile or broken text
        // from using up the stack. The top value is depth 1; a value inside 64 open arrays would
        // be depth 65 and fails.
        if (depth > kMaxDepth) return false;
        skip();
        if (at_ >= s_.size()) return false;
        const char c = s_[at_];
        if (c == '{') return object(out, depth);
        if (c == '[') return array(out, depth);
        if (c == '"') {
            out.type = JsonValue::Type::String;
            return string(out.text);
        }
        if (word("true")) return out.type = JsonValue::Type::Bool, out.boolean = true, true;
        if (word("false")) return out.type = JsonValue::Type::Bool, out.boolean = false, true;
        if (word("null")) return out.type = JsonValue::Type::Null, true;
        return number(out);
    }

private:
    void skip() {
        while (at_ < s_.size() && (s_[at_] == ' ' || s_[at_] == '\t' || s_[at_] == '\r' || s_[at_] == '\n')) ++at_;
    }

    bool word(std::string_view w) {
        if (s_.substr(at_, w.size()) != w) return false;
        at_ += w.size();
        return true;
    }

    // Also the last resort for any character no other kind claimed: when strtod consumes nothing,
    // the text is no value and the parse fails.
    bool number(JsonValue& out) {
        // strtod needs a terminated text; a number is never longer than this.
        const std::string part(s_.substr(at_, 64));
        char* end = nullptr;
        const double d = std::strtod(part.c_str(), &end);
        if (end == part.c_str()) return false;
        // Moves on only by what strtod used: from "12,7" it takes two characters and leaves the
        // comma for the caller.
        at_ += static_cast<size_t>(end - part.c_str());
        out.type = JsonValue::Type::Number;
        out.number = d;
        return true;
    }

    // Reads four hex digits, high digit first, shifting the earlier ones up by four bits each
    // time: 00e9 gives 0xE9.
    bool hex4(unsigned& v) {
        if (at_ + 4 > s_.size()) return false;
        v = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = s_[at_++];
            v <<= 4;
            if (c >= '0' && c <= '9')
                v |= static_cast<unsigned>(c - '0');
            else if (c >= 'a' && c <= 'f')
                v |= static_cast<unsigned>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                v |= static_cast<unsigned>(c - 'A' + 10);
            else
                return false;
        }
        return true;
    }

    // Appends to out, so the caller passes an empty string. Bytes outside escapes are copied as
    // they are, without a UTF-8 check.
    bool string(std::string& out) {
        ++at_;  // the opening quote
        while (at_ < s_.size()) {
            const char c = s_[at_++];
            if (c == '"') return true;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (at_ >= s_.size()) return false;
            const char e = s_[at_++];
            switch (e) {
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u': {
                    unsigned cp = 0;
                    if (!hex4(cp)) return false;
                    if (cp >= 0xD800 && cp < 0xDC00 && s_.substr(at_, 2) == "\\u") {
                        const size_t back = at_;
                        at_ += 2;
                        unsigned low = 0;
                        if (!hex4(low)) return false;
                        if (low >= 0xDC00 && low < 0xE000)
                            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                        else
                            at_ = back;  // not a pair: the next escape stands alone
                    }
                    appendUtf8(out, cp);
                    break;
                }
                // Covers the escaped quote, backslash and slash, which stand for themselves; an
                // unknown escape is read the same way.
                default: out += e;
            }
        }
        // The text ended before the closing quote.
        return false;
    }

    bool array(JsonValue& out, int depth) {
        out.type = JsonValue::Type::Array;
        ++at_;
        skip();
        // The empty array is settled here because the loop demands a value each time round. That
        // also makes [1,] fail: after the comma, the bracket is not a value.
        if (at_ < s_.size() && s_[at_] == ']') return ++at_, true;
        for (;;) {
            JsonValue v;
            if (!value(v, depth + 1)) return false;
            out.items.push_back(std::move(v));
            skip();
            if (at_ >= s_.size()) return false;
            if (s_[at_] == ',') {
                ++at_;
                continue;
            }
            if (s_[at_] == ']') return ++at_, true;
            return false;
        }
    }

    bool object(JsonValue& out, int depth) {
        out.type = JsonValue::Type::Object;
        ++at_;
        skip();
        if (at_ < s_.size() && s_[at_] == '}') return ++at_, true;
        for (;;) {
            skip();
            if (at_ >= s_.size() || s_[at_] != '"') return false;
            std::string key;
            if (!string(key)) return false;
            skip();
            if (at_ >= s_.size() || s_[at_] != ':') return false;
            ++at_;
            JsonValue v;
            if (!value(v, depth + 1)) return false;
            // Key and value are added together, and only once the value has parsed, so keys[i]
            // always belongs to items[i]. Duplicate keys are all kept; find returns the first.
            out.keys.push_back(std::move(key));
            out.items.push_back(std::move(v));
            skip();
            if (at_ >= s_.size()) return false;
            if (s_[at_] == ',') {
                ++at_;
                continue;
            }
            if (s_[at_] == '}') return ++at_, true;
            return false;
        }
    }

    std::string_view s_;
    size_t at_ = 0;
};

}  // namespace

const JsonValue* JsonValue::find(std::string_view key) const {
    if (type != Type::Object) return nullptr;
    for (size_t i = 0; i < keys.size() && i < items.size(); ++i)
        if (keys[i] == key) return &items[i];
    return nullptr;
}

bool JsonValue::boolOr(std::string_view key, bool fallback) const {
    const JsonValue* v = find(key);
    // No conversion between types: the string "true" gives the fallback, just like a missing key.
    return v && v->type == Type::Bool ? v->boolean : fallback;
}

std::string JsonValue::stringOr(std::string_view key) const {
    const JsonValue* v = find(key);
    return v && v->type == Type::String ? v->text : std::string();
}

double JsonValue::numberOr(std::string_view key) const {
    const JsonValue* v = find(key);
    return v && v->type == Type::Number ? v->number : 0;
}

std::optional<JsonValue> parseJson(std::string_view text) {
    JsonValue v;
    Reader r(text);
    if (!r.value(v, 1)) return std::nullopt;
    return v;
}

std::string dpQuote(std::string_view utf8) {
    // Must come before escaping, since the loop below passes bytes from 0x80 up through unchanged.
    const std::string s = validUtf8(utf8);
    std::string out = "\"";
    for (const char c : s) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                // Without the cast, UTF-8 bytes are negative where char is signed and would be
                // escaped as control characters. The escape takes six characters and a terminator,
                // which fits buf.
                if (static_cast<unsigned char>(c) < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
                    out += buf;
                } else {
                    out += c;
                }
        }
    }
    return out + "\"";
}

}  // namespace rgw::protection
