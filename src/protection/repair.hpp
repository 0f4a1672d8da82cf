#pragma once
// Putting a Discord install back to stock: closing Discord, backing up a
// changed loader, writing the stock one, moving unknown files aside.
#include <cstdint>
#include <string>
#include <vector>

namespace rgw::protection {

class Protection;

inline constexpr const char* kDiscordProcessNames[] = {"Discord.exe", "DiscordPTB.exe", "DiscordCanary.exe",
                                                       "DiscordDevelopment.exe", "Update.exe"};
inline constexpr const char* kReasonBackup = "Discord core index.js was modified (token-stealer style).";
inline constexpr const char* kReasonPackage = "Discord core package.json loaded another file than index.js.";
inline constexpr const char* kLinkedInstallText =
    "This Discord folder is a link to another folder, so RGW won't write through it. Reinstall Discord from "
    "discord.com.";
inline constexpr const char* kReasonExtra = "Unknown script/program next to a tampered Discord core index.js.";

// Running Discord processes whose program lies in one of Discord's folders.
std::vector<uint32_t> findDiscordProcesses(Protection& p);
// Asks Discord's windows to close, waits, then ends what still runs.
// Returns how many ended; *message tells when Discord still runs afterwards.
int closeDiscord(Protection& p, std::string* message = nullptr);

struct RepairResult {
    bool ok = false;
    bool needClose = false;
    bool coreAsarMissing = false;
    std::vector<std::string> qids;  // backup first
    std::string error;
};

// Makes one loader stock; a changed one is backed up first.
RepairResult repairCore(Protection& p, const std::string& indexPath, bool closeIfRunning);
// repairCore, and the scripts and programs beside the loader moved aside.
RepairResult repairInstall(Protection& p, const std::string& indexPath, bool closeIfRunning);

}  // namespace rgw::protection
