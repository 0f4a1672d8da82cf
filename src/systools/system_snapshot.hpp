#pragma once
// The refresh of the machine facts (core/system_facts.hpp) and the small fact
// tools around them.
#include <cstdint>
#include <string>

namespace rgw {

struct App;

namespace systools {

void refreshSnapshot(App& app);
// Reads C: total and free into the snapshot; returns the free bytes it now holds.
uint64_t readDiskFacts(App& app);
void readGpuName(App& app);
void composeUptimeLine(App& app);
void checkGpuDriver(App& app);
void hardwareSnapshot(App& app);
void copyReceipt(App& app);
void clearClipboard(App& app);
// The pure arithmetic of the driver age: days from an M-D-YYYY date, never negative.
int driverAgeDays(int month, int day, int year, int nowYear, int nowMonth, int nowDay);
void recordSessionSnapshot(App& app, const std::string& label);

}  // namespace systools
}  // namespace rgw
