#include "common/https_address.hpp"

#include "common/text.hpp"

namespace rgw {

namespace {

bool hostChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
}

}  // namespace

std::optional<HttpsAddress> parseHttpsAddress(const std::string& url) {
    if (url.size() > 2048 || !startsWith(url, "https://")) return std::nullopt;
    const std::string rest = url.substr(8);
    const size_t slash = rest.find('/');
    HttpsAddress a;
    a.host = rest.substr(0, slash);
    a.path = slash == std::string::npos ? "/" : rest.substr(slash);
    if (a.host.empty() || a.host.size() > 253) return std::nullopt;
    for (char c : a.host)
        if (!hostChar(c)) return std::nullopt;
    for (unsigned char c : a.path)
        if (c <= 0x20 || c >= 0x7F || c == '#') return std::nullopt;
    return a;
}

}  // namespace rgw
