#pragma once
// The self-update's texts from outside (addresses, versions, the companion
// hash, the feed) and the swap script's lines: pure functions, no machine.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rgw {

// The swap script waits this many rounds of about a second for the old process to end.
inline constexpr int kSwapWaitRounds = 60;

// An https address split for the HTTPS client. Only "https://" (lower case),
// a plain host name (letters, digits, dots, hyphens; no port, no user part)
// and a path of printable ASCII without spaces.
struct HttpsAddress {
    std::string host;
    std::string path;  // "/" when the address has none
};
std::optional<HttpsAddress> parseHttpsAddress(const std::string& url);

// Dotted decimal versions ("1.15.261214.0930"); empty when the text is not one.
std::optional<std::vector<uint32_t>> parseVersion(const std::string& text);
// Whether offered is a later version than current; false when either is not a version.
bool isNewerVersion(const std::string& offered, const std::string& current);

// The companion's hash: the value of "sha256" (else "hash") when the text is a
// JSON object, else the first token of a one-line text (a file name may follow
// it). Accepted only when that is one whole token of 64 hex digits; the answer
// is lower case, empty when refused.
std::string normaliseHash(const std::string& text);

// Whether a path can go into the swap script: printable ASCII without a
// double quote (a '%' is written doubled there).
bool scriptSafePath(std::string_view path);

// The swap script's lines (without line ends) for the running executable,
// the folder the script runs in and the old process id; empty when a path
// holds a character the script cannot carry (non-ASCII, control, quote).
std::vector<std::string> swapScriptLines(const std::string& exePath, const std::string& workFolder, uint32_t pid);

struct FeedOffer {
    std::string version, url, message;
};
// A feed document's offer when it offers a later version than current, at an
// address on feedHost; empty otherwise.
std::optional<FeedOffer> readFeed(const std::string& text, const std::string& current, const std::string& feedHost);

}  // namespace rgw
