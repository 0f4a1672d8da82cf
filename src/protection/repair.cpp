/*
 * Closes Discord, puts a tampered core loader back to its stock text and quarantines the files
 * left beside it. repairInstall is the wider entry: it notes the neighbouring files first, lets
 * repairCore do the closing, backup and writing, then moves those files aside. A changed file is
 * overwritten only after its backup succeeded, and nothing is written until a scan finds no
 * Discord process.
 */
#include "protection/repair.hpp"

#include <chrono>
#include <thread>

#include "common/name_compare.hpp"
#include "common/text.hpp"
#include "protection/discovery.hpp"
#include "protection/protect_quarantine.hpp"
#include "protection/protection.hpp"

namespace rgw::protection {

using platform::PathType;

std::vector<uint32_t> findDiscordProcesses(Protection& p) {
    std::vector<uint32_t> out;
    const std::string local = p.localAppData();
    if (local.empty()) return out;
    for (const auto& proc : p.pc.processes.list()) {
        bool named = false;
        for (const char* n : kDiscordProcessNames) named = named || iequals(proc.name, n);
        if (!named || proc.path.empty()) continue;
        // Only Discord's own Update.exe: any program may carry that name.
        for (const char* flavor : kFlavors) {
            if (isUnder(proc.path, local + "\\" + flavor)) {
                out.push_back(proc.pid);
                // One matching folder is enough; going on could list the same pid twice.
                break;
            }
        }
    }
    return out;
}

int closeDiscord(Protection& p, std::string* message) {
    platform::Processes& procs = p.pc.processes;
    int ended = 0;
    for (const uint32_t pid : findDiscordProcesses(p)) {
        procs.closeWindows(pid);
        bool gone = procs.waitForExit(pid, 4000);
        // Each process gets up to 4 seconds to close by itself and, if it has to be terminated, up
        // to 3 more. One that outlasts both is not counted.
        if (!gone && procs.terminate(pid)) gone = procs.waitForExit(pid, 3000);
        if (gone) ++ended;
    }
    // A short pause before the second scan. That scan, not the count, decides whether *message is
    // set, so a Discord process started in the meantime is reported too.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    if (!findDiscordProcesses(p).empty() && message)
        *message = "Discord is still running. Quit it from the tray icon (right-click → Quit Discord) and try again.";
    return ended;
}

// Stops at the first failure with ok false and error set; qids then still names the backups made
// so far. needClose is set only when a running Discord is what stopped the repair.
RepairResult repairCore(Protection& p, const std::string& indexPath, bool closeIfRunning) {
    RepairResult r;
    DiscordInstall in;
    if (!findInstall(p, indexPath, in)) {
        r.error = "That path isn't a Discord core index.js RGW recognizes.";
        return r;
    }
    if (in.linked) {
        r.error = kLinkedInstallText;
        return r;
    }
    if (!findDiscordProcesses(p).empty()) {
        if (!closeIfRunning) {
            r.needClose = true;
            r.error = "Close Discord first (including the tray icon).";
            return r;
        }
        std::string message;
        closeDiscord(p, &message);
        if (!findDiscordProcesses(p).empty()) {
            r.needClose = true;
            r.error = message.empty() ? "Close Discord first." : message;
            return r;
        }
    }
    // A missing loader has nothing to back up and a clean one needs no backup; both still get the
    // stock text below.
    if (in.exists && !in.clean) {
        QuarantineItem item;
        std::string error;
        if (!quarantineAdd(p, in.path, kReasonBackup, false, &item, &error)) {
            r.error = error.empty() ? "Could not back up the modified file." : error;
            return r;
        }
        r.qids.push_back(item.id);
    }
    if (auto e = writeProtectedFile(p.pc.files, in.path, std::string(kStockLoaderText));
        e != platform::FileError::None) {
        r.error = "Could not write the clean index.js (error " + std::to_string(windowsErrorCode(e)) + ").";
        return r;
    }
    // index.js is already stock here, so a failure in this block returns ok false with the loader
    // replaced.
    if (in.mainHijacked) {
        // Discord loads what package.json names: the stock one names index.js.
        const std::string package = in.coreDir + "\\package.json";
        QuarantineItem item;
        std::string error;
        if (!quarantineAdd(p, package, kReasonPackage, false, &item, &error)) {
            r.error = error.empty() ? "Could not back up the modified package.json." : error;
            return r;
        }
        r.qids.push_back(item.id);
        if (auto e = writeProtectedFile(p.pc.files, package, std::string(kStockPackageJson));
            e != platform::FileError::None) {
            r.error = "Could not write the clean package.json (error " + std::to_string(windowsErrorCode(e)) + ").";
            return r;
        }
    }
    p.guard.repaired(in.path);
    r.ok = true;
    return r;
}

RepairResult repairInstall(Protection& p, const std::string& indexPath, bool closeIfRunning) {
    DiscordInstall in;
    if (!findInstall(p, indexPath, in)) {
        RepairResult r;
        r.error = "That path isn't a Discord core index.js RGW recognizes.";
        return r;
    }
    // Taken before repairCore runs: once the loader is stock, a new look at the install no longer
    // tells that it had been tampered with.
    const bool tampered = in.tampered();
    std::vector<std::string> candidates;
    for (const auto& e : in.extras)
        if (tampered || e.referenced) candidates.push_back(e.path);
    RepairResult r = repairCore(p, indexPath, closeIfRunning);
    if (!r.ok) return r;
    DiscordInstall again;
    const bool foundAgain = findInstall(p, indexPath, again);
    for (const auto& c : candidates) {
        // The list was made before the repair, so each path is looked at again and skipped unless
        // it is still a file directly in the core folder.
        if (p.pc.files.type(c) != PathType::File || !sameName(parentPath(c), in.coreDir)) continue;
        QuarantineItem item;
        std::string error;
        // A failure here leaves ok true, because the loader itself is repaired; only the first
        // error text is kept.
        if (quarantineAdd(p, c, kReasonExtra, true, &item, &error))
            r.qids.push_back(item.id);
        else if (r.error.empty())
            r.error = error;
    }
    r.coreAsarMissing = !foundAgain || !again.coreAsar;
    return r;
}

}  // namespace rgw::protection
