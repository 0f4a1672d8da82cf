#include "protection/guard.hpp"

#include <algorithm>
#include <chrono>
#include <exception>
#include <set>

#include "common/name_compare.hpp"
#include "common/text.hpp"
#include "protection/discovery.hpp"
#include "protection/protect_json.hpp"
#include "protection/protection.hpp"
#include "protection/repair.hpp"

namespace rgw::protection {

void Guard::start(bool autoRestore) {
    autoRestore_ = autoRestore;
    std::lock_guard lock(mutex_);
    running_ = true;
    if (alive_) return;                      // running, or stopping and now carrying on
    if (thread_.joinable()) thread_.join();  // it has left its loop; what remains takes no lock
    alive_ = true;
    thread_ = std::thread(&Guard::run, this);
}

void Guard::stop() {
    running_ = false;
    std::lock_guard lock(mutex_);
    if (watch_) watch_->wake();
    cv_.notify_all();
}

void Guard::join() {
    stop();
    std::thread t;
    {
        std::lock_guard lock(mutex_);
        t = std::move(thread_);
    }
    if (t.joinable()) t.join();
}

bool Guard::pause(int ms) {
    std::unique_lock lock(mutex_);
    cv_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return !running_; });
    return running_;
}

void Guard::run() {
    // A guard that cannot watch says so once, counts as not running, and
    // tries again on a slow back-off until it can or is stopped.
    uint32_t backoff = kRetryFirstMs;
    for (;;) {
        const std::string failure = watchUntilStopped();
        if (failure.empty()) break;
        bool first;
        {
            std::lock_guard lock(mutex_);
            watch_ = nullptr;
            first = failure_.empty();
            failure_ = failure;
            failing_ = true;
        }
        if (first) {
            // Never silently: the user believes the guard is on.
            p_.events.push("guardStatus", "{\"running\":false,\"error\":" + dpQuote(failure) + "}");
            p_.alert("Discord Guard",
                     "Discord Guard stopped: " + failure + ". Open Discord Protection to turn it on again.");
        }
        if (!pause(static_cast<int>(backoff))) break;
        backoff = std::min(backoff * 2, kRetryMaxMs);
    }
    {
        std::lock_guard lock(mutex_);
        watch_ = nullptr;
        failure_.clear();
        failing_ = false;
        alive_ = false;
    }
    p_.events.push("guardStatus", "{\"running\":false}");
}

namespace {

// Core folders of installs behind links: changes there reach no watch of the flavor folders.
std::vector<std::string> linkedCores(Protection& p) {
    std::vector<std::string> out;
    for (const auto& in : findDiscordInstalls(p))
        if (in.linked) out.push_back(in.coreDir);
    return out;
}

}  // namespace

std::string Guard::watchUntilStopped() {
    try {
        // Made again when a watched folder went away and came back (Discord
        // reinstalled), a flavor is installed, or a link in an install changes.
        for (bool again = true; again;) {
            std::unique_ptr<platform::FolderWatch> watch = p_.pc.files.watchFolders();
            std::vector<std::string> dirs, absent;
            const std::string local = p_.localAppData();
            for (const char* flavor : kFlavors) {
                if (local.empty()) break;
                const std::string dir = local + "\\" + flavor;
                if (p_.pc.files.type(dir) != platform::PathType::Directory) {
                    absent.push_back(dir);
                    continue;
                }
                if (!watch) return "this PC offers no folder change notification";
                if (watch->add(dir) == platform::FileError::None) dirs.push_back(dir);
            }
            const size_t flavors = dirs.size();
            // Opening a linked folder opens what it points at: the watch follows
            // the link for reading, as discovery does, and writes nothing.
            const std::vector<std::string> linked = linkedCores(p_);
            for (const auto& core : linked)
                if (watch && watch->add(core) == platform::FileError::None) dirs.push_back(core);
            {
                std::lock_guard lock(mutex_);
                watch_ = watch.get();
                failure_.clear();
                failing_ = false;
            }
            pushWatching(flavors);
            again = watchLoop(watch.get(), dirs, absent, linked);
            std::lock_guard lock(mutex_);
            watch_ = nullptr;
        }
        return {};
    } catch (const std::exception& e) {
        return e.what()[0] ? e.what() : "unexpected error";
    } catch (...) {
        return "unexpected error";
    }
}

std::string Guard::failure() const {
    std::lock_guard lock(mutex_);
    return failure_;
}

void Guard::pushWatching(size_t count) {
    p_.events.push("guardStatus", "{\"running\":true,\"watching\":" + std::to_string(count) + "}");
}

void Guard::repaired(const std::string& path) {
    std::lock_guard lock(mutex_);
    alerted_.erase(foldName(path));
}

void Guard::exempt(const std::string& path, uint64_t contentHash) {
    std::lock_guard lock(mutex_);
    exempt_[foldName(path)] = contentHash;
    alerted_.erase(foldName(path));
}

bool Guard::watchLoop(platform::FolderWatch* watch, const std::vector<std::string>& dirs,
                      const std::vector<std::string>& absent, const std::vector<std::string>& linked) {
    std::vector<std::string> lost;  // watched folders that went away
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (!running_) return false;
        }
        for (const auto& dir : lost)
            if (p_.pc.files.type(dir) == platform::PathType::Directory) return true;
        // A flavor installed while the guard runs: four names looked at each
        // second, rather than a watch over all of the local app data folder.
        for (const auto& dir : absent)
            if (p_.pc.files.type(dir) == platform::PathType::Directory) return true;
        if (dirs.empty()) {
            pause(1000);
            continue;
        }
        const platform::FolderWaitResult r = watch->wait(1000);
        // Never silently: the count the page shows drops until the folder is back.
        const size_t flavors = dirs.size() - linked.size();
        for (const size_t i : r.failed)
            if (i < dirs.size() && std::find(lost.begin(), lost.end(), dirs[i]) == lost.end()) lost.push_back(dirs[i]);
        if (!r.failed.empty()) {
            size_t lostFlavors = 0;
            for (const auto& dir : lost)
                lostFlavors += std::find(dirs.begin(), dirs.begin() + flavors, dir) != dirs.begin() + flavors;
            pushWatching(flavors - lostFlavors);
        }
        // One loader named several times in one batch is looked at once.
        std::vector<std::string> paths;
        std::set<std::string> seen;
        auto consider = [&](const std::string& path) {
            if (seen.insert(foldName(path)).second) paths.push_back(path);
        };
        // Too many changes to list: every loader may have changed, so all are looked at.
        bool everyLoader = !r.overflowed.empty();
        bool layout = everyLoader;  // app, module or core folders came or went
        for (const auto& c : r.changes) {
            if (c.folder >= dirs.size()) continue;
            const size_t cut = c.name.find_last_of("\\/");
            const std::string last = cut == std::string::npos ? c.name : c.name.substr(cut + 1);
            if (c.folder < flavors && std::count(c.name.begin(), c.name.end(), '\\') <= 3) layout = true;
            // package.json names the file Discord's core runs: a change to it is judged with its loader.
            const bool loader = iequals(last, "index.js");
            if (!loader && !iequals(last, "package.json")) continue;
            // A name still in its 8.3 form (APP-10~1.900\...) matches no
            // install's path: every loader is looked at instead.
            if (c.name.find('~') != std::string::npos)
                everyLoader = true;
            else
                consider(dirs[c.folder] + "\\" + (cut == std::string::npos ? "" : c.name.substr(0, cut + 1)) +
                         "index.js");
        }
        if (everyLoader)
            for (const auto& in : findDiscordInstalls(p_)) consider(in.path);
        for (const auto& path : paths) {
            if (!running_) return false;
            check(path);
        }
        // A link put in (or taken out of) an install: its target is watched from now on.
        if (layout && linkedCores(p_) != linked) return true;
    }
}

void Guard::check(const std::string& path) {
    if (!pause(300)) return;  // let the writer finish
    DiscordInstall in;
    const std::string key = foldName(path);
    if (!findInstall(p_, path, in) || !in.tampered()) {
        // Seen stock (or gone): whatever comes next is a new change.
        std::lock_guard lock(mutex_);
        alerted_.erase(key);
        return;
    }
    if (!pause(700)) return;
    // An update that rewrote the loader is stock again by now.
    if (!findInstall(p_, path, in) || !in.tampered()) return;

    {
        std::lock_guard lock(mutex_);
        // What the user put back from the quarantine stays until it changes again.
        if (const auto it = exempt_.find(key); it != exempt_.end()) {
            if (it->second == in.contentHash) return;
            exempt_.erase(it);
        }
        // The same bytes already alerted, with no repair or stock loader seen since.
        if (!autoRestore_ && alerted_.count(key) && alerted_[key] == in.contentHash) return;
    }

    bool restored = false, rewriting = false;
    std::string qid, error;
    if (autoRestore_) {
        const int64_t now = p_.pc.clock.unixNow();
        auto& times = autoRepairs_[key];
        std::erase_if(times, [&](int64_t t) { return now - t >= kAutoRepairWindowSeconds; });
        // Repaired again all the same: a stealer that rewrites the loader
        // would otherwise get to keep it.
        rewriting = times.size() >= kAutoRepairLimit;
        const RepairResult rep = repairCore(p_, in.path, true);
        restored = rep.ok;
        if (!rep.qids.empty()) qid = rep.qids.front();
        error = rep.error;
        if (rep.ok) times.push_back(now);
    }
    {
        std::lock_guard lock(mutex_);
        if (!restored) alerted_[key] = in.contentHash;
    }
    p_.events.push("guardAlert", "{\"path\":" + dpQuote(in.path) + ",\"flavor\":" + dpQuote(in.flavor) +
                                     ",\"sizeText\":" + dpQuote(sizeText(in.size)) +
                                     ",\"mtime\":" + dpQuote(timeText(p_.pc.clock, in.mtime)) +
                                     ",\"restored\":" + (restored ? "true" : "false") + ",\"qid\":" + dpQuote(qid) +
                                     ",\"error\":" + dpQuote(error) + ",\"extras\":" +
                                     std::to_string(in.extras.size()) + (rewriting ? ",\"rewriting\":true}" : "}"));
    if (rewriting)
        p_.alert("Discord Guard", kRewritingText);
    else
        p_.alert("Discord Guard", restored ? "Discord's files were changed. RGW put the clean file back. Change your "
                                             "Discord password."
                                           : "Discord's files were changed. Open Discord Protection to repair them.");
}

}  // namespace rgw::protection
