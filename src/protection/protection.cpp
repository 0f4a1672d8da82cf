/*
 * Keeps the shared state behind the protection tab and runs slow Discord work on threads of its
 * own. Settings are read from disk at each use, and updateSettings changes them under a lock. The
 * Async methods hand a job to runWorker, and the job pushes its result as JSON through events.
 * Jobs capture this, so shutDown joins them before the members they use are destroyed. The
 * settings and quarantine paths build on one folder lookup that is cached.
 */
#include "protection/protection.hpp"

#include "common/text.hpp"
#include "protection/discovery.hpp"
#include "protection/protect_json.hpp"
#include "protection/repair.hpp"

namespace rgw::protection {

namespace {

// One item of a comma-separated list. Appended in steps: MinGW's GCC 12 at -O3
// reads `"" + std::string` as an overlapping copy (-Wrestrict).
void appendListItem(std::string& list, const std::string& item) {
    if (!list.empty()) list += ',';
    list += item;
}

constexpr uint64_t kSettingsCap = 1048576;

std::string boolText(bool v) {
    return v ? "true" : "false";
}

}  // namespace

// The sink captures this, which holds only because the class can be neither copied nor moved.
Protection::Protection(platform::Platform& platform) : pc(platform) {
    // Notices reach the tab as toasts.
    events.setNoticeSink([this](const std::string& title, const std::string& body) {
        events.push("toast", "{\"title\":" + dpQuote(title) + ",\"body\":" + dpQuote(body) + ",\"kind\":\"wn\"}");
    });
}

Protection::~Protection() {
    shutDown();
}

std::string Protection::localAppData() {
    std::lock_guard lock(foldersMutex_);
    // The flag is set even when the lookup gives an empty path, so the shell is asked once and
    // that answer stands until the program ends.
    if (!foldersRead_) {
        localAppData_ = normalisePath(pc.shell.knownFolder(platform::KnownFolder::LocalAppData));
        foldersRead_ = true;
    }
    return localAppData_;
}

std::string Protection::appFolder() {
    const std::string local = localAppData();
    return local.empty() ? std::string() : local + "\\Rigwarden";
}

std::string Protection::quarantineFolder() {
    return appFolder() + "\\quarantine";
}

std::string Protection::protectionFile(const std::string& name) {
    const std::string dir = appFolder() + "\\discord-protect";
    pc.files.createDirectories(dir);
    return name.empty() ? dir : dir + "\\" + name;
}

void Protection::setBalloon(std::function<void(const std::string&, const std::string&)> balloon) {
    std::lock_guard lock(balloonMutex_);
    balloon_ = std::move(balloon);
}

void Protection::alert(const std::string& title, const std::string& body) {
    events.notify(title, body);
    std::function<void(const std::string&, const std::string&)> balloon;
    {
        // The callback is copied under the lock and called after it is released, so a balloon that
        // calls setBalloon can't deadlock and a slow one doesn't block other threads.
        std::lock_guard lock(balloonMutex_);
        balloon = balloon_;
    }
    if (balloon) balloon(title, body);
}

ProtectionSettings Protection::updateSettings(const std::function<void(ProtectionSettings&)>& change) {
    // The lock spans load, change and save, so two changes at once can't overwrite each other. It
    // isn't recursive: change must not call updateSettings.
    std::lock_guard lock(settingsMutex_);
    ProtectionSettings s = loadSettings();
    change(s);
    saveSettings(s);
    return s;
}

ProtectionSettings Protection::loadSettings() {
    std::string text;
    // A failed read gives the default settings, which have the guard on, so startFromSettings
    // starts it on a first run too.
    if (!readFileCapped(pc.files, protectionFile("settings.json"), kSettingsCap, text)) return {};
    return parseProtectionSettings(text);
}

bool Protection::saveSettings(const ProtectionSettings& s) {
    return writeProtectedFile(pc.files, protectionFile("settings.json"), protectionSettingsText(s)) ==
           platform::FileError::None;
}

void Protection::startFromSettings() {
    const ProtectionSettings s = loadSettings();
    if (s.guard) guard.start(s.autoRestore);
}

void Protection::shutDown() {
    // Set before the joins, so a worker waiting on an outside program can end instead of holding
    // up shutdown. Don't call this from a worker, which would then join itself.
    stopping = true;
    guard.join();
    startup.watchJoin();
    waitForWorkers();
}

void Protection::runWorker(std::function<void()> work) {
    // Workers that have ended are joined as the next one starts, so a long
    // session does not keep one finished thread for every click.
    std::vector<std::thread> ended;
    {
        std::lock_guard lock(workersMutex_);
        for (auto it = workers_.begin(); it != workers_.end();) {
            if (it->done->load()) {
                // The thread is moved out before the erase, because destroying a Worker whose
                // thread is still joinable ends the program.
                ended.push_back(std::move(it->thread));
                it = workers_.erase(it);
            } else {
                ++it;
            }
        }
        // Shared by the thread and its Worker entry, so the flag stays valid whichever of them
        // goes first.
        auto done = std::make_shared<std::atomic<bool>>(false);
        workers_.push_back({std::thread([work = std::move(work), done] {
                                try {
                                    work();
                                } catch (...) {
                                    // A worker's answer is its event; one that throws has none to give.
                                }
                                // Comes after the catch, so a job that threw is also collected by
                                // the next runWorker.
                                done->store(true);
                            }),
                            done});
    }
    for (auto& t : ended) t.join();  // each has returned from its work: this is at once
}

void Protection::waitForWorkers() {
    std::vector<Worker> all;
    {
        std::lock_guard lock(workersMutex_);
        // Joining happens outside the lock: a running job that itself calls runWorker needs that
        // mutex to finish.
        all.swap(workers_);
    }
    for (auto& w : all)
        if (w.thread.joinable()) w.thread.join();
}

void Protection::closeDiscordAsync() {
    runWorker([this] {
        std::string message;
        // Success is judged by an empty message, not by the count, so closing 0 processes without
        // an error is still ok. The process check comes afterwards to report what survived.
        const int closed = closeDiscord(*this, &message);
        const bool still = !findDiscordProcesses(*this).empty();
        events.push("closeDiscord", "{\"ok\":" + boolText(message.empty()) + ",\"closed\":" + std::to_string(closed) +
                                        ",\"stillRunning\":" + boolText(still) + ",\"error\":" + dpQuote(message) +
                                        "}");
    });
}

void Protection::restoreAsync(const std::string& indexPath, bool closeIfRunning) {
    runWorker([this, indexPath, closeIfRunning] {
        // The path was captured by value because the caller's string may be gone when this runs.
        // The event carries just the first quarantine id, or an empty one.
        const RepairResult r = repairCore(*this, indexPath, closeIfRunning);
        events.push("restore", "{\"ok\":" + boolText(r.ok) + ",\"needClose\":" + boolText(r.needClose) +
                                   ",\"qid\":" + dpQuote(r.qids.empty() ? std::string() : r.qids.front()) +
                                   ",\"error\":" + dpQuote(r.error) + ",\"path\":" + dpQuote(indexPath) + "}");
    });
}

void Protection::repairAsync(const std::string& indexPath, bool closeIfRunning) {
    runWorker([this, indexPath, closeIfRunning] {
        const RepairResult r = repairInstall(*this, indexPath, closeIfRunning);
        std::string qids;
        for (const auto& q : r.qids) appendListItem(qids, dpQuote(q));
        // The closing brace is left off until the push, so the reinstall hint can still be added
        // as a last field.
        std::string payload = "{\"ok\":" + boolText(r.ok) + ",\"needClose\":" + boolText(r.needClose) +
                              ",\"coreAsarMissing\":" + boolText(r.coreAsarMissing) + ",\"qids\":[" + qids +
                              "],\"error\":" + dpQuote(r.error) + ",\"path\":" + dpQuote(indexPath);
        if (r.ok && r.coreAsarMissing)
            payload += ",\"reinstallHint\":" + dpQuote(
                                                   "core.asar is missing. Download Discord from discord.com and "
                                                   "install it, then sign in again.");
        events.push("repair", payload + "}");
    });
}

}  // namespace rgw::protection
