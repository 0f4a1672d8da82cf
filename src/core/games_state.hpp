#pragma once
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace rgw {

struct GameEntry {
    std::string id, name, cover, icon, path, exe;
};

struct GamesState {
    static constexpr size_t kMaxGames = 64;
    std::atomic<bool> running{false};  // a known game is running
    std::mutex libraryLock;            // the game library lock
    std::vector<GameEntry> library;
    // Guards autoTune, tuneSnapshot and launchSeen; readers copy what they need.
    std::mutex tuneLock;
    std::set<std::string> autoTune;  // ids whose auto-tune flag is on
    std::map<std::string, std::string> tuneSnapshot;
    std::map<std::string, bool> launchSeen;  // the launch watcher already reacted to this run
    // Held for a whole tune-like change (snapshot and writes) or a rollback, so
    // a snapshot never captures half-changed values.
    std::recursive_mutex changeLock;
    // The 1 ms system timer is held for the rest of the run.
    std::atomic<bool> timerHeld{false};

    // The game watcher's findings, replaced together under watchLock.
    std::mutex watchLock;
    std::string runningExe;
    uint64_t cpuSample = 0;      // the game process's total CPU time, 100 ns units
    uint32_t cpuSampleTick = 0;  // when it was taken (0: none)
    uint32_t cpuSamplePid = 0;
};

// Results of the Edge page's tools (overlays, latency kit, readiness and so on).
struct EdgeState {
    struct Overlay {
        std::string name, exe, note;
        bool on = false;
    };
    struct Shader {
        std::string name;
        std::string path;  // absolute folder
        uint64_t bytes = 0;
    };
    struct VaultRow {
        std::string id, name;
        bool have = false;
        std::string when;
        bool aside = false;  // the configs the newest restore replaced are kept
    };
    struct Check {
        std::string name, detail;
        bool ok = false;
    };
    struct BootItem {
        std::string name, extra;
        bool on = false;
    };
    struct Readiness {
        std::string id, name, detail;
        bool ok = false;
    };
    struct Route {
        std::string name, host, detail;
        int ms = 0;
        bool ok = false;
    };
    struct Junk {
        std::string id, name, detail;
        bool bad = false;
    };

    std::mutex lock;
    bool streamer = false;
    std::string recap, boot, receipt, dna, code;
    int latScore = 0;
    int queuePing = 0;
    std::vector<Overlay> overlays;
    std::vector<Shader> shaders;
    std::vector<VaultRow> vault;
    std::vector<Check> lat;
    std::vector<BootItem> starts;
    std::vector<Readiness> checks;
    std::vector<Route> routes;
    std::vector<Junk> junk;
    std::string drvName, drvVer, drvKind = "Unknown", drvAge = "\u2014";
    std::string matchName, matchRam;
    int matchFps = 0, matchCpu = 0, shaderGb = 0;
    // The power plan streamer mode found when it went on, put back when it goes off.
    std::string streamerPlanClass, streamerPlanGuid;
    // The last health sample of this run (tick count), when one was taken.
    bool healthTaken = false;
    uint32_t healthTick = 0;
    bool shaderBalloonShown = false;  // the over-8 GB balloon, once per run
};

}  // namespace rgw
