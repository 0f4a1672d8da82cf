#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace rgw {

struct App;

struct ProcessRow {
    uint32_t pid = 0;
    std::string name;
    uint64_t workingSet = 0;
    bool locked = false;    // protected from trimming and ending
    bool selected = false;  // ticked in the fallback window
};

struct NetAdapter {
    std::string name;
    std::string ipv4;
    std::string dns;
    std::string gateway;
    std::string description = {};
    uint32_t ifIndex = 0;
    bool up = false;
};

// Where a program starts with Windows from.
enum class StartupSource { Folder = 0, HkcuRun = 1, HklmRun = 2 };

struct StartupItem {
    std::string name;      // file name (Startup folder) or value name (Run key)
    std::string location;  // "User folder", "All users folder", "HKCU Run", "HKLM Run"
    std::string command;   // full path of the file, or the value's data
    std::string detail;    // last-write date of the file, or the CompanyName of the started program
    bool enabled = true;
    StartupSource source = StartupSource::Folder;
    bool expandable = false;  // a Run value of the expandable string type, re-created as such
};

struct UndoEntry {
    int kind = 0;       // 1 startup change, 2 power plan, 4 tune
    std::string text;   // startup: the item's name; power: "bal" or "high"; tune: "tune"
    std::string extra;  // startup: "on" or "off", the state before the change; tune: the time
    // Startup changes: which item, as it is after the change (its source and,
    // for a Startup-folder file, its path after the rename), so an undo finds
    // it even under its new file name.
    int source = -1;
    std::string path = {};
};

struct GameSessionRecord {
    bool active = false;
    std::string game;
    uint32_t startTick = 0;
    uint64_t freeAtStart = 0;
    uint32_t ramPeak = 0;
};

// The debloat's app scan: what it found, and how it went.
enum class AppScan { NotRun, Found, Failed, Unfinished };

struct DebloatApps {
    std::mutex lock;
    AppScan state = AppScan::NotRun;
    std::vector<std::string> names;  // package names in the order found
};

struct SystoolsState {
    std::mutex lock;  // guards processes, adapters, the startup list, the undo stack and the texts below
    std::vector<ProcessRow> processes;  // largest working set first
    std::vector<NetAdapter> adapters;
    std::vector<StartupItem> startup;
    std::vector<UndoEntry> undo;  // newest last
    std::string publicIp = "\u2014";
    std::string verdict;  // last network diagnosis
    std::atomic<int> lastPingMs{0};
    std::atomic<double> speedMbps{0};
    std::atomic<int> undoCount{0};  // undo.size(), for readers without the lock
    std::atomic<bool> focusOn{false};
    GameSessionRecord session;  // touched by the snapshot refresh only
    DebloatApps debloatApps;
    // What the undo of a tune entry runs instead of the tunes' own rollback
    // (a test's stand-in); none runs the tunes' rollback.
    void (*rollbackTune)(App& app) = nullptr;
};

}  // namespace rgw
