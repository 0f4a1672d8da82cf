#pragma once
#include <string>

namespace rgw {
struct App;
// The whole state object the page draws from, members in their fixed order.
std::string buildState(App& app);
// Builds and posts it; a push while one is being built is dropped.
void pushState(App& app);
}  // namespace rgw
