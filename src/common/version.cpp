#include "common/version.hpp"

#include <cstdio>
#include <cstring>

#include "common/text.hpp"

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
    static const std::string text = versionFromBuildStamp(__DATE__, __TIME__);
    return text;
}

}  // namespace rgw
