// Machine facts: memory, processors, name, elevation, displays, power.
#include <windows.h>
// mmsystem.h needs the types windows.h declares.
#include <mmsystem.h>

#include <climits>
#include <memory>
#include <mutex>

#include "platform/shared/console_text.hpp"
#include "platform/win32/handles.hpp"
#include "platform/win32/win32_adapters.hpp"
#include "platform/win32/win32_game_support.hpp"
#include "platform/win32/win32_text.hpp"

namespace rgw::platform::win32 {

namespace {

// One timeBeginPeriod request, ended with the same period when the owner goes.
class TimerPeriod {
public:
    explicit TimerPeriod(UINT ms) : ms_(timeBeginPeriod(ms) == TIMERR_NOERROR ? ms : 0) {}
    TimerPeriod(const TimerPeriod&) = delete;
    TimerPeriod& operator=(const TimerPeriod&) = delete;
    ~TimerPeriod() {
        if (ms_) timeEndPeriod(ms_);
    }
    bool held() const { return ms_ != 0; }

private:
    UINT ms_;
};

class Win32System final : public System {
public:
    bool requestTimerResolution(uint32_t ms) override {
        std::lock_guard lock(timerMutex_);
        if (timer_) return true;
        auto period = std::make_unique<TimerPeriod>(ms);
        if (!period->held()) return false;
        timer_ = std::move(period);
        return true;
    }

    void releaseTimerResolution() override {
        std::lock_guard lock(timerMutex_);
        timer_.reset();
    }

    bool readSharedMemory(const std::string& name, const std::function<void(std::span<const uint8_t>)>& use) override {
        return readFileMapping(name, use);
    }

    MemoryStatus memory() override {
        MEMORYSTATUSEX ms{};
        ms.dwLength = sizeof ms;
        MemoryStatus out;
        if (!GlobalMemoryStatusEx(&ms)) return out;
        out.loadPercent = ms.dwMemoryLoad;
        out.totalPhys = ms.ullTotalPhys;
        out.availPhys = ms.ullAvailPhys;
        return out;
    }

    uint32_t cores() override {
        SYSTEM_INFO si{};
        GetSystemInfo(&si);
        return si.dwNumberOfProcessors;
    }

    std::string computerName() override {
        wchar_t name[MAX_COMPUTERNAME_LENGTH + 1];
        DWORD len = MAX_COMPUTERNAME_LENGTH + 1;
        if (!GetComputerNameW(name, &len)) return {};
        return toUtf8(std::wstring_view(name, len));
    }

    bool isAdmin() override { return tokenIsAdmin(); }

    std::vector<DisplayDevice> displayDevices() override {
        std::vector<DisplayDevice> out;
        for (DWORD i = 0;; ++i) {
            DISPLAY_DEVICEW dd{};
            dd.cb = sizeof dd;
            if (!EnumDisplayDevicesW(nullptr, i, &dd, 0)) break;
            out.push_back({toUtf8(dd.DeviceString), (dd.StateFlags & DISPLAY_DEVICE_PRIMARY_DEVICE) != 0});
        }
        return out;
    }

    std::optional<bool> onBattery() override {
        SYSTEM_POWER_STATUS ps{};
        if (!GetSystemPowerStatus(&ps)) return std::nullopt;
        if (ps.ACLineStatus == 0) return true;
        if (ps.ACLineStatus == 1) return false;
        return std::nullopt;  // 255: unknown
    }

    uint64_t uptimeMs() override { return GetTickCount64(); }

    std::string exePath() override { return toUtf8(modulePath()); }

    std::pair<int, int> screenSize() override { return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}; }

    uint32_t processId() override { return GetCurrentProcessId(); }
    std::string ansiToUtf8(std::string_view text) override { return codePageToUtf8(text, CP_ACP); }

private:
    std::mutex timerMutex_;
    std::unique_ptr<TimerPeriod> timer_;
};

}  // namespace

// Membership of Administrators counts only when the token has it enabled:
// elevated under UAC, or UAC off.
bool tokenIsAdmin() {
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    Sid admins;
    if (!AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0,
                                  admins.put())) {
        admins.release();
        return false;
    }
    BOOL member = FALSE;
    return CheckTokenMembership(nullptr, admins.get(), &member) && member;
}

std::unique_ptr<System> makeSystem() {
    return std::make_unique<Win32System>();
}

}  // namespace rgw::platform::win32
