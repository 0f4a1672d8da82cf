#pragma once
// Removing one path the way every clean-like action does: the dryRun setting
// decides, so it needs the App.
#include <string>

namespace rgw {

struct App;

// Removes a file, a link or a whole folder tree. With the dryRun setting on
// it removes nothing and succeeds. On failure fills *error when given.
bool removePath(App& app, const std::string& path, std::string* error = nullptr);

}  // namespace rgw
