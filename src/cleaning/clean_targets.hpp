#pragma once
// The clean targets table, its scan and history, and the storage scan.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/clean_state.hpp"

namespace rgw {

struct App;

namespace CleanTargets {
// Empties the table and builds every row again. False when the status of a
// row's path could not be read: the table then keeps the rows built before it
// and the calling action ends without a notice.
bool build(App& app);
// Flips the tick of one row; an index outside the table changes nothing.
void toggle(App& app, long long index);
uint64_t selectedBytes(App& app);
std::vector<CleanRow> rows(App& app);  // a copy
// Ticks exactly the rows for which pick(row) is true.
void select(App& app, bool (*pick)(const CleanRow& row));
// Why a clean may not take files from a target folder, nor a restore put files
// back into it: the folder followed by the reason ("D:\ is a whole drive"); or
// nothing when both may. A drive root, the profile folder or a folder above
// it, one holding or inside the data folder, or one holding the user's
// Documents, Desktop, Pictures or Downloads is refused; so is a userSet path
// (TEMP) outside the profile.
std::optional<std::string> refusal(App& app, const std::string& folder, bool userSet);
// The folders a clean takes files from, in plain form: every row of the table
// whatever the settings that refusal() lets through, a Firefox row as
// Profiles\*\cache2 ("*" any one profile). A restore puts files back below
// these only.
std::vector<std::string> restoreRoots(App& app);
}  // namespace CleanTargets

namespace ScanHistory {
inline constexpr size_t kMaxEntries = 14;
void record(App& app, int64_t time, uint64_t bytes);
}  // namespace ScanHistory

namespace StorageScan {
inline constexpr size_t kMaxFolders = 25;
void run(App& app);
}  // namespace StorageScan

// The page's "scan": build the table, record the total, report it.
void scanTargets(App& app);

}  // namespace rgw
