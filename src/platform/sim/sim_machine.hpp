#pragma once
// The simulated PC: a folder that stands for one Windows machine.
//   drives/<letter>/...            the drives' files
//   registry/HKEY_*.reg             the registry, "Windows Registry Editor Version 5.00" text
//   machine.json                    facts the program reads (see the README)
//   commands.json                   how console commands answer
//   journal.jsonl                   every outside effect, one JSON object per line (written)
//   tray.in                         tray clicks and hotkey presses for the program to pick up
//   instance.lock                   held (flock) by the one program running on this PC
#include <sys/stat.h>

#include <cerrno>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <regex>

#include "platform/platform.hpp"
#include "platform/sim/reg_file.hpp"
#include "platform/sim/sim_audio.hpp"
#include "platform/sim/sim_ipc.hpp"
#include "platform/sim/sim_name_index.hpp"
#include "platform/sim/sim_network.hpp"
#include "platform/way_check.hpp"

namespace rgw::platform::sim {

namespace fs = std::filesystem;

// A file of the simulated PC's own folder, whole; empty when it cannot be read.
std::string readHostFile(const fs::path& p);

// tray.in is written by checks and by a second start of the program. The
// program appends to it under an exclusive flock and the tray reads it,
// renamed, under the same lock, so a line appended while the tray takes the
// file is never lost (sim_instance.cpp).
bool appendToInbox(const fs::path& inbox, const std::string& line);
std::string readTakenInbox(const fs::path& taken);

struct Fault {
    // read, write, remove, move, list, create, stat, any; moveKeep: a move
    // copies, leaves the source and succeeds (a cross-volume MoveFileEx whose delete failed)
    std::string op;
    std::string path;  // Windows path, "*" matches any run of characters, case ignored
    FileError error = FileError::AccessDenied;
};

class SimMachine;

// Case-insensitive match where "*" stands for any run of characters.
bool globMatch(std::string_view pattern, std::string_view text);

// How a host file-system error reads as a Windows file error.
FileError fromErrorCode(const std::error_code& ec);

// While one lives, files and registry calls on its thread have Administrator
// rights: the simulated PC laying out its own files, another program, an
// elevated program it plays, or a check setting up the machine.
class AsAdministrator {
public:
    AsAdministrator() { ++depth_; }
    ~AsAdministrator() { --depth_; }
    AsAdministrator(const AsAdministrator&) = delete;
    AsAdministrator& operator=(const AsAdministrator&) = delete;
    static bool active() { return depth_ > 0; }

private:
    static thread_local int depth_;
};

// Windows' rules for a standard user, file attributes and files held open
// by running processes: sim_rules.cpp.
class SimFiles final : public Files {
public:
    explicit SimFiles(SimMachine& m);
    PathType type(const std::string& path) override;
    std::optional<std::string> read(const std::string& path, FileError* err) override;
    std::optional<std::string> readPart(const std::string& path, uint64_t offset, uint64_t maxBytes,
                                        FileError* err) override;
    FileError write(const std::string& path, const std::string& data) override;
    FileError createDirectories(const std::string& path) override;
    FileError removeFile(const std::string& path) override;
    FileError removeEmptyDirectory(const std::string& path) override;
    FileError move(const std::string& from, const std::string& to, bool replace) override;
    FileError list(const std::string& dir, const std::function<void(const DirEntry&)>& each) override;
    std::optional<DiskSpace> diskSpace(const std::string& root) override;
    bool isFixedDrive(const std::string& root) override;
    PathStatus status(const std::string& path) override;  // status and copy: sim_files_extra.cpp
    FileError copy(const std::string& from, const std::string& to) override;
    FileError copyNew(const std::string& from, const std::string& to) override;
    FileError append(const std::string& path, const std::string& data) override;
    std::unique_ptr<AppendFile> openAppend(const std::string& path, FileError* err) override;
    // Discord protection: sim_folder_watch.cpp
    FileError clearAttributes(const std::string& path) override;
    FileError setAttributes(const std::string& path, const FileAttributes& attributes) override;
    FileError copyLink(const std::string& from, const std::string& to) override;  // sim_files_extra.cpp
    std::unique_ptr<FolderWatch> watchFolders() override;

    // The host path a Windows path stands for; empty when the path is not a
    // plain drive path (no "..", no characters Windows forbids in names).
    fs::path hostPath(const std::string& windowsPath);

private:
    // A resolved path with the link status read while resolving it, so the
    // calls below need not read it again (a clean touches many thousands).
    struct HostEntry {
        fs::path path;
        int error = ENOENT;  // errno of lstat, 0 when the entry exists
        struct stat st {};   // lstat when it exists
        bool exists() const { return error == 0; }
    };
    HostEntry resolve(const std::string& windowsPath);
    // The host path of a Windows path as written (no entry read), empty as
    // for hostPath; parts: its names, when asked for.
    std::string mapped(const std::string& windowsPath, std::vector<std::string>* parts = nullptr);
    // move's common case, reading no more than it needs; nullopt where the
    // whole move must tell what happens (sim_files.cpp).
    std::optional<FileError> quickMove(const std::string& from, const std::string& to);
    FileError fault(const std::string& op, const std::string& path);
    // The host path of a file to read, or empty with *err saying why not.
    fs::path fileToRead(const std::string& path, FileError* err);
    // Elevated: refuses a change through a host symlink (a link or junction),
    // in the folders above host and, with whole, at host itself. parent: the
    // name index's read of host's folder, when the caller has taken it.
    FileError wayClear(const fs::path& host, bool whole, const NameIndex::Before* parent = nullptr);
    // The same for a resolved entry, whose own status is known already.
    FileError wayClear(const HostEntry& entry, bool whole, const NameIndex::Before* parent = nullptr);
    // ---- sim_rules.cpp
    enum class Change { Read, Create, Modify };
    // AccessDenied where a standard user may not do c to the entry at host.
    FileError rights(const fs::path& host, Change c);
    FileError rightsAt(const std::string& key, Change c);  // the same by the entry's key()
    // Rights for a change that creates host when it is missing, else modifies it.
    FileError rightsToPut(const HostEntry& e) { return rights(e.path, e.exists() ? Change::Modify : Change::Create); }
    // A standard user made host where only its maker may change it afterwards.
    void madeByUser(const fs::path& host);
    void madeByUserAt(const std::string& key);
    // InUse when a running process holds host (or, with below, a file below it).
    FileError held(const fs::path& host, bool below);
    FileError heldAt(const std::string& windowsPath, bool below);
    FileAttributes attributesOf(const fs::path& host);
    void setAttributesOf(const fs::path& host, const FileAttributes& a);  // none: forgets the entry
    void movedAttributes(const fs::path& from, const fs::path& to);       // the entry and all below it
    // The same by the keys of both ends and the target's Windows path.
    void movedAttributesAt(const std::string& from, const std::string& to, const std::string& target);
    void saveAttributes();  // with rulesMutex_ held
    std::string windowsPath(const std::string& host) const;
    std::string key(const std::string& host) const;  // windowsPath in lower case

    FileError put(const std::string& path, const std::string& data, bool append);  // write or append
    FileError copyFile(const std::string& from, const std::string& to, bool replace);
    FileError keepSource(const std::string& from, const std::string& to, bool replace);
    class Appender;
    // Free space: machine.json's figure for the drive plus what the program
    // freed and minus what it wrote since.
    struct Drive {
        bool listed = false;  // in machine.json's drives
        uint64_t total = 0;
        int64_t free = 0;  // freeBytes as configured
    };
    Drive drive(char letter);
    int64_t freeNow(char letter, const Drive& d);  // with mutex_ held
    void adjustFree(const std::string& path, int64_t delta);
    // Takes bytes of free space on path's drive for a write about to start;
    // false, taking nothing, when the drive has less free.
    bool take(const std::string& path, int64_t bytes);
    SimMachine& m_;
    std::mutex mutex_;
    std::map<char, int64_t> freeDelta_;
    NameIndex names_;
    WayCheck<char> way_;
    std::mutex rulesMutex_;
    // attributes.json: lower-case Windows path -> (the path as written, its attributes)
    std::map<std::string, std::pair<std::string, FileAttributes>> attributes_;
    std::vector<std::string> created_;  // lower-case Windows paths a standard user made in shared folders
    std::vector<std::string> grants_;   // machine.json's writableFolders, in lower case
};

class SimRegistry final : public Registry {
public:
    explicit SimRegistry(SimMachine& m);
    bool keyExists(Hive hive, const std::string& key) override;
    std::optional<RegValue> get(Hive hive, const std::string& key, const std::string& name) override;
    bool set(Hive hive, const std::string& key, const std::string& name, const RegValue& value) override;
    bool removeValue(Hive hive, const std::string& key, const std::string& name) override;
    bool removeKey(Hive hive, const std::string& key) override;
    std::vector<std::string> valueNames(Hive hive, const std::string& key) override;
    std::vector<std::string> subkeys(Hive hive, const std::string& key) override;
    // "registry set {"hive":"HKCU","key":…,"name":…,"value":…,"expand":bool}" or
    // "registry delete {"hive":…,"key":…,"name":…}", from tray.in: another
    // program changing the registry while this one runs.
    void liveInput(const std::string& line);

private:
    RegHive& hive(Hive h) { return h == Hive::CurrentUser ? hkcu_ : hklm_; }
    void persist(Hive h);
    SimMachine& m_;
    std::mutex mutex_;
    RegHive hkcu_, hklm_;
};

class SimProcesses final : public Processes {
public:
    explicit SimProcesses(SimMachine& m);
    std::vector<ProcessInfo> list() override;
    // Whether a running process holds the file at a Windows path open (with
    // below, any file below that folder); "holds" entries may hold "*".
    bool holds(const std::string& windowsPath, bool below);
    bool trimWorkingSet(uint32_t pid) override;
    bool terminate(uint32_t pid, std::string* error) override;
    // Discord protection: sim_process_close.cpp
    bool closeWindows(uint32_t pid) override;
    bool waitForExit(uint32_t pid, uint32_t ms) override;

    // The game watcher's reads and live process changes: sim_process_events.cpp.
    std::optional<uint64_t> cpuTime(uint32_t pid) override;
    std::string imagePath(uint32_t pid) override;
    // "process start {json}" or "process end PID", from tray.in.
    void liveInput(const std::string& line);
    // RTSS's shared memory as it would be with the processes' frame rates.
    std::vector<uint8_t> rtssMemory();

private:
    struct Proc {
        ProcessInfo info;
        bool denied = false;  // opening it to trim or end it fails
        double cpuLoad = 0;   // percent of the whole machine it keeps busy
        uint32_t startTick = 0;
        double fps = 0;                  // RTSS's figure for it, 0: none
        bool closesOnRequest = false;    // it quits when its windows are asked to close
        std::vector<std::string> holds;  // files it keeps open without delete sharing
    };
    Proc procFrom(const nlohmann::json& p);
    SimMachine& m_;
    std::mutex mutex_;
    std::vector<Proc> procs_;
};

class SimConsole final : public Console {
public:
    explicit SimConsole(SimMachine& m);
    // A command prints its whole output as it starts, then takes its delayMs.
    int run(const std::string& commandLine, std::string* output, uint32_t timeoutMs,
            const std::atomic<bool>* stop = nullptr) override;
    // Answered like a console command, matched against programCommandLine's text.
    int runProgram(const std::string& exe, const std::vector<std::string>& args, std::string* output,
                   uint32_t timeoutMs, const std::atomic<bool>* stop = nullptr) override;

private:
    struct Answer {
        std::regex match;
        int exit = 0;
        std::string output;
        uint32_t delayMs = 0;
    };
    SimMachine& m_;
    std::vector<Answer> answers_;
};

class SimShell final : public Shell {
public:
    explicit SimShell(SimMachine& m) : m_(m) {}
    std::string knownFolder(KnownFolder folder) override;
    std::string tempFolder() override;
    bool open(const std::string& target) override;
    bool runAs(const std::string& exe, const std::string& arguments) override;
    // Accepted when dialogAnswer is "yes"; then lays down machine.json's
    // "elevatedRun" files and ends within the wait unless it says otherwise.
    ElevatedRun runAsAndWait(const std::string& exe, uint32_t timeoutMs) override;
    bool openAppWindow(const std::string& url, const std::string& profileFolder) override;
    bool askYesNo(const std::string& title, const std::string& text) override;
    bool setClipboardText(const std::string& text) override;
    bool clearClipboard() override;
    bool emptyRecycleBin() override;  // sim_recycle.cpp
    // Journals the start with the script's text and the variables; the
    // script does not run. Refuses what Windows' adapter refuses.
    bool startHidden(const std::string& path,
                     const std::vector<std::pair<std::string, std::string>>& variables) override;
    // machine.json "sessionUser" (default `user`) is who is signed in; empty: it cannot be told.
    std::optional<OtherAccount> otherAccount() override;
    std::string clipboard();

private:
    SimMachine& m_;
    std::mutex mutex_;
    std::string clipboard_;
};

class SimTray final : public Tray {
public:
    explicit SimTray(SimMachine& m) : m_(m) {}
    bool install(TrayEvents& events, const std::string& tip) override;
    void balloon(const std::string& title, const std::string& text, BalloonIcon icon) override;
    void remove() override;
    bool pump() override;
    void waitForInput(int ms) override;
    void wake() override;

    // What a user does: "show", "menu <id>", "hotkey", "endSession" (logoff or
    // shutdown). Delivered at the next pump.
    void inject(const std::string& action);
    bool installed() const { return events_ != nullptr; }

private:
    void deliver(const std::string& action);
    SimMachine& m_;
    TrayEvents* events_ = nullptr;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<std::string> pending_;
    bool woken_ = false;
    std::optional<std::string> inboxSeen_;  // tray.in as the last pass found it unfinished
};

// One program at a time on a simulated PC: an exclusive flock on
// instance.lock in the machine folder, which the system lets go of when the
// process ends, however it ends. The hand-over to the running one is a
// "show" line in tray.in, journalled as {"kind":"instance","op":"handOver"}.
class SimInstance final : public Instance {
public:
    explicit SimInstance(SimMachine& m) : m_(m) {}
    std::unique_ptr<InstanceClaim> claim() override;
    bool askToShow() override;

private:
    SimMachine& m_;
};

class SimSystem final : public System {
public:
    explicit SimSystem(SimMachine& m) : m_(m) {}
    MemoryStatus memory() override;
    uint32_t cores() override;
    std::string computerName() override;
    bool isAdmin() override;
    std::vector<DisplayDevice> displayDevices() override;
    std::optional<bool> onBattery() override;
    uint64_t uptimeMs() override;
    std::string exePath() override;
    std::pair<int, int> screenSize() override;
    // The simulated PC's ANSI code page is Windows-1252 (sim_text.cpp).
    std::string ansiToUtf8(std::string_view text) override;
    uint32_t processId() override;  // machine.json "pid", default 4242 (sim_ipc.cpp)
    // Journals {"kind":"timer","op":"request","ms":n,"ok":b} and {"kind":"timer","op":"release","ms":n};
    // machine.json "timerRefused": true refuses the request.
    bool requestTimerResolution(uint32_t ms) override;
    void releaseTimerResolution() override;
    // Only RTSS's mapping exists, built from the processes' "fps" (sim_process_events.cpp).
    bool readSharedMemory(const std::string& name, const std::function<void(std::span<const uint8_t>)>& use) override;

private:
    SimMachine& m_;
    std::mutex timerMutex_;
    uint32_t timerHeldMs_ = 0;
};

class SimClock final : public Clock {
public:
    explicit SimClock(SimMachine& m);
    int64_t unixNow() override;
    LocalTime local(int64_t unixTime) override;
    uint32_t tickMs() override;
    // Tests move simulated time forward (or set it) without waiting; advancing
    // moves the tick count too, so the loops' timers fire.
    void advance(int64_t seconds);
    void set(const std::string& localTime);

    // A frozen clock only moves through advance() and set().
    void freeze();

private:
    std::mutex mutex_;
    bool simulated_ = false;
    int64_t offset_ = 0;  // added to the host's clock
    int64_t tickAdvanceMs_ = 0;
    std::optional<int64_t> frozenAt_;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

struct SimOptions {
    bool openBrowser = true;  // openAppWindow really starts a browser on this host
};

class SimMachine {
    // Declared first: the adapters below read them while they are constructed.
    fs::path dir_;
    nlohmann::json config_;

public:
    // Reads machine.json and commands.json; creates drives/C when missing.
    explicit SimMachine(const fs::path& dir, SimOptions options = {});
    SimMachine(const SimMachine&) = delete;
    SimMachine& operator=(const SimMachine&) = delete;

    const fs::path& dir() const { return dir_; }
    const nlohmann::json& config() const { return config_; }
    std::string user() const;
    void journal(nlohmann::json entry);
    std::vector<nlohmann::json> journalEntries() const;
    void addFault(Fault f);
    void clearFaults();  // the fault is gone, as when a backup tool lets go of a file
    std::optional<FileError> matchFault(const std::string& op, const std::string& path) const;

    SimFiles files{*this};
    SimRegistry registry{*this};
    SimProcesses processes{*this};
    SimConsole console{*this};
    SimShell shell{*this};
    SimTray tray{*this};
    SimSystem system{*this};
    SimClock clock{*this};
    SimNetwork network{*this};
    SimPrograms programs{*this};
    SimPipes pipes{*this};
    SimLoopback loopback{*this};
    SimAudio audio{*this};
    SimInstance instance{*this};
    Platform platform{files, registry, processes, console, shell,    tray,  system,  clock,
                      {},    network,  programs,  pipes,   loopback, audio, instance};
    SimOptions options;

private:
    static nlohmann::json readJson(const fs::path& p, nlohmann::json fallback);
    mutable std::mutex journalMutex_;
    mutable std::mutex faultMutex_;
    std::vector<Fault> faults_;

    friend class SimRegistry;
    friend class SimProcesses;
    friend class SimConsole;
    friend class SimClock;
};

FileError parseFileError(const std::string& name);

}  // namespace rgw::platform::sim
