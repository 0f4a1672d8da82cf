#pragma once
// The two file-system primitives every clean action uses: measure a path,
// remove a path. Windows paths, through the platform's files.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/platform.hpp"

namespace rgw {

struct App;

// Bytes of a file, or of all files below a folder; 0 when absent. Never
// fails: entries it cannot read are left out, and a folder that cannot be
// listed ends the walk with what was counted so far. Links below the path
// are not followed.
uint64_t measurePath(platform::Files& files, const std::string& path);

// Removes a file, a link or a whole folder tree. With the dryRun setting on
// it removes nothing and succeeds. On failure fills *error when given.
bool removePath(App& app, const std::string& path, std::string* error = nullptr);

// Removes a folder with everything below it, whatever dryRun says; the first
// failure ends it (what was already removed stays removed).
platform::FileError removeTree(platform::Files& files, const std::string& dir);

// One level of a folder, read whole before the caller changes anything in it.
// Returns the listing error; the entries read before it are kept.
platform::FileError listFolder(platform::Files& files, const std::string& dir,
                               std::vector<platform::DirEntry>& entries);

}  // namespace rgw
