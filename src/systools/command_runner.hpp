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
int run(App& app, const std::string& command, std::string* output, uint32_t limitMs = kDefaultLimitMs);
std::string capture(App& app, const std::string& command);
}  // namespace CommandRunner

namespace RestorePoint {
void create(App& app, const std::string& label);
}

// False (after an Issue notice) when the process is not elevated.
bool requireAdmin(App& app, const std::string& label);
void restartAsAdmin(App& app);

// Quotes one argument for a cmd.exe command line. Refuses (returns false)
// text that cmd.exe could still act on inside quotes: a double quote or a
// percent sign, and control characters.
bool quoteCmdArgument(const std::string& text, std::string& quoted);

}  // namespace rgw
