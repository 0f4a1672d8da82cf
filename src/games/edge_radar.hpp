#pragma once
// The Edge page's match-preparation tools that look at the PC without touching
// a game: the overlay radar (which in-game overlays run, closing the ones that
// are safe to close), the GPU shader caches (measure, clear) and the config
// vault (a game's settings copied into the data folder and back).
//
// Every operation runs on the caller's thread (the task thread for the page
// commands); the lists they fill are EdgeState's overlays, shaders, vault and
// shaderGb, each replaced under EdgeState::lock.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/shell.hpp"

namespace rgw {

struct App;

// ---- Overlay radar

struct OverlayInfo {
    const char* name;
    const char* exe;
    const char* advice;
};

inline constexpr OverlayInfo kOverlays[] = {
    {"Discord overlay", "Discord.exe", "Fine for voice. Overlay can add input lag in some titles."},
    {"NVIDIA Overlay", "NVIDIA Overlay.exe", "GeForce overlay / Highlights. Conflicts with Discord overlay."},
    {"NVIDIA Share", "NVIDIA Share.exe", "Legacy Share overlay."},
    {"Xbox Game Bar", "GameBar.exe", "Windows overlay. Often fights NVIDIA / Discord."},
    {"Game Bar FTW", "GameBarFTW.exe", "Xbox Game Bar helper."},
    {"Steam overlay", "GameOverlayUI.exe", "Steam in-game overlay."},
    {"MSI Afterburner", "MSIAfterburner.exe", "OSD + RTSS. Keep if you want frametime, close if fighting overlays."},
    {"RivaTuner", "RTSS.exe", "On-screen display. Pairs with Afterburner."},
    {"Overwolf", "Overwolf.exe", "App overlay platform. Heavy."},
    {"Medal", "Medal.exe", "Clip overlay."},
    {"GeForce Experience", "NVIDIA GeForce Experience.exe", "Shadowplay / overlay host."},
};

// The overlays closeOverlays ends, in order. Discord, MSI Afterburner,
// RivaTuner and GeForce Experience are never closed.
inline constexpr const char* kClosableOverlays[] = {"GameBar.exe",      "GameBarFTW.exe",    "NVIDIA Overlay.exe",
                                                    "NVIDIA Share.exe", "GameOverlayUI.exe", "Overwolf.exe",
                                                    "Medal.exe"};

// Ends every process of the process list whose name equals exeName ignoring
// case. Each one that really ended gets the Notice "Closed <exe> pid <pid>"
// and counts; one that could not be ended or is still running after the
// wait gets a plain line saying so and does not count. Refreshes the
// process list when it ended any. Returns the number that ended.
int closeProcessesNamed(App& app, const std::string& exeName);

// Refreshes the process list, rebuilds the overlay list and reports how many
// run. Returns the number of running overlay rows.
int scanOverlays(App& app);

// Closes the closable overlays, reports the count, then runs scanOverlays.
// Returns the number of processes that ended.
int closeOverlays(App& app);

// The running overlay rows of the current overlay list (no new scan).
int runningOverlayCount(App& app);

// ---- Shader caches

struct ShaderCacheLocation {
    const char* label;
    const char* folder;  // below the local application-data folder
};

inline constexpr ShaderCacheLocation kShaderCaches[] = {
    {"NVIDIA DXCache", "NVIDIA\\DXCache"}, {"NVIDIA GLCache", "NVIDIA\\GLCache"}, {"DirectX D3DSCache", "D3DSCache"},
    {"AMD DxCache", "AMD\\DxCache"},       {"AMD VkCache", "AMD\\VkCache"},       {"UnrealEngine", "UnrealEngine"},
};

// 8 GiB: from this total on, the notice and the once-per-run balloon.
inline constexpr uint64_t kShaderWarnBytes = 8ull << 30;

// Rebuilds the shader cache list from the locations that exist, sets
// shaderGb and reports the total. Returns the total in bytes.
uint64_t measureShaderCaches(App& app);

// Empties every listed cache folder (measuring first when the list is empty),
// measures again and reports the bytes actually removed. Returns them.
uint64_t clearShaderCaches(App& app);

// ---- Config vault

struct VaultMapping {
    const char* id;
    const char* name;
    platform::KnownFolder base;
    const char* relative;
    // When not empty, only these files of the game folder are kept (the
    // settings among game files, worlds and mods); otherwise the whole folder.
    std::span<const std::string_view> files = {};
};

// Minecraft's settings: video/controls, OptiFine and shader options, the
// server list and the saved hotbars. Never worlds, mods or game files.
inline constexpr std::string_view kMinecraftSettings[] = {"options.txt", "optionsof.txt", "optionsshaders.txt",
                                                          "servers.dat", "hotbar.nbt"};

inline constexpr VaultMapping kVaultMappings[] = {
    {"val", "Valorant", platform::KnownFolder::LocalAppData, "VALORANT\\Saved\\Config"},
    {"cod", "Call of Duty", platform::KnownFolder::LocalAppData, "Call of Duty"},
    {"fn", "Fortnite", platform::KnownFolder::LocalAppData, "FortniteGame\\Saved\\Config"},
    {"mc", "Minecraft", platform::KnownFolder::RoamingAppData, ".minecraft", kMinecraftSettings},
    {"apex", "Apex Legends", platform::KnownFolder::Profile, "Saved Games\\Respawn\\Apex\\local"},
    {"gta", "GTA V", platform::KnownFolder::Documents, "Rockstar Games\\GTA V"},
    {"cs2", "Counter-Strike 2", platform::KnownFolder::LocalAppData, "Counter-Strike 2"},
    {"r6", "Rainbow Six", platform::KnownFolder::LocalAppData, "Ubisoft Game Launcher"},
};

// The mapping with that id, or null.
const VaultMapping* findVaultMapping(std::string_view id);
// The game folder (empty when Windows cannot report the base folder).
std::string vaultGameFolder(App& app, const VaultMapping& m);
// Data folder\vault\<id>; the configs a restore replaced wait in <id>.before.
std::string vaultBackupFolder(App& app, const VaultMapping& m);
std::string vaultAsideFolder(App& app, const VaultMapping& m);

// Back up / restore the configs of the selected game (or "mc" when none is
// selected). A backup is copied to a temporary folder and swapped in only
// when the copy succeeded; a restore first puts the current configs aside.
// Each returns whether it did its work.
bool vaultBackup(App& app);
bool vaultRestore(App& app);
// Puts back the configs the newest restore of the selected game replaced.
bool vaultTakeBack(App& app);
// The same for the game id given (the page commands pass theirs, so a
// selection made meanwhile by another command cannot change their game).
bool vaultBackup(App& app, const std::string& id);
bool vaultRestore(App& app, const std::string& id);
bool vaultTakeBack(App& app, const std::string& id);

// Rebuilds the vault list (backed-up flag and date per mapping).
void refreshVaultList(App& app);

}  // namespace rgw
