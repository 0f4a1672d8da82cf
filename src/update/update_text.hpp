#pragma once
// The self-update's texts from outside (addresses, versions, the companion
// hash, the feed) and the swap script's lines: pure functions, no machine.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/https_address.hpp"

namespace rgw {

// The swap script waits this many rounds of about a second for the old process to end.
inline constexpr int kSwapWaitRounds = 60;

// Dotted decimal versions ("1.15.261214.0930"); empty when the text is not one.
std::optional<std::vector<uint32_t>> parseVersion(const std::string& text);
// Whether offered is a later version than current; false when either is not a version.
bool isNewerVersion(const std::string& offered, const std::string& current);

// The companion's hash: the value of "sha256" (else "hash") when the text is a
// JSON object, else the first token of a one-line text (a file name may follow
// it). Accepted only when that is one whole token of 64 hex digits; the answer
// is lower case, empty when refused.
std::string normaliseHash(const std::string& text);

// Whether a name can reach the swap script: well-formed UTF-8 without
// control characters or a double quote. Any other character is fine, since
// it travels in an environment variable (below), never in the script's text.
bool scriptSafePath(std::string_view name);

// The swap script: its lines (without line ends) and the environment
// variables that carry the names it works on. It runs in the working folder
// and moves up to the program's folder, so no folder's path is needed at
// all, and the lines are ASCII, so the console's code page cmd reads them in
// never matters. A value cmd expands with %NAME% is not scanned again:
// '%', '!', '&', '^' and letters of any script arrive as they are, inside
// double quotes where nothing is special to cmd.
struct SwapScript {
    std::vector<std::string> lines;
    std::vector<std::pair<std::string, std::string>> variables;
};
// For the running executable, the working folder (in the executable's
// folder; removed at the end), the system folder (System32) and the old
// process id; empty when a name can't be carried (scriptSafePath), the
// working folder is elsewhere or the pid is 0.
std::optional<SwapScript> swapScript(const std::string& exePath, const std::string& workFolder,
                                     const std::string& systemFolder, uint32_t pid);

// Whether a release signature's trusted comment names exactly this version:
// the version itself, or "rigwarden " and the version (the form older
// releases were signed with).
bool signedForVersion(std::string_view trustedComment, std::string_view version);

struct FeedOffer {
    std::string version, url, message;
};
// A feed document's offer when it offers a later version than current, at an
// address on feedHost; empty otherwise.
std::optional<FeedOffer> readFeed(const std::string& text, const std::string& current, const std::string& feedHost);

}  // namespace rgw
