#pragma once
// What the other features use of the games feature: the tune snapshot every
// tune-like change takes and the rollback's reach over it, the Undo of a tune,
// and which game runs now.
#include <map>
#include <string>
#include <vector>

#include "services/tune_snapshot.hpp"

namespace rgw {

struct App;

namespace TuneSnapshot {
// restoreValues over the machine values and keys the program itself writes:
// the tunes', the debloat's and the audio effects'.
void restoreValues(App& app, const std::map<std::string, std::string>& snapshot, LeftOver& left);
// The groups of the snapshot's changed values, after a change-like action's
// Done line when its snapshot could not be written: an Issue saying what a
// restart would keep Rollback from putting back. Every later store save
// writes the snapshot again.
void reportUnsaved(App& app);
}  // namespace TuneSnapshot

// The values every tune-like change records: the power plan, Game Mode, GPU
// scheduling, mouse speed and Game DVR, plus the caller's further values; then
// the store is written and a "tune" undo entry pushed. True when the store
// file holding the snapshot was written.
bool takeTuneSnapshot(App& app, const std::vector<TuneSnapshot::RegRef>& more = {});

namespace tunes {
// Undo of a "tune" entry: the rollback runs on the task runner like every other change.
void undoTune(App& app);
}  // namespace tunes

namespace GameWatcher {
// Looks for a process of the detection list; sets the game-running fact.
void refresh(App& app);
std::string runningExe(App& app);
}  // namespace GameWatcher

}  // namespace rgw
