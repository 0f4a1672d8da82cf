#include "common/name_compare.hpp"

#include <cstdint>

namespace rgw {

namespace {

// Upper case of one code point by the simple one-to-one mappings; a letter
// whose upper case is more than one character (ß) stays as it is, as Windows
// keeps it.
char32_t upper(char32_t c) {
    if (c < 0x80) return c >= 'a' && c <= 'z' ? c - 0x20 : c;
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;  // à..þ
    if (c == 0xFF) return 0x178;                               // ÿ
    if (c == 0xB5) return 0x39C;                               // micro sign
    if (c >= 0x100 && c <= 0x17F) {
        // Pairs upper/lower, with the pairs' parity changing at the two gaps.
        if ((c >= 0x100 && c <= 0x12F) || (c >= 0x132 && c <= 0x137) || (c >= 0x14A && c <= 0x177))
            return c % 2 ? c - 1 : c;
        if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return c % 2 ? c : c - 1;
        return c;
    }
    if (c >= 0x370 && c <= 0x3FF) {  // Greek
        if (c >= 0x3B1 && c <= 0x3C9) return c == 0x3C2 ? 0x3A3 : c - 0x20;
        if (c == 0x3AC) return 0x386;
        if (c >= 0x3AD && c <= 0x3AF) return c - 0x25;
        if (c == 0x3CC) return 0x38C;
        if (c == 0x3CD || c == 0x3CE) return c - 0x3F;
        if (c == 0x3CA || c == 0x3CB) return c - 0x20;
        return c;
    }
    if (c >= 0x400 && c <= 0x4FF) {  // Cyrillic
        if (c >= 0x430 && c <= 0x44F) return c - 0x20;
        if (c >= 0x450 && c <= 0x45F) return c - 0x50;
        if ((c >= 0x460 && c <= 0x481) || (c >= 0x48A && c <= 0x4BF) || (c >= 0x4D0 && c <= 0x4FF))
            return c % 2 ? c - 1 : c;
        if (c >= 0x4C1 && c <= 0x4CE) return c % 2 ? c : c - 1;
        if (c == 0x4CF) return 0x4C0;
        return c;
    }
    return c;
}

// Decodes one well-formed UTF-8 sequence at s[i]; 0 when there is none there.
size_t decode(std::string_view s, size_t i, char32_t& c) {
    const auto b = [&](size_t k) { return static_cast<uint8_t>(s[i + k]); };
    const auto cont = [&](size_t k) { return i + k < s.size() && (b(k) & 0xC0) == 0x80; };
    const uint8_t lead = b(0);
    if (lead >= 0xC2 && lead <= 0xDF && cont(1)) {
        c = ((lead & 0x1Fu) << 6) | (b(1) & 0x3Fu);
        return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF && cont(1) && cont(2)) {
        c = ((lead & 0x0Fu) << 12) | ((b(1) & 0x3Fu) << 6) | (b(2) & 0x3Fu);
        return c >= 0x800 && (c < 0xD800 || c > 0xDFFF) ? 3 : 0;
    }
    return 0;  // four-byte sequences hold no letters folded here: kept as bytes
}

void encode(char32_t c, std::string& out) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

std::string foldName(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (size_t i = 0; i < name.size();) {
        const auto byte = static_cast<uint8_t>(name[i]);
        char32_t c = byte;
        const size_t n = byte < 0x80 ? 1 : decode(name, i, c);
        if (n == 0) {
            out += name[i++];
            continue;
        }
        encode(upper(c), out);
        i += n;
    }
    return out;
}

bool sameName(std::string_view a, std::string_view b) {
    return foldName(a) == foldName(b);
}

}  // namespace rgw
