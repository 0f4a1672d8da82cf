#pragma once
// The performance page's process and power tools: the process list, Trim RAM,
// End selected, RAM Boost, the focus session and the game
// session summary.
#include <cstdint>
#include <string>

#include "systools/systools.hpp"

namespace rgw {

struct App;

namespace systools {

// The 15 names never trimmed or ended (compared with the lower-cased name).
bool isProtected(const std::string& lowerName);

void selectProcess(App& app, uint32_t pid, bool selected);
void endSelected(App& app);
void ramBoost(App& app);

void toggleFocus(App& app);

// Starts, follows and ends the game session; runs at the end of every snapshot
// refresh, whose RAM and C: figures it uses.
void updateGameSession(App& app);
// The summary line of a session: "%s ran %llum %llus. RAM peak %u%%. C: changed %s.".
std::string gameSessionSummary(const std::string& game, uint64_t elapsedMs, uint32_t ramPeak, uint64_t freeStart,
                               uint64_t freeNow);

}  // namespace systools
}  // namespace rgw
