#pragma once
// The game library: the scan of the usual install places, hand-added games,
// and the two file searches the tune reuses.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "core/games_state.hpp"
#include "games/vdf.hpp"

namespace rgw {

struct App;

namespace platform {
class Files;
}

namespace games {

// The first file named exeName (case ignored) in folder, then in its
// sub-folders down to depth levels; empty when none.
std::string findExe(platform::Files& files, const std::string& folder, const std::string& exeName, int depth);
// The largest non-helper .exe directly in folder; empty when none.
std::string largestExe(platform::Files& files, const std::string& folder);
// The game's executable in folder, up to 5 levels down: the better its name
// fits one of hints (title, folder), the nearer the top and the larger, the
// better; launchers, crash handlers, redistributables and anti-cheat are left out.
std::string bestExe(platform::Files& files, const std::string& folder, std::initializer_list<std::string_view> hints);
// A known id's own executable names first, then bestExe.
std::string gameExe(platform::Files& files, const std::string& folder, std::string_view knownId,
                    std::initializer_list<std::string_view> hints);
// The path with each name as the folder lists it (a record may hold it in another case).
std::string realCase(platform::Files& files, const std::string& path);
// Six hex digits of the text's FNV-1a hash.
std::string shortHash(std::string_view text);
// The ASCII letters and digits, lower-cased.
std::string alnumLower(std::string_view s);
// prefix + the key's letters and digits, or, when they are too many to tell
// apart, their start and a short hash of the whole key.
std::string generatedId(std::string_view prefix, std::string_view key);
// "X:\..." with no control characters and no ".." step.
bool isDrivePath(std::string_view p);
// The folders a drive's .GamingRoot names (relative to that drive's root).
std::vector<std::string> gamingRootFolders(std::string_view data);
// The first of names found below the usual install places.
std::string locateKnownExe(App& app, const std::vector<std::string>& names);

// Whether path lies in folder or is folder itself, compared on whole names ignoring case.
bool pathWithin(std::string_view path, std::string_view folder);
// Same id, or same path ignoring case (and a trailing "\").
bool sameGame(const GameEntry& a, const GameEntry& b);
bool samePath(std::string_view a, std::string_view b);

}  // namespace games

namespace GameLibrary {
enum class AddResult { Added, Duplicate, Full, Empty };
// Appends the entry unless it repeats one (same id, or same path) or the list is
// full; a missing cover comes from the local and Steam tables. Returns whether it was added.
bool add(App& app, GameEntry entry);
// The same test and cover rule on a list being built.
AddResult addTo(App& app, std::vector<GameEntry>& list, GameEntry entry);
// The one duplicate (same id, or same path) and limit test.
AddResult appendUnique(std::vector<GameEntry>& list, GameEntry entry);
// A line of the older installed.txt: taken as it is, with the same test.
bool addOlder(App& app, GameEntry entry);
void addCustom(App& app, const std::string& name, const std::string& folder, const std::string& cover);
void removeCustom(App& app, const std::string& id);
void scan(App& app);
GameEntry find(App& app, const std::string& id);
std::vector<GameEntry> entries(App& app);
// The id a hand-added name gets: "usr_" and up to 18 of its ASCII letters and
// digits, or a short hash of a name that has none.
std::string customId(std::string_view name);
}  // namespace GameLibrary

}  // namespace rgw
