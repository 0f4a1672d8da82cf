#pragma once
// Facts about the machine, and the clock.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rgw::platform {

struct MemoryStatus {
    uint32_t loadPercent = 0;
    uint64_t totalPhys = 0;
    uint64_t availPhys = 0;
};

struct DisplayDevice {
    std::string description;
    bool primary = false;
};

struct LocalTime {
    int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    int weekday = 4;  // 0 = Sunday
    int yearDay = 0;  // 0-based day of the year
};

class System {
public:
    virtual ~System() = default;
    virtual MemoryStatus memory() = 0;
    virtual uint32_t cores() = 0;
    virtual std::string computerName() = 0;
    virtual bool isAdmin() = 0;
    virtual std::vector<DisplayDevice> displayDevices() = 0;
    virtual std::optional<bool> onBattery() = 0;  // empty when unknown
    virtual uint64_t uptimeMs() = 0;
    virtual std::string exePath() = 0;  // Windows path of the executable
    virtual std::pair<int, int> screenSize() = 0;
    // Text in the system ANSI code page (older files, narrow Windows calls) as
    // UTF-8; what the code page gives no character is replaced.
    virtual std::string ansiToUtf8(std::string_view text) = 0;
    virtual uint32_t processId() { return 0; }
    // Asks for a system timer resolution of ms milliseconds and holds it until
    // releaseTimerResolution or the end of the run; false when refused. A held
    // request is not asked for again.
    virtual bool requestTimerResolution(uint32_t ms) = 0;
    virtual void releaseTimerResolution() = 0;
    // Opens a named file mapping read-only and hands its whole view to use
    // while it is mapped; false (use not called) when there is no such mapping.
    virtual bool readSharedMemory(const std::string& name,
                                  const std::function<void(std::span<const uint8_t>)>& use) = 0;
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual int64_t unixNow() = 0;
    virtual LocalTime local(int64_t unixTime) = 0;
    virtual uint32_t tickMs() = 0;  // wraps like GetTickCount
    LocalTime localNow() { return local(unixNow()); }
};

}  // namespace rgw::platform
