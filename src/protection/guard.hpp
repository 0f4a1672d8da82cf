#pragma once
// Discord Guard: watches every Discord flavor folder on its own thread and
// reacts within about a second when a core loader stops being stock.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace rgw::platform {
class FolderWatch;
}

namespace rgw::protection {

class Protection;

inline constexpr const char* kRewritingText =
    "Something on this PC keeps rewriting Discord's files. RGW repaired them again. Run a Microsoft Defender full "
    "scan and turn off startup programs you don't know (both in Discord Protection), then change your Discord "
    "password.";

class Guard {
public:
    explicit Guard(Protection& p) : p_(p) {}
    ~Guard() { join(); }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

    // Starts the thread, or only sets the restore mode of a running guard.
    void start(bool autoRestore);
    // Returns at once: the thread ends by itself, after a repair it is in.
    void stop();
    // stop(), then waits for the thread (program end).
    void join();
    // Watching (or starting to): not while it waits to try again after a failure.
    bool running() const { return running_ && !failing_; }
    // Why the guard cannot watch, while it waits to try again; empty otherwise.
    std::string failure() const;
    void setAutoRestore(bool on) { autoRestore_ = on; }
    // Any thread. A loader just made stock: the next change to it is news,
    // even one with the very bytes alerted before.
    void repaired(const std::string& path);
    // Any thread. A loader the user restored from the quarantine stays as it
    // is while its bytes hash to contentHash; a change after that is judged again.
    void exempt(const std::string& path, uint64_t contentHash);

    // A path repaired automatically this often within this many seconds is
    // still repaired, and the user hears that something keeps rewriting it.
    static constexpr size_t kAutoRepairLimit = 2;
    static constexpr int64_t kAutoRepairWindowSeconds = 300;
    // The waits between tries of a guard that cannot watch: doubling from one
    // minute up to a quarter of an hour.
    static constexpr uint32_t kRetryFirstMs = 60 * 1000;
    static constexpr uint32_t kRetryMaxMs = 15 * 60 * 1000;

private:
    void run();
    // Watches until stopped (empty) or until it cannot (why).
    std::string watchUntilStopped();
    // True when the watches must be made again: a folder that went away is back.
    // absent: flavor folders not there yet; linked: core folders behind links, watched on their own.
    bool watchLoop(platform::FolderWatch* watch, const std::vector<std::string>& dirs,
                   const std::vector<std::string>& absent, const std::vector<std::string>& linked);
    void pushWatching(size_t count);
    void check(const std::string& path);
    bool pause(int ms);  // false when the guard is stopping

    Protection& p_;
    std::atomic<bool> running_{false};
    std::atomic<bool> autoRestore_{true};
    std::atomic<bool> failing_{false};  // failure_ is set: the thread waits to try again
    mutable std::mutex mutex_;          // the guard lock: thread, watch, alive_; never held through a wait or a repair
    std::condition_variable cv_;
    std::thread thread_;
    bool alive_ = false;
    std::string failure_;
    platform::FolderWatch* watch_ = nullptr;
    // Guard thread only.
    std::map<std::string, std::vector<int64_t>> autoRepairs_;  // folded path -> times of automatic repairs
    // Under the guard lock: folded path -> content hash last alerted, and of a user's restore.
    std::map<std::string, uint64_t> alerted_;
    std::map<std::string, uint64_t> exempt_;
};

}  // namespace rgw::protection
