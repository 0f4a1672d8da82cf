#include "update/updater.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "app/app.hpp"
#include "app/shell.hpp"
#include "common/detached_work.hpp"
#include "common/hex.hpp"
#include "common/text.hpp"
#include "common/version.hpp"
#include "platform/crypto.hpp"
#include "systools/https_client.hpp"
#include "webhost/dispatcher.hpp"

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

// The body of a GET, when the server answered 200 with at most maxBytes.
std::optional<std::string> fetch(App& app, const std::string& url, uint64_t maxBytes) {
    const auto a = parseHttpsAddress(url);
    if (!a) return std::nullopt;
    auto res = app.pc.network.https({a->host, 443, "GET", a->path, kHttpsUserAgent, kHttpsGetHeaders, {}, maxBytes});
    if (!res.answered || res.status != 200 || res.tooLarge) return std::nullopt;
    return std::move(res.body);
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
    if (!app.settings.updateKey.empty())
        if (auto k = minisign::parsePublicKey(app.settings.updateKey)) keys.push_back(*k);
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

// The refusals before anything is fetched; empty when the update may go on.
std::string refusalBeforeFetch(App& app, const std::string& url, const std::string& exe) {
    const auto a = parseHttpsAddress(url);
    if (!a) return "Update URL must be https.";
    if (toLower(a->host) != feedHost(app)) return "Update address is not on the update feed's host. " + howToUpdate();
    if (!scriptSafePath(exe) || !scriptSafePath(app.pc.shell.tempFolder()))
        return "The program's folder has characters the update can't handle. " + howToUpdate();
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

bool Updater::run(App& app, const std::string& url) {
    auto& files = app.pc.files;
    const std::string exe = app.pc.system.exePath();
    if (const std::string refused = refusalBeforeFetch(app, url, exe); !refused.empty()) {
        app.notices.issue(refused);
        return false;
    }
    // A fresh folder of its own: nothing another program planted in the
    // temporary directory is picked up.
    const std::string name = randomName();
    const std::string work = joinPath(app.pc.shell.tempFolder(), name);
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
    if (!signature || minisign::verify(*bytes, *signature, releaseKeys(app)) != minisign::Result::Valid)
        return failIn(app, work,
                      "Update signature check failed (not signed with Rigwarden's release key). File deleted.");
    const std::string next = exe + ".new";
    const auto lines = swapScriptLines(exe, work, app.pc.system.processId());
    if (lines.empty()) return failIn(app, work, "Update could not write its swap script.");
    if (files.writeDurable(next, *bytes) != FileError::None) {
        files.removeFile(next);
        return failIn(app, work, "Update could not be placed beside the program.");
    }
    std::string script;
    for (const auto& l : lines) script.append(l).append("\r\n");
    const std::string scriptPath = joinPath(work, "RGW-apply.bat");
    if (files.write(scriptPath, script) != FileError::None || !app.pc.shell.startHidden(scriptPath)) {
        files.removeFile(next);
        return failIn(app, work, "Update could not start its swap script.");
    }
    app.notices.done("Update verified (SHA-256). Restarting...");
    return true;
}

// ---- the feed ------------------------------------------------------------------

namespace {

// The feed's offer, through the platform's network alone: the check runs on
// a detached thread that may outlive the App.
std::optional<FeedOffer> fetchFeed(platform::Network& net, const std::string& feedUrl) {
    const auto a = parseHttpsAddress(feedUrl);
    if (!a) return std::nullopt;
    auto res = net.https({a->host, 443, "GET", a->path, kHttpsUserAgent, kHttpsGetHeaders, {}, 65536});
    if (!res.answered || res.status != 200 || res.tooLarge) return std::nullopt;
    return readFeed(res.body, versionText(), toLower(a->host));
}

void offer(App& app, const std::optional<FeedOffer>& o) {
    if (!o || o->version == app.update.skippedVersion()) return;
    app.update.setOffer({true, o->url, o->message, o->version});
}

}  // namespace

// The result slot a feed check shares with the UI thread.
struct FeedCheck {
    std::mutex lock;
    bool done = false;
    std::optional<FeedOffer> offer;
};

void checkUpdateFeed(App& app, const std::string& feedUrl) {
    offer(app, fetchFeed(app.pc.network, feedUrl));
}

void updateFeedTick(App& app, uint32_t nowMs) {
    auto& u = app.update;
    if (u.feedCheck) {
        std::lock_guard lock(u.feedCheck->lock);
        if (!u.feedCheck->done) return;
        offer(app, u.feedCheck->offer);
    }
    u.feedCheck.reset();
    if (u.feedChecked && nowMs - u.lastFeedCheckTick < kFeedIntervalMs) return;
    u.feedChecked = true;
    u.lastFeedCheckTick = nowMs;
    auto slot = std::make_shared<FeedCheck>();
    // The setting is read here, on the UI thread that may change it. Exit does
    // not wait for the check: its thread holds the slot, not the App.
    detached::start([&net = app.pc.network, feed = app.settings.updateFeed, slot] {
        std::optional<FeedOffer> o;
        try {
            o = fetchFeed(net, feed);
        } catch (...) {
        }
        std::lock_guard lock(slot->lock);
        slot->offer = std::move(o);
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
    postJson(app, "{\"type\":\"update\",\"avail\":true,\"url\":" + jsonQuote(o.url) +
                      ",\"ver\":" + jsonQuote(versionText()) + ",\"msg\":" + jsonQuote(msg) + "}");
    postAck(app, false, msg);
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
    if (Updater::run(app, o.url)) {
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
