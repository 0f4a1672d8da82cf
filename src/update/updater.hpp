#pragma once
// Self-update: the feed that offers a newer build, the verified download and
// the swap script that puts it in place once the program has closed.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "update/minisign.hpp"
#include "update/update_text.hpp"

namespace rgw {

struct App;

// The release key built into the program (minisign public key). A setting may
// add one more key; none removes this one.
inline constexpr const char* kReleasePublicKey = "RWTbI6IV9ZuXoPHPytjgM5Ss6EpALekO6DazPZar3QRk/VvPk/n8C2Ep";

inline constexpr uint64_t kMinUpdateBytes = 80000;
inline constexpr uint64_t kMaxUpdateBytes = 256ull * 1024 * 1024;
inline constexpr uint32_t kFeedIntervalMs = 24u * 60 * 60 * 1000;

// Where an administrator may name one more release key for elevated runs:
// only administrators can write it, unlike the user's settings file.
inline constexpr const char* kMachineUpdateKey = "Software\\Rigwarden";
inline constexpr const char* kMachineUpdateKeyValue = "UpdateKey";

// The keys a release signature may be made with: the built-in one and one
// more. Not elevated, that is the `updateKey` setting's. Elevated, the
// settings file (which any program of the user can write) would let that
// program sign what an administrator then places in the program folder, so
// only the machine's own record counts.
std::vector<minisign::PublicKey> releaseKeys(App& app);

namespace Updater {
// GET of an https address to a file through the platform's HTTPS; fails on a
// transport failure, a status other than 200, or more than maxBytes.
bool download(App& app, const std::string& url, const std::string& destination, uint64_t maxBytes = kMaxUpdateBytes);
// The expected SHA-256 from the companion candidates, in the work folder.
std::optional<std::string> fetchExpectedHash(App& app, const std::string& url, const std::string& workFolder);
// Verifies the build at url offered as `version` (later than the running
// one, and the version its signature names), places it beside the
// executable and starts the swap script; true when the script runs (the
// caller then closes the program).
bool run(App& app, const std::string& url, const std::string& version);
}  // namespace Updater

// ---- the feed ----------------------------------------------------------------
// Takes an ended feed check's offer, and starts the check on a detached
// thread when one is due: once at start, then once a day. UI thread; never
// waits for the network, and Exit does not wait for the check.
void updateFeedTick(App& app, uint32_t nowMs);
// Fetches the feed at feedUrl and its signature (feedUrl + ".minisig", by one
// of keys) and sets the offer (the check's thread; tests call it directly).
void checkUpdateFeed(App& app, const std::string& feedUrl, const std::vector<minisign::PublicKey>& keys);
// Posts the page's one-off update message when an offer is pending and it
// has not gone out in this run. UI thread, with a page to receive it.
void postUpdateOffer(App& app);

}  // namespace rgw
