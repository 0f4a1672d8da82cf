/*
 * Runs hidden console commands and readies text for them. capture and RestorePoint::create go
 * through run, which completes the line with fullCommandLine and passes the console a pointer to
 * quitRequested, so a quit can be noticed while a command runs.
 */
#include "systools/command_runner.hpp"

#include "app/app.hpp"
#include "common/text.hpp"

namespace rgw {

std::string CommandRunner::fullCommandLine(const std::string& command) {
    const std::string lower = toLower(command);
    // Only the start is tested: "PowerShell -File x" stays as it is, while "sc query" becomes
    // "cmd.exe /C sc query".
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
    // The exit code is dropped, so empty text can mean a silent command, a failure or a quit.
    run(app, command, &out, kDefaultLimitMs);
    return out;
}

void RestorePoint::create(App& app, const std::string& label) {
    if (!app.settings.autoRestorePoint) return;
    app.notices.notice("Creating restore point before " + label + "...");
    const int code = CommandRunner::run(
        app,
        "powershell -NoProfile -WindowStyle Hidden -NonInteractive -Command \"Checkpoint-Computer -Description "
        "'Rigwarden' -RestorePointType MODIFY_SETTINGS\"",
        nullptr);
    // The code only picks the notice; the caller goes on either way.
    if (code == 0)
        app.notices.done("Restore point created.");
    else
        app.notices.notice("Restore point skipped/failed.");
}

bool requireAdmin(App& app, const std::string& label) {
    if (app.sys.facts().admin) return true;
    app.notices.issue(label + " needs Administrator. Re-run the app elevated (Restart as Admin).");
    return false;
}

void restartAsAdmin(App& app) {
    if (app.pc.shell.runAs(app.pc.system.exePath())) app.requestQuit();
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
