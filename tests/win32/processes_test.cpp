#include "test_support.hpp"

namespace rgw::test {
namespace {

class ProcessesTest : public Win32Test {};

const platform::ProcessInfo* find(const std::vector<platform::ProcessInfo>& list, uint32_t pid) {
    for (const platform::ProcessInfo& p : list)
        if (p.pid == pid) return &p;
    return nullptr;
}

TEST_F(ProcessesTest, ListHoldsThisProcessWithPathAndWorkingSet) {
    auto list = pc.processes.list();
    EXPECT_GT(list.size(), 1u);
    const platform::ProcessInfo* self = find(list, GetCurrentProcessId());
    ASSERT_NE(self, nullptr);
    EXPECT_TRUE(endsWith(self->name, "rgw_win32_tests.exe")) << self->name;
    EXPECT_TRUE(endsWith(self->path, "\\rgw_win32_tests.exe")) << self->path;
    EXPECT_EQ(_stricmp(self->path.c_str(), pc.system.exePath().c_str()), 0);
    EXPECT_GT(self->workingSet, 0u);
    EXPECT_TRUE(self->readable);
}

TEST_F(ProcessesTest, TrimAndTerminateAChild) {
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    wchar_t cmd[] = L"ping.exe -n 60 127.0.0.1";
    ASSERT_TRUE(CreateProcessW(nullptr, cmd, nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi));
    platform::win32::ProcessHandles child(pi);
    // Let the child start fully: under Wine a process ended while it is still
    // starting can keep the test's output open, and the run never ends.
    ASSERT_EQ(WaitForSingleObject(child.process.get(), 1000), static_cast<DWORD>(WAIT_TIMEOUT));

    const platform::ProcessInfo* ping = nullptr;
    auto list = pc.processes.list();
    ping = find(list, pi.dwProcessId);
    ASSERT_NE(ping, nullptr);
    EXPECT_EQ(_stricmp(ping->name.c_str(), "ping.exe"), 0) << ping->name;

    EXPECT_TRUE(pc.processes.trimWorkingSet(pi.dwProcessId));
    EXPECT_TRUE(pc.processes.terminate(pi.dwProcessId));
    ASSERT_EQ(WaitForSingleObject(child.process.get(), INFINITE), WAIT_OBJECT_0);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeProcess(child.process.get(), &code));
    EXPECT_EQ(code, 0u);
}

TEST_F(ProcessesTest, RefusesSelfAndUnknownIds) {
    EXPECT_FALSE(pc.processes.terminate(GetCurrentProcessId()));
    EXPECT_FALSE(pc.processes.terminate(0));
    std::string why;
    EXPECT_FALSE(pc.processes.terminate(0x7ffffff0, &why));
    EXPECT_EQ(why, platform::win32::lastErrorText(ERROR_INVALID_PARAMETER));  // no such process
    EXPECT_FALSE(pc.processes.trimWorkingSet(0x7ffffff0));
}

TEST(LastErrorText, SystemTextWithoutLineEndAndTheTwoFallbacks) {
    const std::string denied = platform::win32::lastErrorText(ERROR_ACCESS_DENIED);
    EXPECT_FALSE(denied.empty());
    EXPECT_NE(denied, "unknown");
    EXPECT_NE(denied.back(), '\n');
    EXPECT_NE(denied.back(), '\r');
    EXPECT_EQ(platform::win32::lastErrorText(0), "in use or access denied");
    EXPECT_EQ(platform::win32::lastErrorText(0x2FFFFFFF), "unknown");  // no message for this code
}

}  // namespace
}  // namespace rgw::test
