#pragma once
// Hidden console commands with captured output and a time limit, the restore
// point step and the Administrator gate.
#include <cstdint>
#include <string>

namespace rgw {

struct App;

namespace CommandRunner {
inline constexpr uint32_t kDefaultLimitMs = 1'800'000;
// Commands not beginning with cmd.exe or powershell (any case) run through "cmd.exe /C ".
std::string fullCommandLine(const std::string& command);
// Once the program is quitting, returns at once: -1 for a command not yet
// started, 259 for one still running (left to finish on its own).
int run(App& app, const std::string& command, std::string* output, uint32_t limitMs = kDefaultLimitMs);
std::string capture(App& app, const std::string& command);
}  // namespace CommandRunner

namespace RestorePoint {
// Windows makes no new point within 24 hours of the last one
// (SystemRestorePointCreationFrequency); Checkpoint-Computer then only warns
// and succeeds. So the newest point is compared before and after: exit 0 only
// when a new one is there; exit 3 when none was made, with the newest point's
// time in the invariant sortable form on a line of its own; anything else
// (System Restore off, an error) exits non-zero.
inline constexpr const char* kCommand =
    "powershell -NoProfile -WindowStyle Hidden -NonInteractive -Command \"$ErrorActionPreference='Stop'; "
    "$newest={Get-ComputerRestorePoint | Sort-Object SequenceNumber | Select-Object -Last 1}; $before=& $newest; "
    "Checkpoint-Computer -Description 'Rigwarden' -RestorePointType MODIFY_SETTINGS -WarningAction SilentlyContinue; "
    "$after=& $newest; "
    "if ($after -and (-not $before -or $after.SequenceNumber -ne $before.SequenceNumber)) { exit 0 }; "
    "if ($after) { 'RGW-NEWEST-POINT ' + $after.ConvertToDateTime($after.CreationTime).ToString('s'); exit 3 }; "
    "exit 1\"";
void create(App& app, const std::string& label);
}  // namespace RestorePoint

// False (after an Issue notice) when the process is not elevated.
bool requireAdmin(App& app, const std::string& label);
// Starts this program elevated and quits; a declined prompt keeps this instance, with a Notice.
// What a run started by restartAsAdmin is given, so it waits for this one to end.
inline constexpr const char* kRestartedArgument = "--restarted";
void restartAsAdmin(App& app);

// Quotes one argument of a command line that cmd.exe runs, so that it stays
// one argument and cmd.exe acts on nothing in it. Inside double quotes cmd.exe
// takes & | < > ^ ( ) literally; what it would still act on is refused
// (returns false): a double quote (ends the quoting), a percent sign
// (variable expansion happens inside quotes too), an exclamation mark
// (delayed expansion, when the user has turned it on for cmd.exe) and control
// characters (a line feed ends the command). Backslashes just before the
// closing quote are doubled, so the started program's argument rules keep
// them and still see the quote close the argument.
bool quoteCmdArgument(const std::string& text, std::string& quoted);

}  // namespace rgw
