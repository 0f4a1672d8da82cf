#pragma once
// Per-feature records that only the store file carries between runs and that
// no feature folder owns yet.
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace rgw {

struct HealthSample {
    int64_t time = 0;
    int ram = 0;
    int disk = 0;
    int ping = 0;
};

struct StoreState {
    std::mutex lock;                              // the store lock: one save at a time
    int64_t lastScheduledRun = 0;                 // sched
    std::vector<HealthSample> health;             // at most 56, oldest first
    std::map<std::string, std::string> junkUndo;  // debloat undo entries
    bool loaded = false;                          // older-file loaders are no-ops once set
    // A file that exists but was not read this run is held: no save writes over
    // it until a later read of it succeeds (see store_file.cpp).
    bool storeHeld = false;    // rgw.store, or an older file still to be migrated into it
    std::string settingsHeld;  // the held settings file's path, empty when none
};

}  // namespace rgw
