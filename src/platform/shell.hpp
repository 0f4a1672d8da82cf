#pragma once
// The shell: known folders, opening things, Yes/No boxes, the clipboard, the Recycle Bin.
#include <cstdint>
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

class Shell {
public:
    virtual ~Shell() = default;
    virtual std::string knownFolder(KnownFolder folder) = 0;
    virtual bool open(const std::string& target) = 0;  // URL or file with the default handler
    virtual bool runAs(const std::string& exe) = 0;    // elevated start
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
