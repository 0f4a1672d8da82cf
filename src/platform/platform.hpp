#pragma once
// The machine as the core sees it. Every interface speaks Windows paths and
// UTF-8 text; the win32 adapters call the real APIs, the sim adapters act on
// a simulated PC folder. The core never includes <windows.h>.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/network.hpp"
#include "platform/programs.hpp"

namespace rgw::platform {

// ---- files and folders -----------------------------------------------------

enum class FileError { None, NotFound, AccessDenied, AlreadyExists, DiskFull, InvalidPath, Other };
const char* fileErrorText(FileError e);

struct DirEntry {
    std::string name;  // the name as stored, not the full path
    bool isDir = false;
    uint64_t size = 0;
    int64_t modified = 0;  // Unix seconds
    bool isLink = false;   // a symbolic link or junction: tree walks do not enter it
};

struct DiskSpace {
    uint64_t total = 0;
    uint64_t free = 0;
    uint64_t available = 0;  // free to the caller (after quotas)
};

enum class PathType { None, File, Directory };

// One entry's own status: a link is reported, not followed.
struct PathStatus {
    PathType type = PathType::None;  // None with error None: the path does not exist
    bool link = false;
    uint64_t size = 0;
    int64_t modified = 0;
    FileError error = FileError::None;  // the status could not be read (not just absent)
};

class Files {
public:
    virtual ~Files() = default;
    virtual PathType type(const std::string& path) = 0;
    virtual std::optional<std::string> read(const std::string& path, FileError* err = nullptr) = 0;
    // Creates or truncates the file; missing parent folders are an error.
    virtual FileError write(const std::string& path, const std::string& data) = 0;
    virtual FileError createDirectories(const std::string& path) = 0;
    virtual FileError removeFile(const std::string& path) = 0;
    virtual FileError removeEmptyDirectory(const std::string& path) = 0;
    // Moves a file or folder; with replace, an existing target file is overwritten
    // in one step (the basis of atomic saves).
    virtual FileError move(const std::string& from, const std::string& to, bool replace) = 0;
    // Calls back for each entry except "." and ".."; returns the listing error.
    virtual FileError list(const std::string& dir, const std::function<void(const DirEntry&)>& each) = 0;
    virtual std::optional<DiskSpace> diskSpace(const std::string& root) = 0;
    virtual bool isFixedDrive(const std::string& root) = 0;
    // The defaults build on the calls above; adapters override them with the direct calls.
    virtual PathStatus status(const std::string& path);
    // Copies a file over any existing target.
    virtual FileError copy(const std::string& from, const std::string& to);
    // Appends to a file, creating it when missing.
    virtual FileError append(const std::string& path, const std::string& data);
};

// Writes to a temporary file beside the target and moves it over the target,
// so a failed or interrupted save leaves the previous file whole.
FileError writeFileAtomic(Files& files, const std::string& path, const std::string& data);

// ---- registry ---------------------------------------------------------------

enum class Hive { CurrentUser, LocalMachine };

enum class RegType { String, ExpandString, MultiString, Dword, Qword, Binary };

struct RegValue {
    RegType type = RegType::String;
    std::string text;                // String, ExpandString
    std::vector<std::string> lines;  // MultiString
    uint64_t number = 0;             // Dword, Qword
    std::vector<uint8_t> bytes;      // Binary

    static RegValue str(std::string s) {
        RegValue v;
        v.text = std::move(s);
        return v;
    }
    static RegValue dword(uint32_t n) {
        RegValue v;
        v.type = RegType::Dword;
        v.number = n;
        return v;
    }
    bool operator==(const RegValue&) const = default;
};

class Registry {
public:
    virtual ~Registry() = default;
    virtual bool keyExists(Hive hive, const std::string& key) = 0;
    virtual std::optional<RegValue> get(Hive hive, const std::string& key, const std::string& name) = 0;
    // Creates the key (and its parents) when missing.
    virtual bool set(Hive hive, const std::string& key, const std::string& name, const RegValue& value) = 0;
    virtual bool removeValue(Hive hive, const std::string& key, const std::string& name) = 0;
    virtual bool removeKey(Hive hive, const std::string& key) = 0;  // with its subkeys
    virtual std::vector<std::string> valueNames(Hive hive, const std::string& key) = 0;
    virtual std::vector<std::string> subkeys(Hive hive, const std::string& key) = 0;
};

// ---- processes and console commands -----------------------------------------

struct ProcessInfo {
    uint32_t pid = 0;
    std::string name;  // image name, e.g. "steam.exe"
    std::string path;  // full image path, empty when it cannot be read
    uint64_t workingSet = 0;
    // Opened for query and memory read, and its counters read. Processes of
    // other accounts and protected ones are not, and the tools leave them alone.
    bool readable = true;
};

class Processes {
public:
    virtual ~Processes() = default;
    virtual std::vector<ProcessInfo> list() = 0;
    virtual bool trimWorkingSet(uint32_t pid) = 0;
    // Ends the process with exit code 0. On failure, *error (when given) gets
    // the system's text for why.
    virtual bool terminate(uint32_t pid, std::string* error = nullptr) = 0;
};

class Console {
public:
    virtual ~Console() = default;
    // Runs a complete command line hidden. Appends what it prints to *output
    // when output is given. Returns the exit code, -1 when it could not start,
    // 259 when it still runs after the time limit.
    virtual int run(const std::string& commandLine, std::string* output, uint32_t timeoutMs) = 0;
};

// ---- shell ------------------------------------------------------------------

enum class KnownFolder {
    LocalAppData,
    RoamingAppData,
    Profile,
    ProgramData,
    ProgramFiles,
    ProgramFilesX86,
    Windows,
    Desktop,
    Documents
};

class Shell {
public:
    virtual ~Shell() = default;
    virtual std::string knownFolder(KnownFolder folder) = 0;
    virtual bool open(const std::string& target) = 0;  // URL or file with the default handler
    virtual bool runAs(const std::string& exe) = 0;    // elevated start
    // Opens a page in a chromeless browser window (Edge/Chromium --app), else
    // the default browser. False when nothing could be opened.
    virtual bool openAppWindow(const std::string& url) = 0;
    virtual bool askYesNo(const std::string& title, const std::string& text) = 0;
    virtual bool setClipboardText(const std::string& text) = 0;
    virtual bool clearClipboard() = 0;
    // The account's temporary folder (GetTempPath); by default LocalAppData\Temp.
    virtual std::string tempFolder();
    // Empties the Recycle Bin of every drive without confirmation, progress or sound.
    virtual bool emptyRecycleBin();
};

// ---- tray, hotkey and the UI thread's message pump ----------------------------

enum class BalloonIcon { Info, Warning, Error };

class TrayEvents {
public:
    virtual ~TrayEvents() = default;
    virtual void trayShow() = 0;            // left click, double click, menu "Show"
    virtual void trayMenu(int itemId) = 0;  // ids of the tray menu
    virtual void hotkey() = 0;              // Ctrl+Shift+Q
};

class Tray {
public:
    virtual ~Tray() = default;
    // Adds the icon and registers the hotkey; false when the icon could not be added.
    virtual bool install(TrayEvents& events, const std::string& tip) = 0;
    virtual void balloon(const std::string& title, const std::string& text, BalloonIcon icon) = 0;
    virtual void remove() = 0;
    // Delivers pending tray and hotkey events on the calling (UI) thread.
    // False when the thread was asked to quit.
    virtual bool pump() = 0;
    // Sleeps until input arrives, wake() is called, or ms pass.
    virtual void waitForInput(int ms) = 0;
    virtual void wake() = 0;  // any thread
};

// ---- system facts ------------------------------------------------------------

struct MemoryStatus {
    uint32_t loadPercent = 0;
    uint64_t totalPhys = 0;
    uint64_t availPhys = 0;
};

struct DisplayDevice {
    std::string description;
    bool primary = false;
};

struct LocalTime {
    int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    int weekday = 4;  // 0 = Sunday
    int yearDay = 0;  // 0-based day of the year
};

class System {
public:
    virtual ~System() = default;
    virtual MemoryStatus memory() = 0;
    virtual uint32_t cores() = 0;
    virtual std::string computerName() = 0;
    virtual bool isAdmin() = 0;
    virtual std::vector<DisplayDevice> displayDevices() = 0;
    virtual std::optional<bool> onBattery() = 0;  // empty when unknown
    virtual uint64_t uptimeMs() = 0;
    virtual std::string exePath() = 0;  // Windows path of the executable
    virtual std::pair<int, int> screenSize() = 0;
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual int64_t unixNow() = 0;
    virtual LocalTime local(int64_t unixTime) = 0;
    virtual uint32_t tickMs() = 0;  // wraps like GetTickCount
    LocalTime localNow() { return local(unixNow()); }
};

// ---- everything together ------------------------------------------------------

struct Platform {
    Files& files;
    Registry& registry;
    Processes& processes;
    Console& console;
    Shell& shell;
    Tray& tray;
    System& system;
    Clock& clock;
    // Run on each background task thread as it starts (true) and ends (false):
    // the Windows build joins the thread to a multithreaded COM apartment.
    std::function<void(bool)> taskThreadHook = {};
    // A platform put together without these has no network and no Startup folders.
    Network& network = unavailableNetwork();
    Programs& programs = unavailablePrograms();
};

// ---- default bodies of the calls above that other calls can stand in for ----------

inline PathStatus Files::status(const std::string& path) {
    PathStatus s;
    s.type = type(path);
    if (s.type == PathType::File) {
        FileError err = FileError::None;
        if (auto data = read(path, &err))
            s.size = data->size();
        else
            s.error = err;
    }
    return s;
}

inline FileError Files::copy(const std::string& from, const std::string& to) {
    FileError err = FileError::None;
    auto data = read(from, &err);
    if (!data) return err == FileError::None ? FileError::Other : err;
    return write(to, *data);
}

inline FileError Files::append(const std::string& path, const std::string& data) {
    FileError err = FileError::None;
    auto old = read(path, &err);
    if (!old && err != FileError::NotFound) return err;
    return write(path, old.value_or(std::string()) + data);
}

inline std::string Shell::tempFolder() {
    return knownFolder(KnownFolder::LocalAppData) + "\\Temp";
}

inline bool Shell::emptyRecycleBin() {
    return false;
}

}  // namespace rgw::platform
