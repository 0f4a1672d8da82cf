#pragma once
// Discord protection's process-wide state: folders, the event channel, the
// quarantine lock, the guard and the workers that run commands off the UI thread.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.hpp"
#include "protection/guard.hpp"
#include "protection/protect_common.hpp"

namespace rgw::protection {

struct ProtectionSettings {
    bool guard = true;
    bool autoRestore = true;
    bool startupWatch = true;
    bool pauseNewStartup = false;
    std::vector<std::string> ignored;
};

class Protection {
public:
    explicit Protection(platform::Platform& pc);
    ~Protection();
    Protection(const Protection&) = delete;
    Protection& operator=(const Protection&) = delete;

    platform::Platform& pc;
    ProtectionEvents events;
    Guard guard{*this};

    std::string localAppData();
    std::string appFolder();  // %LOCALAPPDATA%\Rigwarden, empty when unknown
    std::string quarantineFolder();
    // <appFolder>\discord-protect\<name>, the folders made when missing.
    std::string protectionFile(const std::string& name);

    // A tray balloon, for alerts that must reach the user with the page closed.
    void setBalloon(std::function<void(const std::string&, const std::string&)> balloon);
    // A notice through the page (toast) and the tray.
    void alert(const std::string& title, const std::string& body);

    ProtectionSettings loadSettings();
    bool saveSettings(const ProtectionSettings& s);

    // Program start: the guard runs when the user left it on.
    void startFromSettings();
    // Program end: the guard and every worker stop before the rest shuts down.
    void shutDown();

    // Commands that can take seconds (closing Discord waits for it) run on a
    // worker; each answers with its event ("closeDiscord", "restore", "repair").
    void closeDiscordAsync();
    void restoreAsync(const std::string& indexPath, bool closeIfRunning);
    void repairAsync(const std::string& indexPath, bool closeIfRunning);
    void waitForWorkers();  // tests and shutdown

    // Held by every quarantine operation for its whole run.
    std::mutex quarantineLock;
    std::atomic<uint16_t> idCounter{0};

private:
    void runWorker(std::function<void()> work);
    std::mutex foldersMutex_;
    bool foldersRead_ = false;
    std::string localAppData_;
    std::mutex balloonMutex_;
    std::function<void(const std::string&, const std::string&)> balloon_;
    std::mutex workersMutex_;
    std::vector<std::thread> workers_;
};

}  // namespace rgw::protection
