#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace rgw {

struct App;

// Writes ui\ beside the executable, where that folder is writable: the covers,
// the protection tab files and app.html, a copy for other tools. The bridge
// never serves it. Writes that fail are skipped. Returns the Windows path of app.html.
std::string writePageAssets(App& app);

// A stable fingerprint of a page the program wrote, to tell it from a user's edit.
uint64_t pageFingerprint(std::string_view bytes);

}  // namespace rgw
