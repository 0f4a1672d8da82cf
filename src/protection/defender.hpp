#pragma once
// Microsoft Defender's command-line tool: finding it, and scans of the places
// token stealers hide, run hidden with a time limit.
#include <cstdint>
#include <string>
#include <vector>

namespace rgw::protection {

class Protection;

inline constexpr uint32_t kQuickScanLimitMs = 900000;
inline constexpr uint32_t kPathScanLimitMs = 600000;
inline constexpr size_t kDefenderLogCap = 8000;

// The tool of the first location that has it; empty when none does.
std::string findDefenderTool(Protection& p);
// The folders a custom scan covers, case-insensitive duplicates left out.
std::vector<std::string> defenderScanPaths(Protection& p);
// Runs the scan ("quick", anything else custom), pushing "defenderProgress";
// returns the result object's JSON. The tool's exit codes decide: 2 (threats
// found) sets threatsHint, any other code but 0 makes the result not ok, with
// an error naming the failure.
std::string defenderScan(Protection& p, const std::string& mode);

}  // namespace rgw::protection
