#include "test_support.hpp"

namespace rgw::test {
namespace {

std::wstring variable(const wchar_t* name) {
    wchar_t buf[MAX_PATH];
    const DWORD n = GetEnvironmentVariableW(name, buf, MAX_PATH);
    return n > 0 && n < MAX_PATH ? std::wstring(buf, n) : std::wstring();
}

// The program's first step, in this test process: what it changes is put back
// afterwards, except the DLL search, which cannot be widened again.
class ProcessStartTest : public ::testing::Test {
protected:
    void SetUp() override {
        const DWORD n = GetCurrentDirectoryW(MAX_PATH, folder_);
        ASSERT_TRUE(n > 0 && n < MAX_PATH);
        for (const wchar_t* name : kVariables) saved_.push_back(variable(name));
        // A DLL beside this test program, under a name System32 does not hold.
        const std::wstring self = platform::win32::modulePath();
        planted_ = self.substr(0, self.find_last_of(L'\\') + 1) + L"rgw-planted-probe.dll";
        ASSERT_TRUE(CopyFileW(L"" RGW_PLANTED_DIR "/winmm.dll", planted_.c_str(), FALSE));
    }
    void TearDown() override {
        SetCurrentDirectoryW(folder_);
        for (size_t i = 0; i < std::size(kVariables); ++i)
            SetEnvironmentVariableW(kVariables[i], saved_[i].empty() ? nullptr : saved_[i].c_str());
        DeleteFileW(planted_.c_str());
        DeleteFileW((planted_ + L".loaded").c_str());
    }

    static constexpr const wchar_t* kVariables[] = {L"ComSpec", L"SystemRoot", L"windir"};
    std::wstring planted_;

private:
    wchar_t folder_[MAX_PATH] = {};
    std::vector<std::wstring> saved_;
};

TEST_F(ProcessStartTest, DllsComeFromSystem32OnlyAndChildrenStartInSystem32) {
    // As another program of the user could set them for the next session.
    for (const wchar_t* name : kVariables) SetEnvironmentVariableW(name, L"C:\\Users\\Public\\planted");
    ASSERT_TRUE(platform::hardenProcessStart());

    HMODULE probe = LoadLibraryW(L"rgw-planted-probe.dll");
    EXPECT_EQ(probe, nullptr) << "the DLL beside the program was loaded";
    if (probe) FreeLibrary(probe);
    EXPECT_EQ(GetFileAttributesW((planted_ + L".loaded").c_str()), INVALID_FILE_ATTRIBUTES);
    // System32's own DLLs still load by name.
    HMODULE system = LoadLibraryW(L"winmm.dll");
    EXPECT_NE(system, nullptr);
    if (system) FreeLibrary(system);

    const std::wstring sys = platform::win32::systemFolder();
    wchar_t current[MAX_PATH];
    const DWORD n = GetCurrentDirectoryW(MAX_PATH, current);
    EXPECT_EQ(_wcsicmp(std::wstring(current, n).c_str(), sys.c_str()), 0);
    wchar_t windows[MAX_PATH];
    const UINT w = GetSystemWindowsDirectoryW(windows, MAX_PATH);
    EXPECT_EQ(variable(L"ComSpec"), sys + L"\\cmd.exe");
    EXPECT_EQ(variable(L"SystemRoot"), std::wstring(windows, w));
    EXPECT_EQ(variable(L"windir"), std::wstring(windows, w));
}

}  // namespace
}  // namespace rgw::test
