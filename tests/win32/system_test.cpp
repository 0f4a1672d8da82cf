#include <windows.h>
// after windows.h
#include <mmsystem.h>
#include <shlobj.h>

#include "test_support.hpp"

namespace rgw::test {
namespace {

class SystemTest : public Win32Test {};

int dayOfYear(const SYSTEMTIME& st) {
    static const int before[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    const bool leap = (st.wYear % 4 == 0 && st.wYear % 100 != 0) || st.wYear % 400 == 0;
    return before[st.wMonth - 1] + st.wDay - 1 + (leap && st.wMonth > 2 ? 1 : 0);
}

TEST_F(SystemTest, MemoryAndProcessors) {
    platform::MemoryStatus m = pc.system.memory();
    EXPECT_GT(m.totalPhys, 64u << 20);
    EXPECT_GT(m.availPhys, 0u);
    EXPECT_LE(m.availPhys, m.totalPhys);
    EXPECT_LE(m.loadPercent, 100u);
    EXPECT_EQ(pc.system.cores(), GetActiveProcessorCount(ALL_PROCESSOR_GROUPS));
}

TEST_F(SystemTest, AnsiTextBecomesUtf8) {
    EXPECT_EQ(pc.system.ansiToUtf8(""), "");
    EXPECT_EQ(pc.system.ansiToUtf8("steam.exe"), "steam.exe");  // ASCII is the same in every code page
    for (const std::string& text :
         {std::string("caf\xE9.exe"), std::string("\x80\x81\xFF"), std::string(5000, '\xE9')}) {
        const std::string utf8 = pc.system.ansiToUtf8(text);
        EXPECT_GT(
            MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0),
            0)
            << text.substr(0, 8);
    }
    if (GetACP() == 1252) {
        EXPECT_EQ(pc.system.ansiToUtf8("caf\xE9.exe"), "caf\xC3\xA9.exe");
        EXPECT_EQ(pc.system.ansiToUtf8("\x80"), "\xE2\x82\xAC");  // the euro sign
    }
}

TEST_F(SystemTest, NamesAndPaths) {
    const std::string name = pc.system.computerName();
    EXPECT_FALSE(name.empty());
    char env[256] = {};
    if (GetEnvironmentVariableA("COMPUTERNAME", env, sizeof env) > 0) {
        EXPECT_EQ(_stricmp(name.c_str(), env), 0);
    }

    const std::string exe = pc.system.exePath();
    EXPECT_EQ(exe.substr(1, 2), ":\\") << exe;
    EXPECT_EQ(exe.substr(exe.size() - 20), "\\rgw_win32_tests.exe");
    EXPECT_EQ(pc.files.type(exe), platform::PathType::File);
}

TEST_F(SystemTest, AdminMatchesTheShellsAnswer) {
    EXPECT_EQ(pc.system.isAdmin(), IsUserAnAdmin() != FALSE);
}

TEST_F(SystemTest, DisplaysAndScreen) {
    auto [w, h] = pc.system.screenSize();
    if (w == 0) GTEST_SKIP() << "no display in this session";
    EXPECT_GT(h, 0);
    auto devices = pc.system.displayDevices();
    ASSERT_FALSE(devices.empty());
    int primaries = 0;
    for (const auto& d : devices) primaries += d.primary;
    EXPECT_EQ(primaries, 1);
}

TEST_F(SystemTest, UptimeAndTickAdvanceTogether) {
    const uint64_t up1 = pc.system.uptimeMs();
    const uint32_t tick = pc.clock.tickMs();
    const uint64_t up2 = pc.system.uptimeMs();
    EXPECT_GT(up1, 0u);
    EXPECT_LE(up1, up2);
    // The 32-bit tick is the low half of the same counter, read between the two.
    EXPECT_LE(static_cast<uint32_t>(up1), tick);
    EXPECT_LE(tick, static_cast<uint32_t>(up2));
}

TEST_F(SystemTest, LocalTimeMatchesWindows) {
    const int64_t moments[] = {0, 951782400 /* 2000-02-29 */, 1750000000, 1767225599 /* 2025-12-31 23:59:59 */};
    for (int64_t t : moments) {
        SCOPED_TRACE(t);
        ULARGE_INTEGER u;
        u.QuadPart = static_cast<uint64_t>(t) * 10000000ULL + 116444736000000000ULL;
        FILETIME ft{u.LowPart, u.HighPart};
        SYSTEMTIME utc{}, local{};
        ASSERT_TRUE(FileTimeToSystemTime(&ft, &utc));
        ASSERT_TRUE(SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local));
        platform::LocalTime lt = pc.clock.local(t);
        EXPECT_EQ(lt.year, local.wYear);
        EXPECT_EQ(lt.month, local.wMonth);
        EXPECT_EQ(lt.day, local.wDay);
        EXPECT_EQ(lt.hour, local.wHour);
        EXPECT_EQ(lt.minute, local.wMinute);
        EXPECT_EQ(lt.second, local.wSecond);
        EXPECT_EQ(lt.weekday, local.wDayOfWeek);
        EXPECT_EQ(lt.yearDay, dayOfYear(local));
    }
    const int64_t before = static_cast<int64_t>(time(nullptr));
    const int64_t now = pc.clock.unixNow();
    EXPECT_LE(before, now);
    EXPECT_LE(now, static_cast<int64_t>(time(nullptr)));
}

}  // namespace
}  // namespace rgw::test

namespace rgw::test {
namespace {

// timeBeginPeriod held by its owner: asked once, released, and asked again.
TEST_F(SystemTest, TimerResolutionIsHeldAndReleased) {
    TIMECAPS caps{};
    ASSERT_EQ(timeGetDevCaps(&caps, sizeof caps), static_cast<MMRESULT>(TIMERR_NOERROR));
    EXPECT_FALSE(pc.system.requestTimerResolution(0)) << "a period of 0 ms is refused";
    const uint32_t ms = caps.wPeriodMin > 1 ? caps.wPeriodMin : 1;
    ASSERT_TRUE(pc.system.requestTimerResolution(ms));
    EXPECT_TRUE(pc.system.requestTimerResolution(ms)) << "a held request is not asked for again";
    pc.system.releaseTimerResolution();
    pc.system.releaseTimerResolution();  // nothing held: nothing to end
    EXPECT_TRUE(pc.system.requestTimerResolution(ms));
    pc.system.releaseTimerResolution();
}

}  // namespace
}  // namespace rgw::test
