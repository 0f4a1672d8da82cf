#pragma once
// Discord protection's process-wide state: folders, the event channel, the
// quarantine lock, the guard and the workers that run commands off the UI thread.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/platform.hpp"
#include "protection/guard.hpp"
#include "protection/protect_common.hpp"
#include "protection/startup.hpp"

namespace rgw::protection {

struct ProtectionSettings {
    bool guard = true;
    bool autoRestore = true;
    bool startupWatch = true;
    bool pauseNewStartup = true;
    std::vector<std::string> ignored;
};

// The settings file's text and its reading: defaults for what is absent,
// not a boolean, or not an object at all.
ProtectionSettings parseProtectionSettings(std::string_view text);
std::string protectionSettingsText(const ProtectionSettings& s);

class Protection {
public:
    explicit Protection(platform::Platform& pc);
    ~Protection();
    Protection(const Protection&) = delete;
    Protection& operator=(const Protection&) = delete;

    platform::Platform& pc;
    ProtectionEvents events;
    Guard guard{*this};
    StartupInventory startup{*this};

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
    // Load, change and save under the settings lock.
    ProtectionSettings updateSettings(const std::function<void(ProtectionSettings&)>& change);

    // Every page command whose name begins with "dp"; each is answered by one
    // event. Anything that can take more than moments runs on a worker.
    void command(const std::string& cmd, const std::string& key, const std::string& user);
    std::string statusJson();
    // The full scan (a worker started by "dpScan"); pushes its progress and result.
    void runProtectionScan();
    bool scanRunning() const { return scanRunning_; }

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
    // Set at program end: outside programs a worker waits on are ended.
    std::atomic<bool> stopping{false};

private:
    void runWorker(std::function<void()> work);
    void applySettings(const ProtectionSettings& s);
    void startScan();
    void startDefender(const std::string& mode);
    std::atomic<bool> scanRunning_{false};
    std::atomic<bool> defenderRunning_{false};
    std::mutex settingsMutex_;
    std::mutex foldersMutex_;
    bool foldersRead_ = false;
    std::string localAppData_;
    std::mutex balloonMutex_;
    std::function<void(const std::string&, const std::string&)> balloon_;
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::mutex workersMutex_;
    std::vector<Worker> workers_;
};

}  // namespace rgw::protection
