// Wall clock, local time and the wrapping millisecond tick.
#include <windows.h>

#include <ctime>

#include "platform/win32/win32_adapters.hpp"

namespace rgw::platform::win32 {

namespace {

class Win32Clock final : public Clock {
public:
    int64_t unixNow() override { return static_cast<int64_t>(_time64(nullptr)); }

    LocalTime local(int64_t unixTime) override {
        LocalTime out;
        const __time64_t t = unixTime;
        struct tm tm {};
        if (_localtime64_s(&tm, &t) != 0) return out;
        out.year = tm.tm_year + 1900;
        out.month = tm.tm_mon + 1;
        out.day = tm.tm_mday;
        out.hour = tm.tm_hour;
        out.minute = tm.tm_min;
        out.second = tm.tm_sec;
        out.weekday = tm.tm_wday;
        out.yearDay = tm.tm_yday;
        return out;
    }

    uint32_t tickMs() override { return GetTickCount(); }
};

}  // namespace

std::unique_ptr<Clock> makeClock() {
    return std::make_unique<Win32Clock>();
}

}  // namespace rgw::platform::win32
