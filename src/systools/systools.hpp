#pragma once
// What the other features use of the system tools: the process and network
// tools the pre-queue ritual and the tunes run, the machine-fact refresh, the
// startup list and the debloat's scan and its writes.
#include <cstdint>
#include <string>
#include <vector>

#include "core/systools_state.hpp"
#include "platform/registry.hpp"

namespace rgw {

struct App;

namespace systools {

void refreshProcesses(App& app);
void trimRam(App& app);
// The Focus session's changes without its own line (streamer mode says what it did):
// High performance unless on battery, a RAM trim. True when the plan switched.
bool startFocus(App& app);

// Flush DNS, hidden and quiet: the network tools and Quick Optimize run it.
inline constexpr const char* kFlushDns = "ipconfig /flushdns >nul 2>&1";
void flushDns(App& app);
// A ping time as shown: a ping without a reply has no time, and 0 ms would
// read as a fast one.
std::string pingShown(int ms);

void refreshSnapshot(App& app);
// Reads C: total and free into the snapshot; returns the free bytes it now holds.
uint64_t readDiskFacts(App& app);
void readGpuName(App& app);
void composeUptimeLine(App& app);
void checkGpuDriver(App& app);
void recordSessionSnapshot(App& app, const std::string& label);

}  // namespace systools

namespace StartupItems {
// Rebuilds the list: user folder, all-users folder, HKCU Run, HKLM Run.
void list(App& app);
std::vector<StartupItem> items(App& app);
}  // namespace StartupItems

namespace Debloat {
// Rebuilds the debloat list from the registry and the last app scan.
void scanRegistry(App& app);
// Whether the debloat's apply writes the value (hive, key and name, any
// case), or a machine-wide value at or below key: what a rollback of the tune
// snapshot may put back.
bool writesValue(platform::Hive hive, const std::string& key, const std::string& name);
bool writesMachineValueAtOrBelow(const std::string& key);
}  // namespace Debloat

}  // namespace rgw
