#pragma once
// The shell: known folders, opening things, Yes/No boxes, the clipboard, the Recycle Bin.
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace rgw::platform {

enum class KnownFolder {
    LocalAppData,
    RoamingAppData,
    Profile,
    ProgramData,
    ProgramFiles,
    ProgramFilesX86,
    Windows,
    Desktop,
    Documents,
    Downloads,
    Pictures
};

// What became of a program started elevated and waited for.
struct ElevatedRun {
    bool started = false;  // false: the elevation prompt was declined or the start failed
    bool ended = false;    // it ended within the wait
};

// The program runs with another account's token than the one signed in to
// the session: a standard user who elevated with an administrator's password.
struct OtherAccount {
    std::string runsAs;    // the account the program runs as
    std::string signedIn;  // the account signed in to the session
};

class Shell {
public:
    virtual ~Shell() = default;
    virtual std::string knownFolder(KnownFolder folder) = 0;
    virtual bool open(const std::string& target) = 0;  // URL or file with the default handler
    // Elevated start; arguments are the program's own (never outside text).
    virtual bool runAs(const std::string& exe, const std::string& arguments = {}) = 0;
    // Starts a program elevated in a normal window and waits up to timeoutMs for it to end.
    virtual ElevatedRun runAsAndWait(const std::string& exe, uint32_t timeoutMs);
    // Opens a page in a chromeless browser window (Edge/Chromium --app) that
    // keeps its profile in profileFolder, apart from the user's own browsing,
    // else in the default browser. False when nothing could be opened.
    virtual bool openAppWindow(const std::string& url, const std::string& profileFolder) = 0;
    virtual bool askYesNo(const std::string& title, const std::string& text) = 0;
    virtual bool setClipboardText(const std::string& text) = 0;
    virtual bool clearClipboard() = 0;
    // The account's temporary folder (GetTempPath); by default LocalAppData\Temp.
    virtual std::string tempFolder();
    // Empties the Recycle Bin of every drive without confirmation, progress or sound.
    virtual bool emptyRecycleBin();
    // Runs a batch script hidden with the system's own cmd.exe, in the
    // script's folder, without waiting for it; `variables` are added to (or
    // replace, ignoring case) the environment it inherits. False when it could
    // not be started.
    virtual bool startHidden(const std::string& path,
                             const std::vector<std::pair<std::string, std::string>>& variables) {
        (void)path;
        (void)variables;
        return false;
    }
    // Set when the program runs as another account than the session's
    // signed-in user; empty when it is the same account or that cannot be told.
    virtual std::optional<OtherAccount> otherAccount() { return std::nullopt; }

    // Where the shell notes a fallback it took (a route that failed, so
    // another was used), for the run's log.
    void setNotes(std::function<void(const std::string&)> sink) {
        std::lock_guard lock(notesMutex_);
        notes_ = std::move(sink);
    }

protected:
    void note(const std::string& text) const {
        std::function<void(const std::string&)> sink;
        {
            std::lock_guard lock(notesMutex_);
            sink = notes_;
        }
        if (sink) sink(text);
    }

private:
    mutable std::mutex notesMutex_;
    std::function<void(const std::string&)> notes_;
};

// ---- default bodies

inline std::string Shell::tempFolder() {
    return knownFolder(KnownFolder::LocalAppData) + "\\Temp";
}

inline ElevatedRun Shell::runAsAndWait(const std::string& exe, uint32_t timeoutMs) {
    (void)timeoutMs;
    return {runAs(exe), false};
}

inline bool Shell::emptyRecycleBin() {
    return false;
}

}  // namespace rgw::platform
