#include "services/command_runner.hpp"

#include <string_view>

#include "common/text.hpp"
#include "core/app.hpp"

namespace rgw {

std::string CommandRunner::fullCommandLine(const std::string& command) {
    const std::string lower = toLower(command);
    if (startsWith(lower, "cmd.exe") || startsWith(lower, "powershell")) return command;
    return "cmd.exe /C " + command;
}

int CommandRunner::run(App& app, const std::string& command, std::string* output, uint32_t limitMs) {
    // Exit starts nothing new and leaves a running tool to finish on its own.
    if (app.quitRequested) return -1;
    return app.pc.console.run(fullCommandLine(command), output, limitMs, &app.quitRequested);
}

std::string CommandRunner::capture(App& app, const std::string& command) {
    std::string out;
    run(app, command, &out, kDefaultLimitMs);
    return out;
}

namespace {

constexpr int kNoNewPoint = 3;
constexpr std::string_view kNewestMarker = "RGW-NEWEST-POINT ";

// "2024-05-01 14:03" from the marker line's "2024-05-01T14:03:22"; empty when
// the output holds no such line.
std::string newestPointTime(const std::string& output) {
    const size_t at = output.find(kNewestMarker);
    if (at == std::string::npos) return {};
    const std::string_view stamp = std::string_view(output).substr(at + kNewestMarker.size(), 19);
    constexpr std::string_view shape = "dddd-dd-ddTdd:dd:dd";
    if (stamp.size() != shape.size()) return {};
    for (size_t i = 0; i < shape.size(); ++i) {
        const bool digit = stamp[i] >= '0' && stamp[i] <= '9';
        if (shape[i] == 'd' ? !digit : stamp[i] != shape[i]) return {};
    }
    return std::string(stamp.substr(0, 10)) + " " + std::string(stamp.substr(11, 5));
}

}  // namespace

void RestorePoint::create(App& app, const std::string& label) {
    if (!app.settings.autoRestorePoint) return;
    app.notices.notice("Creating restore point before " + label + "...");
    std::string output;
    const int code = CommandRunner::run(app, kCommand, &output);
    const std::string newest = code == kNoNewPoint ? newestPointTime(output) : std::string();
    if (code == 0)
        app.notices.done("Restore point created.");
    else if (!newest.empty())
        app.notices.notice("No new restore point was made: the last one is from " + newest +
                           ", and Windows makes at most one a day.");
    else
        app.notices.notice("Restore point skipped/failed.");
}

bool requireAdmin(App& app, const std::string& label) {
    if (app.sys.facts().admin) return true;
    app.notices.issue(label + " needs Administrator. Re-run the app elevated (Restart as Admin).");
    return false;
}

void restartAsAdmin(App& app) {
    // The new run waits for this one to end before it claims the one run of
    // this user; else it would find this run still there and only ask it to
    // show its window, and both would be gone.
    if (app.pc.shell.runAs(app.pc.system.exePath(), kRestartedArgument)) {
        app.requestQuit();
        return;
    }
    // The user said no (or Windows could not ask): this instance goes on as it was.
    app.notices.notice("Administrator prompt declined. Rigwarden keeps running without admin rights.");
}

bool quoteCmdArgument(const std::string& text, std::string& quoted) {
    for (unsigned char c : text)
        if (c == '"' || c == '%' || c == '!' || c < 0x20 || c == 0x7f) return false;
    size_t trailing = 0;
    while (trailing < text.size() && text[text.size() - 1 - trailing] == '\\') ++trailing;
    quoted = "\"" + text + std::string(trailing, '\\') + "\"";
    return true;
}

}  // namespace rgw
