#pragma once
// The programs that start with Windows (the two Startup folders and the two
// Run keys), turning single entries off and on, and Undo.
//
// A Run-key entry is turned off by deleting its value. So that it can be
// turned on again later, even after a restart, its name, command and type are
// first recorded; the listing shows such entries as disabled after the live
// values of their key. HKCU entries are recorded in the record of disabled
// startup entries that Discord protection's inventory shares
// (discord-protect\startup-disabled.json; older startup_disabled.txt records
// move there); HKLM entries, which start for every account, under the
// program's own HKLM key, where only Administrators can write.
#include <cstddef>
#include <string>
#include <vector>

#include "core/systools_state.hpp"
#include "systools/systools.hpp"

namespace rgw {

struct App;

namespace StartupItems {
inline constexpr const char* kRunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr const char* kDisabledFile = "startup_disabled.txt";
inline constexpr const char* kMachineRecordsKey = "Software\\Rigwarden\\StartupDisabled";

// Turns the listed item at index off or on; nothing when the index is outside the list.
void toggle(App& app, size_t index);
// Takes back a startup change (an undo entry of kind 1).
void undo(App& app, const UndoEntry& entry);
}  // namespace StartupItems

// Page command "undo": takes back the newest startup, power plan or tune change.
void undoLast(App& app);

}  // namespace rgw
