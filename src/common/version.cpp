#include "common/version.hpp"

#include <cstdio>
#include <cstring>

#include "common/text.hpp"

// The build stamps version.cpp with the time it was configured, which the
// Windows version resource shares; a compile outside it (the fuzz targets)
// takes its own time.
#ifndef RGW_BUILD_DATE
#define RGW_BUILD_DATE __DATE__
#define RGW_BUILD_TIME __TIME__
#endif

namespace rgw {

std::string versionFromBuildStamp(const char* date, const char* time) {
    static const char* months = "JanFebMarAprMayJunJulAugSepOctNovDec";
    char mon[4] = {};
    int day = 0, year = 0, hour = 0, minute = 0;
    std::sscanf(date, "%3s %d %d", mon, &day, &year);
    std::sscanf(time, "%d:%d", &hour, &minute);
    const char* at = std::strstr(months, mon);
    const int month = at ? static_cast<int>(at - months) / 3 + 1 : 0;
    return format("1.15.%02d%02d%02d.%02d%02d", year % 100, month, day, hour, minute);
}

const std::string& versionText() {
    static const std::string text = versionFromBuildStamp(RGW_BUILD_DATE, RGW_BUILD_TIME);
    return text;
}

}  // namespace rgw
