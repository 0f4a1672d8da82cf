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

std::string Guard::watchUntilStopped() {
    try {
        // Made again when a watched folder went away and came back (Discord reinstalled).
        for (bool again = true; again;) {
            std::unique_ptr<platform::FolderWatch> watch = p_.pc.files.watchFolders();
            std::vector<std::string> dirs;
            const std::string local = p_.localAppData();
            for (const char* flavor : kFlavors) {
                const std::string dir = local + "\\" + flavor;
                if (local.empty() || p_.pc.files.type(dir) != platform::PathType::Directory) continue;
                if (!watch) return "this PC offers no folder change notification";
                if (watch->add(dir) == platform::FileError::None) dirs.push_back(dir);
            }
            {
                std::lock_guard lock(mutex_);
                watch_ = watch.get();
                failure_.clear();
                failing_ = false;
            }
            pushWatching(dirs.size());
            again = watchLoop(watch.get(), dirs);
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

bool Guard::watchLoop(platform::FolderWatch* watch, const std::vector<std::string>& dirs) {
    std::vector<std::string> lost;  // watched folders that went away
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (!running_) return false;
        }
        for (const auto& dir : lost)
            if (p_.pc.files.type(dir) == platform::PathType::Directory) return true;
        if (dirs.empty()) {
            pause(1000);
            continue;
        }
        const platform::FolderWaitResult r = watch->wait(1000);
        // Never silently: the count the page shows drops until the folder is back.
        for (const size_t i : r.failed)
            if (i < dirs.size() && std::find(lost.begin(), lost.end(), dirs[i]) == lost.end()) lost.push_back(dirs[i]);
        if (!r.failed.empty()) pushWatching(dirs.size() - lost.size());
        // One loader named several times in one batch is looked at once.
        std::vector<std::string> paths;
        std::set<std::string> seen;
        auto consider = [&](const std::string& path) {
            if (seen.insert(foldName(path)).second) paths.push_back(path);
        };
        // Too many changes to list: every loader may have changed, so all are looked at.
        bool everyLoader = !r.overflowed.empty();
        for (const auto& c : r.changes) {
            const size_t cut = c.name.find_last_of("\\/");
            const std::string last = cut == std::string::npos ? c.name : c.name.substr(cut + 1);
            if (c.folder >= dirs.size() || !iequals(last, "index.js")) continue;
            // A name still in its 8.3 form (APP-10~1.900\...) matches no
            // install's path: every loader is looked at instead.
            if (c.name.find('~') != std::string::npos)
                everyLoader = true;
            else
                consider(dirs[c.folder] + "\\" + c.name);
        }
        if (everyLoader)
            for (const auto& in : findDiscordInstalls(p_)) consider(in.path);
        for (const auto& path : paths) {
            if (!running_) return false;
            check(path);
        }
    }
}

void Guard::check(const std::string& path) {
    if (!pause(300)) return;  // let the writer finish
    DiscordInstall in;
    if (!findInstall(p_, path, in) || !in.tampered()) return;
    if (!pause(700)) return;
    // An update that rewrote the loader is stock again by now.
    if (!findInstall(p_, path, in) || !in.tampered()) return;

    const std::string key = foldName(in.path);
    const std::pair<uint64_t, int64_t> stamp{in.size, in.mtime};
    if (!autoRestore_ && alerted_.count(key) && alerted_[key] == stamp) return;  // the same change, seen twice

    bool restored = false;
    std::string qid, error;
    if (autoRestore_) {
        const int64_t now = p_.pc.clock.unixNow();
        auto& times = autoRepairs_[key];
        std::erase_if(times, [&](int64_t t) { return now - t >= kAutoRepairWindowSeconds; });
        if (times.size() >= kAutoRepairLimit) {
            error =
                "Changed again right after two automatic repairs, so RGW left it alone. Repair it from "
                "Discord Protection.";
        } else {
            const RepairResult rep = repairCore(p_, in.path, true);
            restored = rep.ok;
            if (!rep.qids.empty()) qid = rep.qids.front();
            error = rep.error;
            if (rep.ok) times.push_back(now);
        }
    }
    alerted_[key] = stamp;
    p_.events.push("guardAlert",
                   "{\"path\":" + dpQuote(in.path) + ",\"flavor\":" + dpQuote(in.flavor) + ",\"sizeText\":" +
                       dpQuote(sizeText(in.size)) + ",\"mtime\":" + dpQuote(timeText(p_.pc.clock, in.mtime)) +
                       ",\"restored\":" + (restored ? "true" : "false") + ",\"qid\":" + dpQuote(qid) +
                       ",\"error\":" + dpQuote(error) + ",\"extras\":" + std::to_string(in.extras.size()) + "}");
    p_.alert("Discord Guard", restored ? "Discord's files were changed. RGW put the clean file back. Change your "
                                         "Discord password."
                                       : "Discord's files were changed. Open Discord Protection to repair them.");
}

}  // namespace rgw::protection
