#pragma once
// The built-in game tables: executable names by id, title words to ids,
// Steam covers, local covers, non-game folders and helper executables.
#include <string>
#include <string_view>
#include <vector>

namespace rgw::games {

// The fixed ids of the launch watcher, in its order.
extern const std::vector<std::string> kKnownIds;

// Executable names of a known id, in search order; none for any other id.
const std::vector<std::string>& knownExeNames(std::string_view id);
// The fixed id of a known executable name, else of a title meant for one
// (whole words only, never a piece of a word); empty when none.
std::string knownGameId(std::string_view title, std::string_view exeFileName);
std::string knownIdForExe(std::string_view exeFileName);
std::string knownIdForTitle(std::string_view title);
// The title's words in lower case, one blank between them ("Counter-Strike 2" -> "counter strike 2").
std::string titleWords(std::string_view title);
// The Steam app id whose title word occurs in the title; empty when none.
std::string steamAppId(std::string_view title);
// https://<host>/steam/apps/<appId>/header.jpg
std::string steamCoverFor(std::string_view host, std::string_view appId);
// The cover of a title's Steam app, or empty.
std::string steamCoverUrl(std::string_view host, std::string_view title);
// A cover shipped beside the page, or empty.
std::string localCover(std::string_view title);
bool isNonGameFolder(std::string_view name);
bool isAuxiliaryExe(std::string_view fileName);
// An auxiliary executable, a launcher, installer, updater or anti-cheat service.
bool isHelperExe(std::string_view fileName);
// A folder inside a game that holds no game executable (engine, redistributables, ...).
bool holdsNoGameExe(std::string_view folderName);
// A Steam app that is a tool (SteamVR, Proton, runtimes), not a game.
bool isSteamTool(std::string_view appId);

// Process names that count as a game being played, in order (lower case).
extern const std::vector<std::string> kDetectionList;

}  // namespace rgw::games
