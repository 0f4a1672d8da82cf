#pragma once
#include <string>

namespace rgw {
// Where the product lives on the web.
inline constexpr const char* kProductSite = "https://rigwarden.gg";
inline constexpr const char* kProductSiteName = "rigwarden.gg";
// "1.15.YYMMDD.HHMM" of the build date and time (when the build was configured).
const std::string& versionText();
// The same rule over a compiler's __DATE__ ("Oct  9 2026") and __TIME__ ("18:01:33").
std::string versionFromBuildStamp(const char* date, const char* time);
}  // namespace rgw
