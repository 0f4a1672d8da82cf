#include "protection/defender.hpp"

#include "common/text.hpp"
#include "protection/discovery.hpp"
#include "protection/protect_common.hpp"
#include "protection/protect_json.hpp"
#include "protection/protection.hpp"

namespace rgw::protection {

namespace {

constexpr const char* kToolLocations[] = {
    "%ProgramFiles%\\Windows Defender\\MpCmdRun.exe",
    "%ProgramFiles%\\Microsoft Security Client\\MpCmdRun.exe",
};
constexpr const char* kPlatformFolder = "%ProgramData%\\Microsoft\\Windows Defender\\Platform";
constexpr const char* kToolName = "MpCmdRun.exe";

void progress(Protection& p, int pct, const char* status, const std::string* path = nullptr) {
    std::string payload = "{\"pct\":";
    payload += std::to_string(pct);
    payload += ",\"status\":";
    payload += dpQuote(status);
    if (path) payload += ",\"path\":" + dpQuote(*path);
    p.events.push("defenderProgress", payload + "}");
}

std::string cutLog(std::string log) {
    if (log.size() > kDefenderLogCap) {
        log.resize(kDefenderLogCap);
        log += "\n... (truncated)";
    }
    return log;
}

constexpr int kThreatsFound = 2;

// The scan's own failure (not a finding), in words the tab shows as they are.
std::string failureText(bool quick, int failed, size_t runs, int exit, bool threats) {
    std::string text = threats ? "Defender found threats: open Windows Security. " : "";
    if (exit == -1) return text + "Microsoft Defender's command-line tool (MpCmdRun.exe) could not be started.";
    const std::string code = format("0x%08X", static_cast<uint32_t>(exit));
    if (quick)
        text += "Defender's quick scan failed (error " + code + ").";
    else
        text += "Defender could not scan " + std::to_string(failed) + " of " + std::to_string(runs) +
                " folders (error " + code + ").";
    return text + " Defender may be turned off or replaced by another antivirus; check Windows Security.";
}

bool isFile(Protection& p, const std::string& path) {
    return p.pc.files.type(path) == platform::PathType::File;
}

}  // namespace

std::string findDefenderTool(Protection& p) {
    auto& programs = p.pc.programs;
    for (const char* location : kToolLocations) {
        const std::string path = programs.expandEnvironment(location);
        if (path.find('%') == std::string::npos && isFile(p, path)) return path;
    }
    const std::string platformDir = programs.expandEnvironment(kPlatformFolder);
    if (platformDir.find('%') != std::string::npos) return {};
    std::vector<std::string> versions;
    p.pc.files.list(platformDir, [&](const platform::DirEntry& e) {
        if (e.isDir && !e.name.empty() && e.name[0] != '.') versions.push_back(e.name);
    });
    std::string best;
    for (const auto& v : versions) {
        const std::string tool = joinPath(joinPath(platformDir, v), kToolName);
        // The greatest version folder, compared as text.
        if (tool > best && isFile(p, tool)) best = tool;
    }
    return best;
}

std::vector<std::string> defenderScanPaths(Protection& p) {
    std::vector<std::string> out;
    auto add = [&](const std::string& path) {
        if (path.empty()) return;
        for (const auto& have : out)
            if (samePath(have, path)) return;
        out.push_back(path);
    };
    for (const auto& install : findDiscordInstalls(p)) add(install.appDir);
    const std::string local = p.localAppData();
    if (!local.empty())
        for (const char* flavor : {"Discord", "DiscordPTB", "DiscordCanary"}) {
            const std::string dir = joinPath(local, flavor);
            if (p.pc.files.type(dir) == platform::PathType::Directory) add(dir);
        }
    add(normalisePath(p.pc.shell.tempFolder()));
    add(normalisePath(p.pc.shell.knownFolder(platform::KnownFolder::Downloads)));
    if (const auto startup = p.pc.programs.startupFolder(false)) add(normalisePath(*startup));
    return out;
}

std::string defenderScan(Protection& p, const std::string& mode) {
    const std::string tool = findDefenderTool(p);
    if (tool.empty()) {
        progress(p, 100, "unavailable");
        return "{\"ok\":false,\"error\":" +
               dpQuote(
                   "Microsoft Defender's command-line tool (MpCmdRun.exe) was not found. Open Windows Security and "
                   "run a scan there.") +
               "}";
    }
    progress(p, 5, "starting");
    auto& console = p.pc.console;
    std::string log;
    // MpCmdRun's exit code says what the scan found, in every language: 0
    // nothing, 2 threats; anything else is a scan that did not run through.
    bool threats = false;
    int failed = 0, firstFailure = 0;
    auto count = [&](int exit) {
        if (exit == kThreatsFound) threats = true;
        if (exit == 0 || exit == kThreatsFound) return;
        if (failed++ == 0) firstFailure = exit;
    };
    std::string out;
    size_t n = 1;
    if (mode == "quick") {
        progress(p, 20, "scanning");
        const int exit = console.runProgram(tool, {"-Scan", "-ScanType", "1"}, &log, kQuickScanLimitMs, &p.stopping);
        progress(p, 100, "done");
        count(exit);
        out = "\"mode\":\"quick\",\"exit\":" + std::to_string(exit);
    } else {
        const std::vector<std::string> paths = defenderScanPaths(p);
        n = paths.size();
        for (size_t i = 0; i < n; ++i) {
            progress(p, static_cast<int>(10 + (80 * i) / n), "scanning", &paths[i]);
            std::string output;
            const int exit = console.runProgram(tool, {"-Scan", "-ScanType", "3", "-File", paths[i]}, &output,
                                                kPathScanLimitMs, &p.stopping);
            log += "--- ";
            log += paths[i];
            log += " (exit " + std::to_string(exit) + ") ---\n";
            log += output;
            log += '\n';
            count(exit);
        }
        progress(p, 100, "done");
        out = "\"mode\":\"custom\",\"paths\":" + std::to_string(n) + ",\"failed\":" + std::to_string(failed);
    }
    out += ",\"threatsHint\":" + std::string(threats ? "true" : "false") + ",\"log\":" + dpQuote(cutLog(log)) + "}";
    if (failed == 0) return "{\"ok\":true," + out;
    return "{\"ok\":false,\"error\":" + dpQuote(failureText(mode == "quick", failed, n, firstFailure, threats)) + "," +
           out;
}

}  // namespace rgw::protection
