/*
 * Turns an audio profile into a one-line text code and reads such a code back. Writing reduces
 * game, style and name to short slugs, packs the switches into one byte and adds a check byte over
 * all of them; reading splits the text at its dashes and computes the same sum again. A wrong
 * check does not reject the code: it comes back with checkOk false for the caller to judge.
 */
#include <algorithm>
#include <cctype>

#include "audio/audio_profiles.hpp"
#include "common/text.hpp"

namespace rgw::profiles {

namespace {

constexpr const char* kPrefix = "RGWA1-";

unsigned flagsOf(const AudioProfile& p) {
    // Bits 0 to 2 hold the switches and bits 4 and 5 the low two bits of duck: loudness and raw
    // with duck 2 give 1 + 4 + 0x20 = 0x25.
    return (p.loudness ? 1u : 0u) | (p.sonic ? 2u : 0u) | (p.raw ? 4u : 0u) |
           ((static_cast<unsigned>(p.duck) & 3u) << 4);
}

unsigned checkOf(unsigned flags, const std::string& game, const std::string& style, const std::string& name) {
    // With flags 0x25 and the texts a, b and c the sum is 37 + 97 + 98 + 99 = 331, so the check is
    // 75 (4B) and the code RGWA1-a-b-254B-c.
    unsigned sum = flags;
    for (const std::string* s : {&game, &style, &name})
        for (unsigned char c : *s) sum += c;
    return sum % 256;
}

bool hexDigits(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isxdigit(c) != 0; });
}

}  // namespace

std::string profileSlug(const std::string& text, size_t maxLength) {
    std::string out;
    for (unsigned char c : text) {
        if (out.size() >= maxLength) break;
        // A dash is dropped like other punctuation, so no slug can add a separator to the code.
        if (std::isalnum(c) && c < 0x80) out += static_cast<char>(c);
        if (c == '_') out += '_';
    }
    return out.empty() ? "profile" : out;
}

std::string shareCodeOf(const AudioProfile& p) {
    const std::string game = profileSlug(p.game, 8), style = profileSlug(p.style, 12), name = profileSlug(p.name, 16);
    const unsigned flags = flagsOf(p) & 0xFF;
    std::string code = kPrefix;
    code += game;
    code += "-";
    code += style;
    code += format("-%02X%02X-", flags, checkOf(flags, game, style, name));
    code += name;
    return code;
}

std::optional<ShareCode> readShareCode(const std::string& textIn, CodeError* error) {
    std::string text = textIn;
    for (char& c : text)
        if (c == ' ' || c == '\t') c = '-';
    *error = CodeError::None;
    if (!startsWith(text, kPrefix)) {
        *error = CodeError::NotRgwa1;
        return std::nullopt;
    }
    // game-style-FFCC-name: each of the first two parts 1..31 characters, the
    // flags and check four hex digits, the name the rest up to a line break.
    const std::string rest = text.substr(6);
    const size_t d1 = rest.find('-');
    const size_t d2 = d1 == std::string::npos ? d1 : rest.find('-', d1 + 1);
    const size_t d3 = d2 == std::string::npos ? d2 : rest.find('-', d2 + 1);
    ShareCode c;
    if (d3 == std::string::npos || d1 == 0 || d1 > 31 || d2 - d1 - 1 == 0 || d2 - d1 - 1 > 31 || d3 - d2 - 1 != 4) {
        *error = CodeError::Unparsable;
        return std::nullopt;
    }
    c.game = rest.substr(0, d1);
    c.style = rest.substr(d1 + 1, d2 - d1 - 1);
    const std::string hex = rest.substr(d2 + 1, 4);
    std::string name = rest.substr(d3 + 1);
    name = name.substr(0, name.find_first_of("\r\n\v\f"));
    // Must come before std::stoul below, which throws on text that does not start with a number.
    if (!hexDigits(hex) || name.empty()) {
        *error = CodeError::Unparsable;
        return std::nullopt;
    }
    c.name = name.substr(0, 31);
    c.flags = static_cast<unsigned>(std::stoul(hex.substr(0, 2), nullptr, 16));
    c.check = static_cast<unsigned>(std::stoul(hex.substr(2), nullptr, 16));
    c.checkOk = checkOf(c.flags, c.game, c.style, c.name) == c.check;
    return c;
}

}  // namespace rgw::profiles
