#pragma once
// Where programs start with Windows, and what their files say about themselves.
#include <optional>
#include <string>
#include <vector>

namespace rgw::platform {

enum class SignState { Unknown, Signed, Unsigned };

struct Signature {
    SignState state = SignState::Unknown;
    std::string publisher;  // the signer's display name (UTF-8); may be empty
};

struct TaskAction {
    std::string path;  // the program as the task names it (environment variables unexpanded)
    std::string arguments;
};

// What a shell shortcut (.lnk) starts.
struct ShortcutTarget {
    std::string path;  // the file it starts
    std::string arguments;
};

struct ScheduledTask {
    std::string name;
    bool hidden = false;
    std::vector<TaskAction> actions;  // the actions that start a program, in the task's order
};

class Programs {
public:
    virtual ~Programs() = default;
    // The shell's Startup folder of the current user (allUsers false) or of
    // every user; empty when the shell cannot name it.
    virtual std::optional<std::string> startupFolder(bool allUsers) = 0;
    // CompanyName of the file's version resource (its first language and code
    // page); empty when the file has none or cannot be read.
    virtual std::string companyName(const std::string& path) = 0;

    // ---- Discord protection's startup inventory
    // The file's Authenticode signature: embedded first, then the system's
    // catalogs. Never goes to the network (no revocation, cached URLs only).
    virtual Signature signature(const std::string& path) {
        (void)path;
        return {};
    }
    // Tasks of the scheduler's root folder, hidden ones included; empty when
    // the scheduler cannot be reached.
    virtual std::optional<std::vector<ScheduledTask>> rootTasks() { return std::nullopt; }
    // The file a shell shortcut starts, read from the shortcut alone (never
    // resolved by searching the disk); nullopt when the file cannot be read as
    // a shortcut or starts no file (a Store app, a web address).
    virtual std::optional<ShortcutTarget> shortcutTarget(const std::string& path) {
        (void)path;
        return std::nullopt;
    }
    // %VAR% expanded from the account's environment; the text unchanged when
    // expansion fails or would exceed 4096 characters.
    virtual std::string expandEnvironment(const std::string& text) { return text; }
};

// A machine that names no Startup folder and reads no version resources.
Programs& unavailablePrograms();

}  // namespace rgw::platform
