#pragma once
// Every program that starts with Windows for this user (Run keys, the two
// Startup folders, scheduled tasks in odd places), its signature and warning
// flags, the baseline of entries the user has seen, disabling and enabling,
// and the watch that reports new entries.
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace rgw::protection {

class Protection;

struct StartupEntry {
    std::string id;
    std::string name;
    std::string source;
    std::string location;
    std::string command;
    std::string path;
    std::string publisher;
    std::string signedText = "unknown";  // "yes", "no" or "unknown"
    bool enabled = true;
    bool canDisable = false;
    bool isNew = false;
    bool targetMissing = false;
    std::vector<std::string> flags;
    bool expandable = false;  // a Run value of the expandable string type
    bool returned = false;    // live again although its record says it was turned off
    // Not in the JSON: what the scan's findings and their severity are judged by.
    bool suspiciousPlace = false;  // the program lives under AppData, Temp or Downloads
    bool vouched = false;          // validly signed, in a usual place, and no host that runs another file
};

// One entry turned off here, or by the older startup tool (the one record both read).
struct DisabledRecord {
    std::string id;
    std::string source;
    std::string name;
    std::string command;
    std::string location;
    std::string when;
    bool expandable = false;  // the Run value was of the expandable string type
};

inline constexpr const char* kBaselineFile = "startup-baseline.json";
inline constexpr const char* kDisabledFile = "startup-disabled.json";
inline constexpr const char* kSourceHkcuRun = "HKCU Run";
inline constexpr const char* kSourceHkcuRunOnce = "HKCU RunOnce";
inline constexpr const char* kSourceUserFolder = "Startup folder";
inline constexpr const char* kSourceCommonFolder = "All users Startup folder";
inline constexpr const char* kSourceTask = "Scheduled task";
inline constexpr const char* kRunKeyPath = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr const char* kOffSuffix = ".rgw-off";
// What the older startup tool adds to a Startup folder file it turns off.
inline constexpr const char* kOlderOffSuffix = ".disabled";

// "s_" + source|name with every byte but ASCII letters and digits as '_',
// cut to 103 bytes, then '_' and 16 hex digits of a hash of the exact text:
// names that read alike once replaced or cut still get their own ids.
std::string startupId(std::string_view source, std::string_view name);
// Whether an id has the current form (a baseline of the older form is rebuilt once).
bool isCurrentStartupId(std::string_view id);
bool isOddName(std::string_view name);

// The files' texts and readers, apart from the files so they can be fuzzed.
// A reader returns false for text that is not such a file.
std::string baselineText(const std::vector<std::string>& ids);
bool parseBaseline(std::string_view text, std::vector<std::string>& ids);
std::string disabledLogText(const std::vector<DisabledRecord>& records);
bool parseDisabledLog(std::string_view text, std::vector<DisabledRecord>& records);
std::string startupEntryToJson(const StartupEntry& e);

enum class FileState { Missing, Read, Unreadable, Unparseable };

class StartupInventory {
public:
    explicit StartupInventory(Protection& p) : p_(p) {}
    ~StartupInventory() { watchJoin(); }
    StartupInventory(const StartupInventory&) = delete;
    StartupInventory& operator=(const StartupInventory&) = delete;

    // The program of a command line: a quoted first part, else the shortest
    // space-delimited prefix that exists, else the text before the first space.
    std::string programOf(const std::string& command);
    // The file that runs: programOf, or for a script or loader host
    // (wscript, powershell, rundll32, ...) the script or DLL it is given.
    std::string judgedProgramOf(const std::string& command);
    std::string judgedProgram(const std::string& program, const std::string& arguments);
    bool isSuspiciousLocation(const std::string& path);
    // Under Temp or Downloads: never the usual place of a program that starts with Windows.
    bool isTransientLocation(const std::string& path);
    // The program a Startup folder file starts: a shortcut's target, else the file itself.
    std::string folderProgram(const std::string& file);
    // Publisher, and signed "yes", "no" or "unknown".
    std::string signatureOf(const std::string& path, std::string& signedText);

    // The whole inventory with signatures and flags (slow: run it on a worker).
    std::vector<StartupEntry> list();
    bool disable(const std::string& id, std::string& error);
    bool enable(const std::string& id, std::string& error);
    void allow(const std::string& id);
    void saveBaselineFromInventory(const std::vector<StartupEntry>& entries);
    // The baseline's ids and how the file read.
    FileState readBaseline(std::vector<std::string>& ids);

    // The one record of disabled Run entries, shared with the older startup tool.
    std::vector<DisabledRecord> disabledRecords();
    // Adds (replacing one of the same id) or removes a record; false when the
    // record could not be written (an unreadable record is never overwritten).
    bool addDisabled(const DisabledRecord& r);
    bool removeDisabled(const std::string& id);

    // Starts the thread, or only sets pause-new of a running watch.
    void watchStart(bool pauseNew);
    // Returns at once; the thread ends after a check it is in.
    void watchStop();
    void watchJoin();  // stop, then wait for the thread (program end)
    bool watchRunning() const { return running_; }
    // The watch's steps, also run by tests without the thread: the first
    // inventory (a missing baseline becomes the current one), then one check.
    void watchBegin();
    void watchCheck();

    static constexpr int kWatchStepMs = 100;
    static constexpr int kWatchSteps = 80;

private:
    std::vector<StartupEntry> collect(bool withTasksAndSignatures);
    // The program as written (expanded, not yet collapsed) and the text after it.
    std::string splitProgram(const std::string& command, std::string& rest);
    void finish(std::vector<StartupEntry>& list);
    FileState readBaselineLocked(std::vector<std::string>& ids);
    bool writeBaselineLocked(std::vector<std::string> ids);
    void addToBaselineLocked(const std::string& id);
    FileState readDisabledLocked(std::vector<DisabledRecord>& records);
    bool writeDisabledLocked(const std::vector<DisabledRecord>& records);
    void watchLoop();
    bool exists(const std::string& path);
    bool enableOlderOff(const std::string& id, std::string& error);  // under the inventory lock

    Protection& p_;
    std::mutex mutex_;  // the inventory lock: inventory, disable, enable and both files
    std::atomic<bool> running_{false};
    std::atomic<bool> pauseNew_{true};
    std::mutex watchMutex_;  // the thread object, the wake-up and the alerted ids
    std::condition_variable wake_;
    std::thread thread_;
    bool alive_ = false;                  // the thread has not yet decided to end
    std::set<std::string> alerted_;       // ids alerted in this run
    std::map<std::string, int> returns_;  // ids paused again after coming back, and how often
    // Under the inventory lock: each Run entry's command as the last inventory
    // showed it, so disabling acts only on the value the user saw.
    std::map<std::string, std::string> shown_;
};

}  // namespace rgw::protection
