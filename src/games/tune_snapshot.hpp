#pragma once
// The tune snapshot of the tunes: the values every tune-like change records
// (services/tune_snapshot.hpp keeps the records), the rollback's reach and
// what the user is told about it.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "games/games.hpp"
#include "services/tune_snapshot.hpp"

namespace rgw {

struct App;

namespace TuneSnapshot {

// Records the active power plan (its class and scheme GUID) unless already recorded.
void recordPower(App& app);
// The records of snapshot whose values differ from what the PC has now: what
// a rollback would put back.
std::set<std::string> changedRecords(App& app, const std::map<std::string, std::string>& snapshot);
// What records stand for, as the user is told: "power plan, Game Mode, …,
// 3 debloat settings", in that order, each once; empty for none.
std::string groupsOf(const std::set<std::string>& keys);
// A one-word record held without its exact records is an older release's
// pending snapshot: it keeps the user's values until a rollback uses it, so
// the values it stands for are not recorded again as they are now.
std::set<std::string> olderWords(const std::map<std::string, std::string>& held);
bool standsFor(const std::set<std::string>& olderWords, const RegRef& ref);
// Adds the records of later that held has no record of, in either form.
void addLater(std::map<std::string, std::string>& held, const std::map<std::string, std::string>& later);
}  // namespace TuneSnapshot

}  // namespace rgw
