#pragma once
// Which game runs now: the pause-while-gaming fact, the launch watcher that
// auto-tunes, and the in-match figures.
#include <string>
#include <vector>

#include "games/games.hpp"
#include "platform/processes.hpp"

namespace rgw {

struct App;

namespace GameWatcher {
bool isGameRunning(App& app);
bool isRunning(App& app, const std::string& id, const std::vector<platform::ProcessInfo>& processes);
void checkLaunch(App& app, const std::string& id, const std::vector<platform::ProcessInfo>& processes);
// checkLaunch for the known ids, then for every library entry.
void launchPass(App& app);
void updateMatchStats(App& app);
}  // namespace GameWatcher

}  // namespace rgw
