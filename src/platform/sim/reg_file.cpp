/*
 * Turns .reg text into a map of keys and values, and such a map back into text. Reading decodes
 * the input to UTF-8, joins continued lines, then walks the lines while remembering the current
 * key, to which value lines are added; missing parent keys come last. One pair of helpers reads
 * and writes a single value's data, passing expandable and multi-line strings through UTF-16LE
 * bytes. Nothing is shared between calls.
 */
#include "platform/sim/reg_file.hpp"

#include <cctype>
#include <cstdio>
#include <sstream>

#include "common/text.hpp"

namespace rgw::platform::sim {

namespace {

// An odd byte at the end is dropped. A surrogate without its partner goes to appendUtf8 as it is.
std::string utf16leToUtf8(const uint8_t* p, size_t n) {
    std::string out;
    for (size_t i = 0; i + 1 < n; i += 2) {
        uint32_t u = p[i] | (p[i + 1] << 8);
        if (u >= 0xD800 && u < 0xDC00 && i + 3 < n) {
            const uint32_t lo = p[i + 2] | (p[i + 3] << 8);
            if (lo >= 0xDC00 && lo < 0xE000) {
                // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra step of i skips
                // the low half just used.
                u = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
                i += 2;
            }
        }
        appendUtf8(out, u);
    }
    return out;
}

std::string utf8ToUtf16le(const std::string& s) {
    std::string out;
    auto put = [&](uint32_t u) {
        out += static_cast<char>(u & 0xFF);
        out += static_cast<char>((u >> 8) & 0xFF);
    };
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        uint32_t cp = c;
        size_t len = 1;
        // The lead byte picks the length, and the test on i keeps the reads inside the string.
        if (c >= 0xF0 && i + 3 < s.size())
            cp = ((c & 0x07) << 18) | ((s[i + 1] & 0x3F) << 12) | ((s[i + 2] & 0x3F) << 6) | (s[i + 3] & 0x3F), len = 4;
        else if (c >= 0xE0 && i + 2 < s.size())
            cp = ((c & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F), len = 3;
        else if (c >= 0xC0 && i + 1 < s.size())
            cp = ((c & 0x1F) << 6) | (s[i + 1] & 0x3F), len = 2;
        i += len;
        // The reverse of the pair decoding above: 0x1F600 less 0x10000 is 0xF600, whose upper bits
        // 0x3D give D83D and lower ten bits 0x200 give DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            put(0xD800 + (cp >> 10));
            put(0xDC00 + (cp & 0x3FF));
        } else {
            put(cp);
        }
    }
    return out;
}

// Reads a quoted string starting at s[i] == '"'; i ends after the closing quote.
bool readQuoted(const std::string& s, size_t& i, std::string& out) {
    if (i >= s.size() || s[i] != '"') return false;
    ++i;
    out.clear();
    while (i < s.size()) {
        char c = s[i++];
        // The character after a backslash is taken literally, so an escaped quote does not end the
        // string. This undoes what quote() adds.
        if (c == '\\' && i < s.size()) {
            out += s[i++];
        } else if (c == '"') {
            return true;
        } else {
            out += c;
        }
    }
    return false;
}

// Blanks inside a part are dropped and empty parts skipped, so a trailing comma does no harm: "0a,
// ff," gives 10 and 255. Two digits at most keep v within a byte.
bool parseHexBytes(const std::string& text, std::vector<uint8_t>& bytes) {
    bytes.clear();
    for (const auto& part : split(text, ',')) {
        std::string t;
        for (char c : part)
            if (!std::isspace(static_cast<unsigned char>(c))) t += c;
        if (t.empty()) continue;
        if (t.size() > 2) return false;
        unsigned v = 0;
        for (char c : t) {
            if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
            v = v * 16 + static_cast<unsigned>(
                             std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (std::tolower(c) - 'a' + 10));
        }
        bytes.push_back(static_cast<uint8_t>(v));
    }
    return true;
}

// Strips the terminator that dataText writes after the text, and any further NULs at the end.
std::string utf16Bytes(const std::vector<uint8_t>& b) {
    std::string s = utf16leToUtf8(b.data(), b.size());
    while (!s.empty() && s.back() == '\0') s.pop_back();
    return s;
}

// On false v may already be changed, so the caller must discard it.
bool parseData(const std::string& data, RegValue& v) {
    if (!data.empty() && data[0] == '"') {
        size_t i = 0;
        v = RegValue::str("");
        return readQuoted(data, i, v.text);
    }
    const std::string lower = toLower(data);
    if (startsWith(lower, "dword:")) {
        const std::string digits = data.substr(6);
        // Eight hex digits are the most 32 bits hold, so with the digit check std::stoul cannot
        // throw and the cast loses nothing.
        if (digits.empty() || digits.size() > 8) return false;
        for (char c : digits)
            if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
        v = RegValue::dword(static_cast<uint32_t>(std::stoul(digits, nullptr, 16)));
        return true;
    }
    std::vector<uint8_t> bytes;
    auto hexTail = [&](size_t prefix) { return parseHexBytes(data.substr(prefix), bytes); };
    v = RegValue{};
    if (startsWith(lower, "hex:")) {
        if (!hexTail(4)) return false;
        v.type = RegType::Binary;
        v.bytes = bytes;
    } else if (startsWith(lower, "hex(2):")) {
        if (!hexTail(7)) return false;
        v.type = RegType::ExpandString;
        v.text = utf16Bytes(bytes);
    } else if (startsWith(lower, "hex(7):")) {
        if (!hexTail(7)) return false;
        v.type = RegType::MultiString;
        std::string all = utf16leToUtf8(bytes.data(), bytes.size());
        // NUL separates the strings: "a", NUL, "b", NUL, NUL gives a and b. Dropping empty pieces
        // removes the terminators, so an empty string within the list is not kept either.
        for (auto& line : split(all, '\0'))
            if (!line.empty()) v.lines.push_back(line);
    } else if (startsWith(lower, "hex(b):")) {
        if (!hexTail(7)) return false;
        v.type = RegType::Qword;
        // Lowest byte first: 01,02 gives 0x0201, or 513. Bytes after the eighth are ignored, since
        // a larger shift would be undefined.
        for (size_t i = 0; i < bytes.size() && i < 8; ++i) v.number |= static_cast<uint64_t>(bytes[i]) << (8 * i);
    } else {
        return false;
    }
    return true;
}

std::string quote(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string hexList(const std::string& bytes) {
    std::string out;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i) out += ',';
        // Without the cast a char of 0xFF could be sign-extended and print as ffffffff.
        out += format("%02x", static_cast<unsigned char>(bytes[i]));
    }
    return out;
}

std::string dataText(const RegValue& v) {
    switch (v.type) {
        case RegType::String: return quote(v.text);
        // Padded to eight digits: 255 becomes dword:000000ff.
        case RegType::Dword: return format("dword:%08x", static_cast<uint32_t>(v.number));
        case RegType::Qword: {
            std::string b;
            for (int i = 0; i < 8; ++i) b += static_cast<char>((v.number >> (8 * i)) & 0xFF);
            return "hex(b):" + hexList(b);
        }
        case RegType::Binary: return "hex:" + hexList(std::string(v.bytes.begin(), v.bytes.end()));
        // Two zero bytes make one UTF-16 terminator.
        case RegType::ExpandString: return "hex(2):" + hexList(utf8ToUtf16le(v.text) + std::string(2, '\0'));
        case RegType::MultiString: {
            std::string all;
            // Each string brings its own terminator and one more ends the list, so no lines at all
            // gives hex(7):00,00.
            for (const auto& l : v.lines) all += utf8ToUtf16le(l) + std::string(2, '\0');
            return "hex(7):" + hexList(all + std::string(2, '\0'));
        }
    }
    return "\"\"";
}

}  // namespace

RegHive parseRegFile(const std::string& raw, const std::string& root) {
    std::string text;
    // The byte order mark decides the decoding; text without one is taken as UTF-8.
    if (raw.size() >= 2 && static_cast<uint8_t>(raw[0]) == 0xFF && static_cast<uint8_t>(raw[1]) == 0xFE)
        text = utf16leToUtf8(reinterpret_cast<const uint8_t*>(raw.data()) + 2, raw.size() - 2);
    else if (raw.size() >= 3 && raw.compare(0, 3, "\xEF\xBB\xBF") == 0)
        text = raw.substr(3);
    else
        text = raw;

    // Join continuation lines (a trailing backslash), then read line by line.
    std::vector<std::string> lines;
    std::string pending;
    for (auto line : split(text, '\n')) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!pending.empty()) {
            size_t i = line.find_first_not_of(" \t");
            line = pending + (i == std::string::npos ? "" : line.substr(i));
            pending.clear();
        }
        if (!line.empty() && line.back() == '\\' && line.find('=') != std::string::npos && line[0] != '[') {
            pending = line.substr(0, line.size() - 1);
            continue;
        }
        lines.push_back(line);
    }
    // Text that ends in the middle of a continuation still yields what was gathered.
    if (!pending.empty()) lines.push_back(pending);

    RegHive hive;
    RegKey* current = nullptr;
    const std::string rootPrefix = toLower(root);
    for (const auto& line : lines) {
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[') {
            // Cleared before the header is judged, so values below a skipped header are dropped
            // and do not land in the key before it.
            current = nullptr;
            const size_t close = line.rfind(']');
            // "[-" marks a key to delete, which is skipped. Searching for the bracket from the
            // right lets a key name contain ']'.
            if (close == std::string::npos || close < 2 || line[1] == '-') continue;
            std::string full = line.substr(1, close - 1);
            const std::string lower = toLower(full);
            if (lower == rootPrefix) continue;
            // The backslash makes the root match as a whole name: with root AB, the key ABC\x is
            // not taken.
            if (!startsWith(lower, rootPrefix + "\\")) continue;
            std::string path = full.substr(root.size() + 1);
            if (path.empty()) continue;
            // A repeated header adds to the same key, which keeps its first spelling; a repeated
            // value name replaces the earlier value.
            auto& k = hive[toLower(path)];
            if (k.path.empty()) k.path = path;
            current = &k;
            continue;
        }
        if (!current) continue;
        size_t i = 0;
        std::string name;
        // '@' is the key's default value, kept under the empty name; writeRegFile turns that name
        // back into '@'.
        if (line[0] == '@') {
            i = 1;
        } else if (!readQuoted(line, i, name)) {
            continue;
        }
        if (i >= line.size() || line[i] != '=') continue;
        RegValue v;
        if (!parseData(line.substr(i + 1), v)) continue;
        current->values[toLower(name)] = {name, v};
    }
    // Every parent of a key exists too.
    std::vector<std::string> parents;
    // Parents are gathered first, so the map does not grow while it is walked.
    for (const auto& [lower, key] : hive) {
        std::string p = key.path;
        // a\b\c yields a\b, then a.
        for (size_t at; (at = p.find_last_of('\\')) != std::string::npos;) {
            p = p.substr(0, at);
            parents.push_back(p);
        }
    }
    for (const auto& p : parents) {
        // A key already there keeps its values and spelling; otherwise an empty one is made.
        auto& k = hive[toLower(p)];
        if (k.path.empty()) k.path = p;
    }
    return hive;
}

// No byte order mark is added, so parseRegFile takes the result as UTF-8. Map order puts a parent
// before its children.
std::string writeRegFile(const RegHive& hive, const std::string& root) {
    std::string out = "Windows Registry Editor Version 5.00\n\n";
    for (const auto& [lower, key] : hive) {
        out += "[" + root + "\\" + key.path + "]\n";
        for (const auto& [lname, nv] : key.values)
            out += (nv.first.empty() ? std::string("@") : quote(nv.first)) + "=" + dataText(nv.second) + "\n";
        out += "\n";
    }
    return out;
}

}  // namespace rgw::platform::sim
