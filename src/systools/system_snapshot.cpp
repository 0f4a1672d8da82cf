#include "systools/system_snapshot.hpp"

#include <algorithm>
#include <cinttypes>

#include "common/text.hpp"
#include "common/version.hpp"
#include "core/app.hpp"
#include "games/games.hpp"
#include "services/clipboard.hpp"
#include "systools/network_tools.hpp"
#include "systools/process_tools.hpp"

namespace rgw {

using platform::Hive;

namespace systools {

uint64_t readDiskFacts(App& app) {
    const auto d = app.pc.files.diskSpace("C:\\");
    std::lock_guard lock(app.sys.lock);
    if (d) {
        app.sys.diskTotal = d->total;
        app.sys.diskFree = d->free;
    }
    return app.sys.diskFree;
}

void refreshSnapshot(App& app) {
    // The machine is asked first, with no lock held; the facts change in one step.
    auto& pc = app.pc;
    const auto mem = pc.system.memory();
    const auto disk = pc.files.diskSpace("C:\\");
    std::vector<DriveFacts> drives;
    for (char d = 'A'; d <= 'Z'; ++d) {
        const std::string root = std::string(1, d) + ":\\";
        if (!pc.files.isFixedDrive(root)) continue;
        if (const auto space = pc.files.diskSpace(root); space && space->total > 0)
            drives.push_back({d, space->total, std::min(space->free, space->total)});
    }
    const uint32_t cores = pc.system.cores();
    const std::string computerName = pc.system.computerName().substr(0, 63);
    const bool rebootPending = pc.registry.keyExists(
        Hive::LocalMachine, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\WindowsUpdate\\Auto Update\\RebootRequired");
    const bool admin = pc.system.isAdmin();
    GameWatcher::refresh(app);

    const bool onBattery = pc.system.onBattery().value_or(false);
    std::string powerLine;
    if (onBattery)
        powerLine = "Laptop on battery \u2014 High Performance skipped.";
    else if (pc.files.isFixedDrive("C:\\"))
        powerLine = "Desktop / AC \u2014 full tools available.";
    else
        powerLine = "Storage type unknown.";

    bool updateBusy = false;
    for (const auto& p : pc.processes.list()) {
        const std::string n = toLower(p.name);
        if (n == "mousocoreworker.exe" || n == "tiworker.exe" || n == "usoclient.exe") updateBusy = true;
    }
    std::string updateLine;
    if (rebootPending)
        updateLine = "Windows wants a reboot.";
    else if (updateBusy)
        updateLine = "Windows Update is staging files \u2014 DISM/SFC paused.";
    else
        updateLine = "No update storm detected.";
    {
        auto& s = app.sys;
        std::lock_guard lock(s.lock);
        s.ramLoad = mem.loadPercent;
        s.totalPhys = mem.totalPhys;
        s.availPhys = mem.availPhys;
        if (disk) s.diskTotal = disk->total, s.diskFree = disk->free;
        s.cores = cores;
        s.computerName = computerName;
        s.rebootPending = rebootPending;
        s.admin = admin;
        s.drives = std::move(drives);
        s.ramHistory.push_back(s.ramLoad);
        if (s.ramHistory.size() > 40) s.ramHistory.pop_front();
        s.onBattery = onBattery;
        s.powerLine = std::move(powerLine);
        s.updateBusy = updateBusy;
        s.updateLine = std::move(updateLine);
    }
    updateGameSession(app);
}

void readGpuName(App& app) {
    for (const auto& d : app.pc.system.displayDevices()) {
        if (d.primary) {
            std::lock_guard lock(app.sys.lock);
            app.sys.gpuName = d.description;
            return;
        }
    }
}

void composeUptimeLine(App& app) {
    const uint64_t minutes = app.pc.system.uptimeMs() / 60000;
    const std::string line =
        format("Up %" PRIu64 " min since Windows start. Startup items below are the usual boot cost.", minutes);
    {
        std::lock_guard lock(app.sys.lock);
        app.sys.uptimeLine = line;
    }
    std::lock_guard lock(app.edge.lock);
    app.edge.boot = line;
}

int driverAgeDays(int month, int day, int year, int nowYear, int nowMonth, int nowDay) {
    const int age = (nowYear - year) * 365 + (nowMonth - month) * 30 + (nowDay - day);
    return age < 0 ? 0 : age;
}

void checkGpuDriver(App& app) {
    auto& e = app.edge;
    {
        std::lock_guard lock(e.lock);
        e.drvName.clear(), e.drvVer.clear();
        e.drvKind = "Unknown", e.drvAge = "\u2014";
    }
    const std::string cls = "SYSTEM\\CurrentControlSet\\Control\\Class\\{4d36e968-e325-11ce-bfc1-08002be10318}";
    auto& reg = app.pc.registry;
    if (!reg.keyExists(Hive::LocalMachine, cls)) {
        app.notices.notice("Could not read display driver class.");
        return;
    }
    auto text = [&](const std::string& key, const char* name, size_t max) {
        auto v = reg.get(Hive::LocalMachine, key, name);
        if (!v || (v->type != platform::RegType::String && v->type != platform::RegType::ExpandString))
            return std::string();
        return v->text.substr(0, max - 1);  // the buffers hold max bytes with the terminating zero
    };
    std::string name, version, date, provider;
    for (int i = 0; i < 16; ++i) {
        const std::string key = cls + "\\" + format("%04d", i);
        const std::string desc = text(key, "DriverDesc", 256);
        if (desc.empty() || desc.find("Microsoft Basic") != std::string::npos ||
            desc.find("Remote") != std::string::npos)
            continue;
        name = desc;
        version = text(key, "DriverVersion", 64);
        date = text(key, "DriverDate", 64);
        provider = text(key, "ProviderName", 64);
        break;
    }
    const std::string lower = toLower(name);
    std::string kind;
    if (lower.find("studio") != std::string::npos)
        kind = "NVIDIA Studio";
    else if (lower.find("nvidia") != std::string::npos || provider.find("NVIDIA") != std::string::npos)
        kind = "NVIDIA Game Ready";
    else if (lower.find("amd") != std::string::npos || lower.find("radeon") != std::string::npos)
        kind = "AMD Adrenalin";
    else if (lower.find("intel") != std::string::npos)
        kind = "Intel";
    else
        kind = provider.empty() ? "OEM" : provider;
    {
        std::lock_guard lock(e.lock);
        e.drvName = name, e.drvVer = version;
        if (!name.empty()) e.drvKind = kind;
    }
    if (date.empty()) {
        app.notices.plain("GPU driver: " + name + " " + version);
        return;
    }
    int month = 0, day = 0, year = 0;
    std::sscanf(date.c_str(), "%d-%d-%d", &month, &day, &year);
    if (year < 1) return;
    const auto now = app.pc.clock.localNow();
    const int age = driverAgeDays(month, day, year, now.year, now.month, now.day);
    const std::string ageText = std::to_string(age) + " days old";
    {
        std::lock_guard lock(e.lock);
        e.drvAge = ageText;
    }
    const std::string msg = "GPU driver " + ageText + " \u2014 " + kind + " " + version;
    if (age > 60)
        app.notices.notice(msg);
    else
        app.notices.done(msg);
}

void hardwareSnapshot(App& app) {
    refreshSnapshot(app);
    readGpuName(app);
    const SystemFacts s = app.sys.facts();
    app.notices.done("Computer: " + s.computerName + "  v" + versionText());
    app.notices.done("GPU: " + s.gpuName);
    app.notices.done("Cores " + std::to_string(s.cores) + "  RAM " + formatSize(s.availPhys) + " free");
    if (s.rebootPending) app.notices.notice("Reboot pending.");
    if (!s.admin) app.notices.notice("Not admin.");
}

void copyReceipt(App& app) {
    std::string readiness;
    {
        std::lock_guard lock(app.edge.lock);
        readiness = app.edge.receipt;
    }
    if (!readiness.empty()) {
        copyToClipboard(app, readiness);
        return;
    }
    const auto t = app.pc.clock.localNow();
    const SystemFacts s = app.sys.facts();
    const std::string receipt = "Rigwarden receipt\n" + format("%02d:%02d:%02d", t.hour, t.minute, t.second) + "\n" +
                                s.computerName + "\nC: free " + formatSize(s.diskFree) + "\nRAM " +
                                std::to_string(s.ramLoad) + "%\n" + networkVerdict(app) + "\n";
    if (app.pc.shell.setClipboardText(receipt)) app.notices.done("Receipt copied \u2014 paste it in Discord.");
}

void clearClipboard(App& app) {
    if (app.pc.shell.clearClipboard()) app.notices.done("Clipboard cleared.");
}

void recordSessionSnapshot(App& app, const std::string& label) {
    const auto t = app.pc.clock.localNow();
    const SystemFacts s = app.sys.facts();
    app.snaps.add({format("%02d:%02d:%02d", t.hour, t.minute, t.second), label, s.ramLoad, s.diskFree});
}

}  // namespace systools
}  // namespace rgw
