#pragma once
// Machine facts the whole program reads, refreshed about every 1.5 s by
// systools/system_snapshot.
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace rgw {

// A fixed drive as the last refresh found it.
struct DriveFacts {
    char letter = 'C';
    uint64_t total = 0, free = 0;
};

struct SystemFacts {
    uint32_t ramLoad = 0;
    uint64_t totalPhys = 0, availPhys = 0;
    uint64_t diskTotal = 0, diskFree = 0;
    uint32_t cores = 0;
    std::string computerName;
    bool rebootPending = false;
    bool admin = false;
    std::string gpuName = "GPU unknown";
    bool onBattery = false;
    std::string powerLine;
    bool updateBusy = false;
    std::string updateLine;
    std::deque<uint32_t> ramHistory;  // at most 40
    std::vector<DriveFacts> drives;   // every fixed drive, A: to Z:
    std::string uptimeLine;

    int diskUsedPercent() const;
};

// The host loop refreshes the facts while tasks (Trim RAM, the hardware
// snapshot, the cleans' disk figures) refresh them too and the state snapshot
// reads them: every read and write from running code holds the lock.
struct SystemSnapshot : SystemFacts {
    mutable std::mutex lock;
    // A consistent copy taken under the lock.
    SystemFacts facts() const {
        std::lock_guard guard(lock);
        return *this;
    }
};

}  // namespace rgw
