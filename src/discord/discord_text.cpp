#include "discord/discord_text.hpp"

#include <cctype>
#include <climits>

#include "common/text.hpp"

namespace rgw::discord {

namespace {

// Four hex digits at text[at]; -1 when they are not there.
long hex4(std::string_view text, size_t at) {
    if (at + 4 > text.size()) return -1;
    long v = 0;
    for (size_t i = at; i < at + 4; ++i) {
        const char c = text[i];
        if (!std::isxdigit(static_cast<unsigned char>(c))) return -1;
        v = v * 16 + (std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (std::tolower(c) - 'a' + 10));
    }
    return v;
}

// Where the value of "key": begins, past the colon and any spaces; npos when the key is absent.
size_t valueStart(std::string_view text, std::string_view key) {
    // Built by appends: GCC 12's -Wrestrict misreads "..." + std::string at -O3.
    std::string needle;
    needle.reserve(key.size() + 3);
    needle += '"';
    needle += key;
    needle += "\":";
    size_t at = text.find(needle);
    if (at == std::string_view::npos) return at;
    at += needle.size();
    while (at < text.size() && text[at] == ' ') ++at;
    return at;
}

}  // namespace

std::string textValue(std::string_view text, std::string_view key) {
    size_t at = valueStart(text, key);
    if (at >= text.size() || text[at] != '"') return {};
    std::string out;
    for (++at; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '"') return out;
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++at >= text.size()) break;
        const char e = text[at];
        if (e == 'n') {
            out += '\n';
        } else if (e == 't') {
            out += '\t';
        } else if (e == 'u') {
            long cp = hex4(text, at + 1);
            if (cp < 0) {
                out += 'u';
                continue;
            }
            at += 4;
            if (cp >= 0xD800 && cp <= 0xDBFF && at + 2 < text.size() && text[at + 1] == '\\' && text[at + 2] == 'u') {
                const long low = hex4(text, at + 3);
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    at += 6;
                }
            }
            if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0xFFFD;  // a lone half of a pair
            appendUtf8(out, static_cast<uint32_t>(cp));
        } else {
            out += e;
        }
    }
    return {};  // the string never ends
}

long long numberValue(std::string_view text, std::string_view key) {
    size_t at = valueStart(text, key);
    if (at >= text.size()) return 0;
    const bool negative = text[at] == '-';
    if (negative) ++at;
    long long v = 0;
    bool any = false;
    for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at) {
        any = true;
        if (v < (LLONG_MAX - 9) / 10) v = v * 10 + (text[at] - '0');
    }
    if (!any) return 0;
    return negative ? -v : v;
}

bool isSnowflake(std::string_view id) {
    if (id.empty() || id.size() > 20) return false;
    for (unsigned char c : id)
        if (!std::isdigit(c)) return false;
    return true;
}

bool isImageHash(std::string_view hash) {
    if (hash.empty() || hash.size() > 64) return false;
    for (unsigned char c : hash)
        if (!std::isalnum(c) && c != '_') return false;
    return true;
}

std::string imageExtension(std::string_view hash) {
    return hash.size() > 2 && hash.substr(0, 2) == "a_" ? ".gif" : ".png";
}

std::string checkedCdnUrl(std::string_view url) {
    const std::string prefix = std::string("https://") + kCdnHost + "/";
    if (url.size() <= prefix.size() || url.size() > 512 || url.substr(0, prefix.size()) != prefix) return {};
    for (unsigned char c : url.substr(prefix.size()))
        if (!std::isalnum(c) && std::string_view("/_-.?=&").find(static_cast<char>(c)) == std::string_view::npos)
            return {};
    if (url.find("..") != std::string_view::npos) return {};
    return std::string(url);
}

std::string checkedInvite(std::string_view url) {
    for (std::string_view prefix : {"https://discord.gg/", "https://discord.com/invite/"}) {
        if (url.size() <= prefix.size() || url.size() > prefix.size() + 64 || url.substr(0, prefix.size()) != prefix)
            continue;
        for (unsigned char c : url.substr(prefix.size()))
            if (!std::isalnum(c) && c != '-') return {};
        return std::string(url);
    }
    return {};
}

std::string urlEncode(std::string_view text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string base64Url32(const uint8_t* b) {
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    for (size_t i = 0; i < 32; i += 3) {
        const uint32_t v =
            (uint32_t{b[i]} << 16) | (i + 1 < 32 ? uint32_t{b[i + 1]} << 8 : 0) | (i + 2 < 32 ? uint32_t{b[i + 2]} : 0);
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        if (i + 1 < 32) out += alphabet[(v >> 6) & 63];
        if (i + 2 < 32) out += alphabet[v & 63];
    }
    return out;
}

}  // namespace rgw::discord
