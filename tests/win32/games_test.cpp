/*
 * Checks process queries and shared memory reading against things the tests set up themselves:
 * their own process, a ping child and a named mapping. Values read through pc.processes and
 * pc.system are compared with what Windows or the test already knows. Each test also asks for
 * something absent, which must give an empty result rather than a stale or invented one.
 */
#include <cstring>

#include "test_support.hpp"

namespace rgw::test {
namespace {

class GamesSupportTest : public Win32Test {};

TEST_F(GamesSupportTest, CpuTimeGrowsWhileTheProcessWorks) {
    const uint32_t self = GetCurrentProcessId();
    const auto before = pc.processes.cpuTime(self);
    ASSERT_TRUE(before.has_value());
    // Busy for a moment: the kernel and user times together must move.
    volatile uint64_t sink = 0;
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 it is
    // 32.
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < 200) sink = sink + 1;
    const auto after = pc.processes.cpuTime(self);
    ASSERT_TRUE(after.has_value());
    EXPECT_GT(*after, *before);
    EXPECT_FALSE(pc.processes.cpuTime(0xFFFFFFF0u).has_value());  // no such process
}

TEST_F(GamesSupportTest, ImagePathOfThisProcessAndOfAChild) {
    EXPECT_EQ(_stricmp(pc.processes.imagePath(GetCurrentProcessId()).c_str(), pc.system.exePath().c_str()), 0);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    // CreateProcessW may write to its command line, so this is an array, not a literal. Thirty
    // pings keep the child alive long enough to be queried.
    wchar_t cmd[] = L"ping.exe -n 30 127.0.0.1";
    ASSERT_TRUE(CreateProcessW(nullptr, cmd, nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi));
    platform::win32::ProcessHandles child(pi);
    const std::string path = pc.processes.imagePath(pi.dwProcessId);
    // The suffix "\ping.exe" has 9 characters; with a shorter path the subtraction below would
    // wrap and substr would throw.
    ASSERT_GT(path.size(), 9u) << path;
    EXPECT_EQ(_stricmp(path.substr(path.size() - 9).c_str(), "\\ping.exe"), 0) << path;
    TerminateProcess(pi.hProcess, 0);
    WaitForSingleObject(pi.hProcess, 5000);
    EXPECT_EQ(pc.processes.imagePath(0xFFFFFFF0u), "");
}

TEST_F(GamesSupportTest, ANamedMappingIsReadWithinItsView) {
    const wchar_t* name = L"RgwTestMapping-games";
    platform::win32::Handle mapping(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 8192, name));
    ASSERT_TRUE(mapping);
    {
        void* raw = MapViewOfFile(mapping.get(), FILE_MAP_WRITE, 0, 0, 0);
        ASSERT_NE(raw, nullptr);
        const uint32_t header[] = {0x53535452u, 0x20000u, 284u, 64u, 1u};
        std::memcpy(raw, header, sizeof header);
        // A mark in the last of the 8192 bytes shows whether the reader sees the mapping to its
        // end.
        static_cast<uint8_t*>(raw)[8191] = 0x5A;
        UnmapViewOfFile(raw);
    }
    size_t seen = 0;
    uint32_t signature = 0;
    uint8_t last = 0;
    ASSERT_TRUE(pc.system.readSharedMemory("RgwTestMapping-games", [&](std::span<const uint8_t> view) {
        seen = view.size();
        std::memcpy(&signature, view.data(), 4);
        if (view.size() >= 8192) last = view[8191];
    }));
    EXPECT_GE(seen, 8192u);
    EXPECT_EQ(signature, 0x53535452u);
    EXPECT_EQ(last, 0x5A);
    bool called = false;
    EXPECT_FALSE(pc.system.readSharedMemory("RgwNoSuchMapping", [&](std::span<const uint8_t>) { called = true; }));
    EXPECT_FALSE(called);
}

}  // namespace
}  // namespace rgw::test
