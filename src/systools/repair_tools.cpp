#include "systools/repair_tools.hpp"

#include <cstdint>
#include <string_view>

#include "common/text.hpp"
#include "core/app.hpp"
#include "services/command_runner.hpp"

namespace rgw::systools {

namespace {

// How a tool's end is read. Dism: its exit code. Sfc: its own lines in
// CBS.log, then its exit code. Schedule: exit code 0 or not.
enum class Outcome { Dism, Sfc, Schedule };

struct RepairTool {
    bool updateGate;         // refused while Windows Update works
    const char* adminLabel;  // Administrator gate label, or none
    const char* boxTitle;    // confirmation box (when confirmClean is on), or none
    const char* boxText;
    const char* restoreLabel;  // restore point label, or none
    const char* commandLine;
    const char* runningNotice;
    bool finalIsDone;  // the final notice's kind: Done, else Notice
    const char* finalText;
    Outcome outcome;
    const char* name;      // in the texts of a run that did not end well
    const char* failText;  // the Issue of a failed run, before "(error ...)"
};

constexpr RepairTool kSfc{true,
                          "This action",
                          "SFC",
                          "System File Checker can take 10\u201320 minutes. UI will stay in Working.",
                          "SFC",
                          "sfc /scannow",
                          "SFC running. Leave the app open.",
                          true,
                          "SFC finished.",
                          Outcome::Sfc,
                          "SFC",
                          "SFC could not finish the scan"};
constexpr RepairTool kDism{false,
                           "This action",
                           "DISM",
                           "DISM can take 10\u201320 minutes.",
                           "DISM",
                           "DISM /Online /Cleanup-Image /RestoreHealth",
                           "DISM running. Leave the app open.",
                           true,
                           "DISM finished.",
                           Outcome::Dism,
                           "DISM",
                           "DISM could not repair the image"};
constexpr RepairTool kComponentCleanup{false,
                                       "Component cleanup (DISM)",
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       "DISM /Online /Cleanup-Image /StartComponentCleanup",
                                       nullptr,
                                       true,
                                       "Component cleanup requested.",
                                       Outcome::Dism,
                                       "Component cleanup",
                                       "Component cleanup failed"};
constexpr RepairTool kChkdsk{false, nullptr, "CHKDSK", "Schedule CHKDSK on reboot?", nullptr,
                             // The volume's dirty bit makes autochk check it at the next boot. Unlike
                             // answering chkdsk's question with Y, this holds in every language, and
                             // the exit code tells whether it was set.
                             "fsutil dirty set C:", nullptr, false, "CHKDSK scheduled.", Outcome::Schedule, "CHKDSK",
                             "CHKDSK could not be scheduled"};

constexpr int kStillRunning = 259;                  // the run outlived its limit and goes on
constexpr int kRebootRequired = 3010;               // ERROR_SUCCESS_REBOOT_REQUIRED: done, the rest at restart
constexpr uint64_t kMaxCbsLogBytes = 512ull << 20;  // a larger log is not read (the exit code decides)

// DISM's errors that have a next step of their own; every other one gets the
// restart hint. Its exit code is the HRESULT it prints as "Error: 0x800f081f".
struct DismError {
    uint32_t code;
    const char* what;
};
constexpr const char* kSourceHint = "Check the internet connection or Windows Update, then try again.";
constexpr DismError kDismErrors[] = {
    {0x800f081f, "the repair source was not found"},               // CBS_E_SOURCE_MISSING
    {0x800f0906, "the repair files could not be downloaded"},      // CBS_E_DOWNLOAD_FAILURE
    {0x800f0907, "a policy keeps DISM from downloading repairs"},  // CBS_E_GROUPPOLICY_DISALLOWED
};

// As DISM prints it: an HRESULT in hex, a small Win32 code in decimal.
std::string errorText(int code) {
    const auto u = static_cast<uint32_t>(code);
    return u >= 0x10000 ? format("0x%08x", u) : std::to_string(code);
}

std::string dismFailure(const RepairTool& t, int code) {
    for (const auto& e : kDismErrors)
        if (static_cast<uint32_t>(code) == e.code)
            return std::string(t.failText) + " (error " + errorText(code) + "): " + e.what + ". " + kSourceHint;
    return std::string(t.failText) + " (error " + errorText(code) + "). Restart Windows, then try again.";
}

// "YYYY-MM-DD HH:MM:SS", the form CBS.log starts its lines with (local time).
std::string cbsStamp(const platform::LocalTime& t) {
    return format("%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
}

// Whether the line starts with a stamp of that form (lines of other tools may not).
bool startsWithStamp(std::string_view line) {
    constexpr std::string_view shape = "dddd-dd-dd dd:dd:dd";
    if (line.size() < shape.size()) return false;
    for (size_t i = 0; i < shape.size(); ++i)
        if (shape[i] == 'd' ? line[i] < '0' || line[i] > '9' : line[i] != shape[i]) return false;
    return true;
}

// What SFC's own lines in CBS.log (tagged "[SR]", never translated) say about
// the run that began at `since`: earlier runs stay in the same log.
struct SfcLog {
    bool verified = false;    // a verification pass ran to its end
    bool unrepaired = false;  // a damaged file whose store copy is damaged too
};

SfcLog readSfcLog(App& app, const std::string& since) {
    SfcLog out;
    auto& files = app.pc.files;
    const std::string path = app.pc.shell.knownFolder(platform::KnownFolder::Windows) + "\\Logs\\CBS\\CBS.log";
    const platform::PathStatus st = files.status(path);
    if (st.type != platform::PathType::File || st.size > kMaxCbsLogBytes) return out;
    const auto log = files.read(path);
    if (!log) return out;
    std::string_view rest(*log);
    while (!rest.empty()) {
        const size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (!startsWithStamp(line) || line.substr(0, since.size()) < since) continue;
        if (line.find("[SR] ") == std::string_view::npos) continue;
        if (line.find("[SR] Verify complete") != std::string_view::npos) out.verified = true;
        // "Cannot repair member file" alone also stands for unprotected files that
        // merely changed; a file SFC could not put back says this.
        if (line.find("[SR] Could not reproject corrupted file") != std::string_view::npos) out.unrepaired = true;
    }
    return out;
}

void finalNotice(App& app, const RepairTool& t, const std::string& suffix = {}) {
    if (t.finalIsDone)
        app.notices.done(t.finalText + suffix);
    else
        app.notices.notice(t.finalText + suffix);
}

void reportRun(App& app, const RepairTool& t, int code, const std::string& startedAt) {
    if (code == -1) return app.notices.issue(std::string(t.name) + " could not be started.");
    if (code == kStillRunning)
        return app.notices.notice(std::string(t.name) +
                                  " is still running after 30 minutes; it goes on in the background.");
    if (t.outcome == Outcome::Schedule) {
        if (code == 0) return finalNotice(app, t);
        // fsutil refuses a standard user with "access denied" in the user's own language.
        const char* next = app.sys.facts().admin
                               ? " Restart Windows, then try again."
                               : " It needs Administrator. Re-run the app elevated (Restart as Admin).";
        return app.notices.issue(std::string(t.failText) + " (error " + errorText(code) + ")." + next);
    }
    if (t.outcome == Outcome::Dism) {
        if (code == 0) return finalNotice(app, t);
        if (code == kRebootRequired) return finalNotice(app, t, " Restart Windows to complete it.");
        return app.notices.issue(dismFailure(t, code));
    }
    const SfcLog log = readSfcLog(app, startedAt);
    if (log.unrepaired)
        return app.notices.issue(
            "SFC found damaged system files it could not repair. Run DISM first, then run SFC again.");
    // SFC's exit codes are not documented: a run whose log shows the scan
    // verified to its end with nothing left unrepaired has finished either way.
    if (code == 0 || log.verified) return finalNotice(app, t);
    app.notices.issue(std::string(t.failText) + " (error " + errorText(code) +
                      "). Restart Windows, run DISM, then run SFC again.");
}

void runRepairTool(App& app, const RepairTool& t) {
    if (t.updateGate && app.sys.facts().updateBusy) {
        app.notices.notice("Windows Update is busy. Don't run SFC now.");
        return;
    }
    if (t.adminLabel && !requireAdmin(app, t.adminLabel)) return;
    if (t.boxTitle && app.settings.confirmClean && !app.pc.shell.askYesNo(t.boxTitle, t.boxText)) return;
    if (t.restoreLabel) RestorePoint::create(app, t.restoreLabel);
    if (t.runningNotice) app.notices.notice(t.runningNotice);
    // A few seconds of slack for the log's own clock reading.
    const std::string startedAt = cbsStamp(app.pc.clock.local(app.pc.clock.unixNow() - 5));
    const int code = CommandRunner::run(app, t.commandLine, nullptr);
    reportRun(app, t, code, startedAt);
}

}  // namespace

void runSfc(App& app) {
    runRepairTool(app, kSfc);
}
void runDism(App& app) {
    runRepairTool(app, kDism);
}
void runComponentCleanup(App& app) {
    runRepairTool(app, kComponentCleanup);
}
void scheduleChkdsk(App& app) {
    runRepairTool(app, kChkdsk);
}

}  // namespace rgw::systools
