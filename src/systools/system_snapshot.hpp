#pragma once
// Machine facts the whole program reads, refreshed about every 1.5 s, and the
// small fact tools around them.
#include <cstdint>
#include <deque>
#include <string>

namespace rgw {

struct App;

struct SystemSnapshot {
    uint32_t ramLoad = 0;
    uint64_t totalPhys = 0, availPhys = 0;
    uint64_t diskTotal = 0, diskFree = 0;
    uint32_t cores = 0;
    std::string computerName;
    bool rebootPending = false;
    bool admin = false;
    std::string gpuName = "GPU unknown";
    bool onBattery = false;
    std::string powerLine;
    bool updateBusy = false;
    std::string updateLine;
    std::deque<uint32_t> ramHistory;  // at most 40
    std::string uptimeLine;

    int diskUsedPercent() const;
};

namespace systools {

void refreshSnapshot(App& app);
void readDiskFacts(App& app);  // C: total and free into the snapshot
void readGpuName(App& app);
void composeUptimeLine(App& app);
void checkGpuDriver(App& app);
void hardwareSnapshot(App& app);
void copyReceipt(App& app);
void clearClipboard(App& app);
// The pure arithmetic of the driver age: days from an M-D-YYYY date, never negative.
int driverAgeDays(int month, int day, int year, int nowYear, int nowMonth, int nowDay);
void recordSessionSnapshot(App& app, const std::string& label);
void copyToClipboard(App& app, const std::string& text);

}  // namespace systools
}  // namespace rgw
