#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/files.hpp"

namespace rgw {

// One clean target: a row of the targets table.
struct CleanRow {
    std::string name;
    uint64_t bytes = 0;
    std::string reason;  // the one-line description shown beside the name
    bool selected = false;
    std::string path;  // Windows path of the folder the row stands for
    bool exists = false;
    bool userSet = false;  // the path is the account's TEMP setting, which any program of the user can change
};

struct StorageFolder {
    std::string path;
    uint64_t bytes = 0;
};

struct ScanWeek {
    int64_t time = 0;
    uint64_t bytes = 0;
};

// The summary left by the last of Clean selected, Quick Optimize or Recycle Bin.
struct ResultCard {
    std::string title;
    std::string body;
    uint64_t freeBefore = 0;
    uint64_t freeAfter = 0;
    bool visible = false;
};

struct CrashDump {
    std::string path;
    std::string date;  // "YYYY-MM-DD", local date of the last write
    uint64_t bytes = 0;
};

struct CleanState {
    std::mutex lock;  // guards everything below: the task thread replaces it while the UI reads
    std::vector<CleanRow> rows;
    std::vector<StorageFolder> folders;
    std::string status = "Ready";
    bool stale = false;             // a restore put files back since the rows were measured
    std::vector<ScanWeek> history;  // store `week` lines
    ResultCard card;
    std::vector<CrashDump> dumps;
    // The quarantine session the running clean moves files into; empty between cleans.
    // Only the task thread touches it and the names below.
    std::string openSession;
    std::string namesOf;  // the session storedNames and manifest belong to
    // Names known to be taken in it, folded as Windows compares names: the
    // manifest's own; a stored file's name is found taken by the move itself.
    std::unordered_set<std::string> storedNames;
    // Folded file name -> the first number its stored names may still take
    // (all below are taken); only for names that needed a number.
    std::unordered_map<std::string, unsigned> nextNumber;
    std::unique_ptr<platform::AppendFile> manifest;  // kept open for the whole clean
    std::string stopped;  // why the open clean stopped before its end; empty while it goes on
};

}  // namespace rgw
