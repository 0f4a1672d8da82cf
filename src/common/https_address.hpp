#pragma once
// An https address from outside (a setting, an update feed), split for the HTTPS client.
#include <optional>
#include <string>

namespace rgw {

// Only "https://" (lower case), a plain host name (letters, digits, dots,
// hyphens; no port, no user part) and a path of printable ASCII without spaces.
struct HttpsAddress {
    std::string host;
    std::string path;  // "/" when the address has none
};
std::optional<HttpsAddress> parseHttpsAddress(const std::string& url);

}  // namespace rgw
