#pragma once
// Shared pieces of the win32 adapter tests.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>

#include "platform/win32/handles.hpp"
#include "platform/win32/win32_platform.hpp"
#include "platform/win32/win32_text.hpp"

namespace rgw::test {

// One set of real adapters per test.
class Win32Test : public ::testing::Test {
protected:
    std::unique_ptr<platform::Win32Platform> owner = platform::makeWin32Platform();
    platform::Platform& pc = owner->platform;
};

// A fresh folder under the user's temp folder, removed with everything in it.
class TempFolderTest : public Win32Test {
protected:
    void SetUp() override {
        wchar_t buf[MAX_PATH + 1];
        DWORD n = GetTempPathW(MAX_PATH + 1, buf);
        ASSERT_GT(n, 0u);
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = platform::win32::toUtf8(std::wstring_view(buf, n)) + "rgw-" + std::to_string(GetCurrentProcessId()) +
              "-" + info->name();
        for (char& c : dir)
            if (c == '/') c = '_';
        ASSERT_EQ(pc.files.createDirectories(dir), platform::FileError::None);
    }
    void TearDown() override { removeTree(dir); }

    std::string path(const std::string& rel) const { return dir + "\\" + rel; }

    void removeTree(const std::string& p) {
        pc.files.list(p, [&](const platform::DirEntry& e) {
            const std::string child = p + "\\" + e.name;
            if (e.isDir)
                removeTree(child);
            else
                pc.files.removeFile(child);
        });
        pc.files.removeEmptyDirectory(p);
    }

    std::string dir;
};

// Windows names are compared ignoring case ("Startup" here, "StartUp" there).
inline bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && _stricmp(s.c_str() + s.size() - tail.size(), tail.c_str()) == 0;
}

inline std::wstring wide(const std::string& s) {
    return platform::win32::toWide(s).value_or(L"?");
}

}  // namespace rgw::test
