#pragma once
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace rgw {

struct CleanRow {
    std::string name;
    uint64_t bytes = 0;
    std::string reason;
    bool selected = false;
};

struct StorageFolder {
    std::string path;
    uint64_t bytes = 0;
};

struct ScanWeek {
    int64_t time = 0;
    uint64_t bytes = 0;
};

struct CleanState {
    std::mutex lock;  // guards rows and folders: the task thread replaces them while the UI reads
    std::vector<CleanRow> rows;
    std::vector<StorageFolder> folders;
    std::string status = "Ready";
    std::vector<ScanWeek> history;  // store `week` lines
};

}  // namespace rgw
