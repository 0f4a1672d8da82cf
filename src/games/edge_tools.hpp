#pragma once
// The Edge page's "before you queue" tools: tune codes, the latency score and
// kit, the pre-queue ritual, streamer mode, the queue checklist, server
// routes, PC DNA, the boot story, the health history and the Edge refresh.
#include <cstdint>
#include <optional>
#include <string>

namespace rgw {

struct App;

namespace edge {

inline constexpr const char* kGameConfigKey = "System\\GameConfigStore";
inline constexpr const char* kToastsKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Notifications\\Settings";
inline constexpr const char* kUsbSubgroup = "2a737441-1930-4402-8d77-b2bebba308a3";
inline constexpr const char* kUsbSuspendSetting = "48e6b7a6-50f5-4782-a5d4-53bb8f07e226";
// The tune snapshot's record of USB selective suspend: "<scheme guid> <AC index>".
inline constexpr const char* kUsbSuspendRecord = "usbSuspend";

struct RouteTarget {
    const char* name;
    const char* target;
};
inline constexpr RouteTarget kRouteTargets[] = {
    {"Cloudflare", "1.1.1.1"},     {"Riot", "104.160.141.3"},
    {"Valve", "162.254.192.108"},  {"Activision", "www.callofduty.com"},
    {"Epic", "www.epicgames.com"},
};

// The RGB and lighting tools streamer mode closes.
inline constexpr const char* kRgbTools[] = {"iCUE.exe",      "LGHUB.exe",   "ArmouryCrate.exe",   "NZXT CAM.exe",
                                            "SignalRgb.exe", "OpenRGB.exe", "LightingService.exe"};

inline constexpr uint32_t kHealthEveryMs = 900000;

// The six settings the tune code and the latency score look at, as read now;
// each table applies its own defaults to what did not read.
struct TuneState {
    std::string powerClass;  // "high", "bal" or "other"
    bool gameBarOpen = false, mouseOpen = false, dvrOpen = false;
    std::optional<uint64_t> gameMode, hags, dvr;  // DWORDs
    std::optional<int> mouseSpeed;                // the text "MouseSpeed" as a number
    bool timer = false;
};
TuneState readTuneState(App& app);
int tuneFlagsOf(const TuneState& s);

// Tune codes.
std::string refreshTuneCode(App& app);
void importTuneCode(App& app, const std::string& code);
void copyTuneCode(App& app);

// Holds the 1 ms system timer for the rest of the run and sets timerHeld.
bool holdTimer(App& app);

int latencyScore(App& app);
void latencyKit(App& app);
void preQueue(App& app);
void streamerMode(App& app);
void queueChecklist(App& app);
void pingRoutes(App& app);
void pcDna(App& app);
void copyDna(App& app);
void bootStory(App& app);
// True when it took a sample.
bool healthSample(App& app);
void edgeRefresh(App& app);

// Puts USB selective suspend back as the snapshot recorded it (rollback).
// False when it could not be written.
bool restoreUsbSuspend(App& app, const std::string& record);

}  // namespace edge
}  // namespace rgw
