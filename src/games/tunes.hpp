#pragma once
// Game tunes: the one-shot Windows changes for a game, auto-tune, and the
// rollback to the snapshot taken before them.
#include <optional>
#include <string>
#include <vector>

#include "games/games.hpp"
#include "platform/registry.hpp"
#include "services/power_plan.hpp"

namespace rgw {

struct App;

namespace tunes {

inline constexpr const char* kGameBarKey = "Software\\Microsoft\\GameBar";
inline constexpr const char* kGraphicsKey = "SYSTEM\\CurrentControlSet\\Control\\GraphicsDrivers";
inline constexpr const char* kMouseKey = "Control Panel\\Mouse";
inline constexpr const char* kGameDvrKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\GameDVR";
inline constexpr const char* kLayersKey = "Software\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Layers";
// The compatibility layers a tune adds to the game executable's own, and the
// value they make alone ("~" leads the layers chosen in the user's settings).
inline constexpr const char* kTuneLayers[] = {"DISABLEDXMAXIMIZEDWINDOWEDMODE", "HIGHDPIAWARE"};
inline constexpr const char* kFullscreenFlags = "~ DISABLEDXMAXIMIZEDWINDOWEDMODE HIGHDPIAWARE";
// The DPI scaling overrides, of which Windows honours one.
inline constexpr const char* kDpiLayers[] = {"HIGHDPIAWARE", "DPIUNAWARE", "GDIDPISCALING"};

struct SnapshotValue {
    const char* word;  // the snapshot's one-word record
    platform::Hive hive;
    const char* key;
    const char* name;
    const char* fallback;  // when the value cannot be read
};
// The one-word records of the snapshot, in their order.
inline constexpr SnapshotValue kSnapshotValues[] = {
    {"gamemode", platform::Hive::CurrentUser, kGameBarKey, "AutoGameModeEnabled", "0"},
    {"hags", platform::Hive::LocalMachine, kGraphicsKey, "HwSchMode", "0"},
    {"mouse", platform::Hive::CurrentUser, kMouseKey, "MouseSpeed", "1"},
    {"gamedvr", platform::Hive::CurrentUser, kGameDvrKey, "AppCaptureEnabled", "1"},
};
struct TunedValue {
    const char* word;  // the one-word record that stands for it
    platform::Hive hive;
    const char* key;
    const char* name;
};
// Every value a tune or a rollback writes, recorded exactly.
inline constexpr TunedValue kTunedValues[] = {
    {"gamemode", platform::Hive::CurrentUser, kGameBarKey, "AllowAutoGameMode"},
    {"gamemode", platform::Hive::CurrentUser, kGameBarKey, "AutoGameModeEnabled"},
    {"hags", platform::Hive::LocalMachine, kGraphicsKey, "HwSchMode"},
    {"mouse", platform::Hive::CurrentUser, kMouseKey, "MouseSpeed"},
    {"gamedvr", platform::Hive::CurrentUser, kGameDvrKey, "AppCaptureEnabled"},
};

// "high", "bal" or "other" for powercfg's answer.
std::string powerPlanClassOf(const std::string& answer);
std::string powerPlanClass(App& app);
// Switches to a plan as recorded: "high", "bal", or "other" with its scheme
// GUID (Balanced when the GUID is not one). False when it did not switch.
bool switchToPlan(App& app, const std::string& cls, const std::string& guid,
                  systools::PlanUndo undo = systools::PlanUndo::Push);
// The executable's compatibility layers value with the tune's layers added to
// the user's own (their order and "~" marker kept; a DPI override the user
// chose stays theirs); added gets the layers it added.
platform::RegValue layersWithTune(const std::optional<platform::RegValue>& now, std::vector<std::string>& added);
void enableGameMode(App& app);
void enableHags(App& app);
// The game's executable: the known names, CurseForge's java for "mc", then the library.
std::string findGameExe(App& app, const std::string& id);
void applyTune(App& app, const std::string& id);
// The game the next game action works on.
void selectGame(App& app, const std::string& id);
std::string selectedGame(App& app);
void setAutoTune(App& app, const std::string& id, bool on);
void rollbackTune(App& app);

}  // namespace tunes
}  // namespace rgw
