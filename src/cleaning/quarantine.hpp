#pragma once
// The clean quarantine: one folder per clean run, holding the moved files
// side by side and a manifest that says where each came from.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cleaning/manifest.hpp"

namespace rgw {

struct App;

namespace CleanQuarantine {

inline constexpr int kMaxDepth = 24;  // folders nested deeper below a target stay where they are
// A file moved in from another drive fills the quarantine's drive: a clean
// stops before that drive would have less than this free.
inline constexpr uint64_t kKeepFree = uint64_t{1} << 30;  // 1 GiB

// %LOCALAPPDATA%\Rigwarden\Quarantine, created (a failure is ignored).
std::string root(App& app);
// Creates root\YYYYMMDD-HHMMSS (local time) and returns its path.
std::string openSession(App& app);
// The session folder name form. The root is shared with the Discord
// protection quarantine, so only folders of this form are clean sessions.
bool isSessionName(std::string_view name);

// Moves one file (or link) into the open session. Its manifest line is
// written first; a file whose line cannot be written is not moved. A file from
// another drive that would leave the session's drive under kKeepFree free
// stays, and stops the clean: CleanState::stopped then says why.
bool storeFile(App& app, const std::string& path, bool dryRun, std::string* error = nullptr);
// Ends the open session: no session open, its manifest closed.
void closeSession(App& app);
// Moves a folder's contents into the open session; returns the files stored.
// Stops between two files once the program is asked to quit or the clean
// stopped.
size_t storeTree(App& app, const std::string& folder, bool dryRun, std::vector<std::string>* messages, int depth);

// Session folder names, newest first.
std::vector<std::string> listSessions(App& app);
// Puts a session's files back; true only when every manifest line went back.
bool restoreSession(App& app, const std::string& sessionPath, std::string& error);
// Deletes every session; returns how many.
size_t emptyAll(App& app, std::string& error);

}  // namespace CleanQuarantine

// Moves a clean target's contents into the open session (depth 0, dryRun
// setting) and raises a Notice for each file or folder it could not move.
// False, with an Issue saying why, when the clean stopped (kKeepFree).
bool clearFolder(App& app, const std::string& folder);
// "quarantineRestore": puts the newest session back.
void restoreLatest(App& app);
// "quarantineEmpty": deletes every session after confirmation.
void emptyQuarantine(App& app);

}  // namespace rgw
