#include "update/updater.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "common/detached_work.hpp"
#include "common/hex.hpp"
#include "common/text.hpp"
#include "common/version.hpp"
#include "core/app.hpp"
#include "core/command.hpp"
#include "core/page_post.hpp"
#include "platform/crypto.hpp"
#include "services/https_client.hpp"

namespace rgw {

using platform::FileError;
using platform::PathType;

namespace {

// A fresh working folder's name: 16 random hex digits.
std::string randomName() {
    uint8_t b[8];
    if (!platform::randomBytes(b, sizeof b)) return {};
    return "RGW-update-" + hexOf(b, sizeof b);
}

// The companion addresses in their documented order, all on the download's own
// host: the extension is cut in the address's last path segment only.
std::vector<std::string> companionCandidates(const std::string& url) {
    const size_t slash = url.rfind('/');
    const size_t dot = url.rfind('.');
    const bool cut = dot != std::string::npos && slash != std::string::npos && dot > slash;
    const std::string base = cut ? url.substr(0, dot) : url;
    std::vector<std::string> all = {url + ".sha256", url + ".sha256.txt"};
    if (cut) all.push_back(base + ".sha256");
    all.push_back(url + ".json");
    if (cut) all.push_back(base + ".json");
    std::vector<std::string> out;
    for (auto& c : all)
        if (std::find(out.begin(), out.end(), c) == out.end()) out.push_back(std::move(c));
    return out;
}

// The body of a GET, when the server answered 200 with at most maxBytes; the
// platform's network alone, so a detached feed check can use it too.
std::optional<std::string> fetch(platform::Network& net, const std::string& url, uint64_t maxBytes) {
    const auto a = parseHttpsAddress(url);
    if (!a) return std::nullopt;
    auto res = net.https({a->host, 443, "GET", a->path, kHttpsUserAgent, kHttpsGetHeaders, {}, maxBytes});
    if (!res.answered || res.status != 200 || res.tooLarge) return std::nullopt;
    return std::move(res.body);
}

std::optional<std::string> fetch(App& app, const std::string& url, uint64_t maxBytes) {
    return fetch(app.pc.network, url, maxBytes);
}

std::string feedHost(App& app) {
    const auto a = parseHttpsAddress(app.settings.updateFeed);
    return a ? toLower(a->host) : std::string();
}

std::string howToUpdate() {
    return std::string("Get the new exe at ") + kProductSite;
}

}  // namespace

std::vector<minisign::PublicKey> releaseKeys(App& app) {
    std::vector<minisign::PublicKey> keys;
    if (auto k = minisign::parsePublicKey(kReleasePublicKey)) keys.push_back(*k);
    std::string extra = app.settings.updateKey;
    if (app.pc.system.isAdmin()) {
        const auto v = app.pc.registry.get(platform::Hive::LocalMachine, kMachineUpdateKey, kMachineUpdateKeyValue);
        extra = v ? v->text : std::string();
    }
    if (!extra.empty())
        if (auto k = minisign::parsePublicKey(extra)) keys.push_back(*k);
    return keys;
}

bool Updater::download(App& app, const std::string& url, const std::string& destination, uint64_t maxBytes) {
    if (url.size() < 8 || !startsWith(url, "https://")) return false;
    auto& files = app.pc.files;
    files.removeFile(destination);
    const auto body = fetch(app, url, maxBytes);
    if (!body) return false;
    if (files.write(destination, *body) != FileError::None) {
        files.removeFile(destination);
        return false;
    }
    return files.type(destination) == PathType::File;
}

std::optional<std::string> Updater::fetchExpectedHash(App& app, const std::string& url, const std::string& workFolder) {
    const std::string companion = joinPath(workFolder, "RGW-update.sha256");
    for (const auto& candidate : companionCandidates(url)) {
        if (!download(app, candidate, companion, 65536)) continue;
        const auto text = app.pc.files.read(companion);
        app.pc.files.removeFile(companion);
        if (!text) continue;
        std::string hash = normaliseHash(*text);
        if (!hash.empty()) return hash;
    }
    return std::nullopt;
}

namespace {

// A name shown in a refusal: controls flattened, always UTF-8.
std::string shownName(const std::string& name) {
    return validUtf8(flattenControls(name));
}

// The refusals before anything is fetched; empty when the update may go on.
std::string refusalBeforeFetch(App& app, const std::string& url, const std::string& version, const std::string& exe) {
    const auto a = parseHttpsAddress(url);
    if (!a) return "Update URL must be https.";
    if (toLower(a->host) != feedHost(app)) return "Update address is not on the update feed's host. " + howToUpdate();
    // Never an older build, nor this one again, whatever offered it.
    if (!isNewerVersion(version, versionText()))
        return "Update refused: the offer names no version later than this one (" + versionText() + "). " +
               howToUpdate();
    // The swap script needs no folder's path, only the program's file name.
    if (const std::string name = fileName(exe); !scriptSafePath(name))
        return "The program's file name " + shownName(name) + " has characters the update can't handle. " +
               howToUpdate();
    // The new build is written beside the executable: that must be possible.
    auto& files = app.pc.files;
    const std::string probe = exe + ".new";
    if (files.write(probe, std::string()) != FileError::None)
        return "Can't update here: the program's folder can't be written. Close Rigwarden and replace it by hand, "
               "or run it as administrator once. " +
               howToUpdate();
    files.removeFile(probe);
    return {};
}

bool failIn(App& app, const std::string& folder, const std::string& text) {
    auto& files = app.pc.files;
    files.list(folder, [&](const platform::DirEntry& e) {
        if (!e.isDir) files.removeFile(joinPath(folder, e.name));
    });
    files.removeEmptyDirectory(folder);
    app.notices.issue(text);
    return false;
}

}  // namespace

bool Updater::run(App& app, const std::string& url, const std::string& version) {
    auto& files = app.pc.files;
    const std::string exe = app.pc.system.exePath();
    if (const std::string refused = refusalBeforeFetch(app, url, version, exe); !refused.empty()) {
        app.notices.issue(refused);
        return false;
    }
    // A fresh folder of its own beside the program, not in TEMP: the swap
    // script sits in it while cmd reads it line by line, so only those who
    // can replace the program itself can write there (Administrators, under
    // Program Files), and nothing another program planted is picked up.
    const std::string name = randomName();
    const std::string work = joinPath(parentPath(exe), name);
    if (name.empty() || files.type(work) != PathType::None || files.createDirectories(work) != FileError::None) {
        app.notices.issue("Update could not make its working folder.");
        return false;
    }
    const auto expected = fetchExpectedHash(app, url, work);
    if (!expected)
        return failIn(app, work,
                      "Update blocked: no SHA-256 companion (.sha256 / JSON manifest). Refusing unauthenticated "
                      "download.");
    app.notices.plain("Downloading new build...");
    const std::string download = joinPath(work, "RGW-update.exe");
    if (!Updater::download(app, url, download)) return failIn(app, work, "Update download failed.");
    // Every check and the copy beside the executable use these same bytes.
    const auto bytes = files.read(download);
    files.removeFile(download);
    if (!bytes) return failIn(app, work, "Update download failed.");
    if (bytes->size() < kMinUpdateBytes) return failIn(app, work, "Update file too small \u2014 not an exe.");
    if (bytes->compare(0, 2, "MZ") != 0) return failIn(app, work, "Update file wasn't a Windows exe.");
    const auto digest = platform::sha256(*bytes);
    if (!digest || hexOf(digest->data(), digest->size()) != *expected)
        return failIn(app, work, "Update integrity check failed (SHA-256 mismatch). File deleted.");
    const auto signature = fetch(app, url + ".minisig", 4096);
    std::string signedVersion;
    if (!signature || minisign::verify(*bytes, *signature, releaseKeys(app), &signedVersion) != minisign::Result::Valid)
        return failIn(app, work,
                      "Update signature check failed (not signed with Rigwarden's release key). File deleted.");
    // The signed comment names the build's version: an older genuine build
    // offered under a later number is not this offer.
    if (!signedForVersion(signedVersion, version))
        return failIn(
            app, work,
            "Update refused: its signature is for another version than the offered " + version + ". File deleted.");
    const std::string next = exe + ".new";
    const std::string system = joinPath(app.pc.shell.knownFolder(platform::KnownFolder::Windows), "System32");
    const auto swap = swapScript(exe, work, system, app.pc.system.processId());
    if (!swap) return failIn(app, work, "Update could not write its swap script.");
    if (files.writeDurable(next, *bytes) != FileError::None) {
        files.removeFile(next);
        return failIn(app, work, "Update could not be placed beside the program.");
    }
    std::string script;
    for (const auto& l : swap->lines) script.append(l).append("\r\n");
    const std::string scriptPath = joinPath(work, "RGW-apply.bat");
    if (files.write(scriptPath, script) != FileError::None || !app.pc.shell.startHidden(scriptPath, swap->variables)) {
        files.removeFile(next);
        return failIn(app, work, "Update could not start its swap script.");
    }
    app.notices.done("Update verified (SHA-256). Restarting...");
    return true;
}

// ---- the feed ------------------------------------------------------------------

namespace {

// What one feed check found. It runs on a detached thread that may outlive the
// App, so it reaches nothing but the platform's network; the UI thread turns
// the result into an offer or a notice.
struct FeedResult {
    std::optional<FeedOffer> offer;
    bool unsigned_ = false;  // the feed came, its signature did not hold
};

FeedResult fetchFeed(platform::Network& net, const std::string& feedUrl, const std::vector<minisign::PublicKey>& keys) {
    FeedResult r;
    const auto a = parseHttpsAddress(feedUrl);
    const std::string host = a ? toLower(a->host) : std::string();
    const auto body = fetch(net, feedUrl, 65536);
    if (host.empty() || !body) return r;
    // The offer itself must be the maker's: the feed is signed with a release key.
    const auto signature = fetch(net, feedUrl + ".minisig", 4096);
    if (!signature || minisign::verify(*body, *signature, keys) != minisign::Result::Valid) {
        r.unsigned_ = true;
        return r;
    }
    r.offer = readFeed(*body, versionText(), host);
    return r;
}

void offer(App& app, const FeedResult& r) {
    if (r.unsigned_) {
        app.notices.issue(
            "Update feed refused: its signature (.minisig) is missing or not made with Rigwarden's "
            "release key.");
        return;
    }
    if (!r.offer || r.offer->version == app.update.skippedVersion()) return;
    app.update.setOffer({true, r.offer->url, r.offer->message, r.offer->version});
}

}  // namespace

// The result slot a feed check shares with the UI thread.
struct FeedCheck {
    std::mutex lock;
    bool done = false;
    FeedResult result;
};

void checkUpdateFeed(App& app, const std::string& feedUrl, const std::vector<minisign::PublicKey>& keys) {
    offer(app, fetchFeed(app.pc.network, feedUrl, keys));
}

void updateFeedTick(App& app, uint32_t nowMs) {
    auto& u = app.update;
    if (u.feedCheck) {
        std::lock_guard lock(u.feedCheck->lock);
        if (!u.feedCheck->done) return;
        offer(app, u.feedCheck->result);
    }
    u.feedCheck.reset();
    if (u.feedChecked && nowMs - u.lastFeedCheckTick < kFeedIntervalMs) return;
    u.feedChecked = true;
    u.lastFeedCheckTick = nowMs;
    auto slot = std::make_shared<FeedCheck>();
    // The setting is read here, on the UI thread that may change it. Exit does
    // not wait for the check: its thread holds the slot, not the App.
    detached::start([&net = app.pc.network, feed = app.settings.updateFeed, keys = releaseKeys(app), slot] {
        FeedResult o;
        try {
            o = fetchFeed(net, feed, keys);
        } catch (...) {
        }
        std::lock_guard lock(slot->lock);
        slot->result = std::move(o);
        slot->done = true;
    });
    u.feedCheck = std::move(slot);
}

void postUpdateOffer(App& app) {
    auto& u = app.update;
    if (u.noticeSent) return;
    const UpdateOffer o = u.offer();
    if (!o.pending) return;
    u.noticeSent = true;
    const std::string msg = o.message.empty() ? "Update available." : o.message;
    postTo(app.host, "{\"type\":\"update\",\"avail\":true,\"url\":" + jsonQuote(o.url) +
                         ",\"ver\":" + jsonQuote(versionText()) + ",\"msg\":" + jsonQuote(msg) + "}");
    postTo(app.host, ackJson(false, true, msg, {}, {}, {}));
}

// ---- page commands -----------------------------------------------------------------

namespace {

void doUpdate(App& app, const PageMessage& m) {
    const UpdateOffer o = app.update.offer();
    // Only the offer's own address: a page script could otherwise point the updater anywhere.
    if (!m.key.empty() && m.key != o.url) {
        app.notices.issue("Update address doesn't match the offered download. " + howToUpdate());
        return;
    }
    if (!o.pending || o.url.empty()) {
        app.notices.issue("No update download URL. " + howToUpdate());
        return;
    }
    if (Updater::run(app, o.url, o.version)) {
        app.hostStop = true;
        app.requestQuit();
    }
}

void skipUpdate(App& app, const PageMessage&) {
    app.update.skip();
}

constexpr Command kUpdateCommands[] = {
    {"doUpdate", Runs::Task, doUpdate, "Download update"},
    {"skipUpdate", Runs::Inline, skipUpdate, "Skip update"},
};

}  // namespace

std::span<const Command> updateCommands() {
    return kUpdateCommands;
}

}  // namespace rgw
