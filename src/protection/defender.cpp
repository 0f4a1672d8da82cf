#include "protection/defender.hpp"

#include <cctype>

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

bool reportsThreats(std::string_view output) {
    // Clean runs say "found no threats"; only a count above zero is a hint.
    const std::string lower = toLower(output);
    for (size_t at = lower.find("found "); at != std::string::npos; at = lower.find("found ", at + 1)) {
        size_t i = at + 6;
        unsigned long long n = 0;
        size_t digits = 0;
        while (i < lower.size() && std::isdigit(static_cast<unsigned char>(lower[i])) && digits < 18) {
            n = n * 10 + static_cast<unsigned>(lower[i] - '0');
            ++i, ++digits;
        }
        if (digits == 0 || n == 0) continue;
        if (lower.compare(i, 7, " threat") == 0) return true;
    }
    return false;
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
    bool threats = false;
    if (mode == "quick") {
        progress(p, 20, "scanning");
        std::string output;
        const int exit = console.runProgram(tool, {"-Scan", "-ScanType", "1"}, &output, kQuickScanLimitMs, &p.stopping);
        progress(p, 100, "done");
        log = p.pc.system.ansiToUtf8(output);
        threats = reportsThreats(log);
        std::string out = "{\"ok\":true,\"mode\":\"quick\",\"exit\":";
        out += std::to_string(exit);
        out += ",\"threatsHint\":" + std::string(threats ? "true" : "false") + ",\"log\":" + dpQuote(cutLog(log)) + "}";
        return out;
    }
    const std::vector<std::string> paths = defenderScanPaths(p);
    const size_t n = paths.size();
    int failed = 0;
    for (size_t i = 0; i < n; ++i) {
        progress(p, static_cast<int>(10 + (80 * i) / n), "scanning", &paths[i]);
        std::string output;
        const int exit = console.runProgram(tool, {"-Scan", "-ScanType", "3", "-File", paths[i]}, &output,
                                            kPathScanLimitMs, &p.stopping);
        const std::string text = p.pc.system.ansiToUtf8(output);
        threats = threats || reportsThreats(text);
        log += "--- ";
        log += paths[i];
        log += " (exit " + std::to_string(exit) + ") ---\n";
        log += text;
        log += '\n';
        if (exit != 0) ++failed;
    }
    progress(p, 100, "done");
    std::string out = "{\"ok\":true,\"mode\":\"custom\",\"paths\":";
    out += std::to_string(n);
    out += ",\"failed\":" + std::to_string(failed) + ",\"threatsHint\":" + std::string(threats ? "true" : "false") +
           ",\"log\":" + dpQuote(cutLog(log)) + "}";
    return out;
}

}  // namespace rgw::protection
