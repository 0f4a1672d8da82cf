#include <windows.h>
// after windows.h
#include <shellapi.h>

#include "test_support.hpp"

namespace rgw::test {
namespace {

using platform::KnownFolder;
using platform::win32::quoteArgument;
using platform::win32::toWidePath;

class ShellTest : public Win32Test {};

TEST_F(ShellTest, KnownFoldersAreExistingAbsoluteFolders) {
    const KnownFolder all[] = {KnownFolder::LocalAppData, KnownFolder::RoamingAppData, KnownFolder::Profile,
                               KnownFolder::ProgramData,  KnownFolder::ProgramFiles,   KnownFolder::ProgramFilesX86,
                               KnownFolder::Windows,      KnownFolder::Desktop,        KnownFolder::Documents};
    for (KnownFolder f : all) {
        std::string p = pc.shell.knownFolder(f);
        SCOPED_TRACE(p);
        ASSERT_GE(p.size(), 3u);
        EXPECT_EQ(p.substr(1, 2), ":\\");
        EXPECT_EQ(pc.files.type(p), platform::PathType::Directory);
    }
    const std::string local = pc.shell.knownFolder(KnownFolder::LocalAppData);
    const std::string profile = pc.shell.knownFolder(KnownFolder::Profile);
    EXPECT_EQ(local.rfind(profile + "\\", 0), 0u) << local;
    EXPECT_NE(local, pc.shell.knownFolder(KnownFolder::RoamingAppData));
    EXPECT_NE(pc.shell.knownFolder(KnownFolder::ProgramFiles), pc.shell.knownFolder(KnownFolder::ProgramFilesX86));
    wchar_t windows[MAX_PATH];
    ASSERT_GT(GetWindowsDirectoryW(windows, MAX_PATH), 0u);
    EXPECT_EQ(_wcsicmp(wide(pc.shell.knownFolder(KnownFolder::Windows)).c_str(), windows), 0);
}

TEST_F(ShellTest, TempFolderIsTheAccountsTempFolder) {
    const std::string temp = pc.shell.tempFolder();
    EXPECT_EQ(pc.files.type(temp), platform::PathType::Directory) << temp;
    EXPECT_NE(temp.back(), '\\');
    wchar_t buf[MAX_PATH + 1];
    DWORD n = GetTempPathW(MAX_PATH + 1, buf);
    ASSERT_GT(n, 0u);
    wchar_t longForm[MAX_PATH + 1];
    ASSERT_GT(GetLongPathNameW(buf, longForm, MAX_PATH + 1), 0u);
    EXPECT_EQ(_wcsicmp((wide(temp) + L"\\").c_str(), longForm), 0) << temp;
}

TEST_F(ShellTest, EmptyRecycleBinLeavesItEmpty) {
    SHQUERYRBINFO info{};
    info.cbSize = sizeof info;
    if (FAILED(SHQueryRecycleBinW(nullptr, &info))) GTEST_SKIP() << "SHQueryRecycleBinW is not available";
    EXPECT_TRUE(pc.shell.emptyRecycleBin());
    ASSERT_TRUE(SUCCEEDED(SHQueryRecycleBinW(nullptr, &info)));
    EXPECT_EQ(info.i64NumItems, 0);
}

std::wstring clipboardText(UINT format) {
    if (!OpenClipboard(nullptr)) return L"<not opened>";
    std::wstring out = L"<none>";
    if (HANDLE h = GetClipboardData(format)) {
        platform::win32::GlobalLockScope lock(h);
        if (format == CF_UNICODETEXT && lock.get())
            out = static_cast<const wchar_t*>(lock.get());
        else if (lock.get())
            out = platform::win32::toWideLossy(static_cast<const char*>(lock.get()));
    }
    CloseClipboard();
    return out;
}

TEST_F(ShellTest, ClipboardSetAndClear) {
    ASSERT_TRUE(pc.shell.setClipboardText("Rigwarden receipt\nRAM 42% — Grüße 日本"));
    EXPECT_EQ(clipboardText(CF_UNICODETEXT), L"Rigwarden receipt\nRAM 42% \u2014 Gr\u00fc\u00dfe \u65e5\u672c");
    EXPECT_EQ(clipboardText(CF_TEXT).substr(0, 17), L"Rigwarden receipt");

    ASSERT_TRUE(pc.shell.setClipboardText("second"));
    EXPECT_EQ(clipboardText(CF_UNICODETEXT), L"second");

    ASSERT_TRUE(pc.shell.clearClipboard());
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_UNICODETEXT));
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
}

TEST_F(ShellTest, AppWindowRefusesWhatIsNoWebPage) {
    using namespace std::string_literals;
    const std::string refused[] = {
        "http://127.0.0.1:8080/app.html?t=\" --disable-web-security \"",
        "http://127.0.0.1/\r\n",
        "http://127.0.0.1/\0\" --x"s,
        "file:///C:/Windows/System32/cmd.exe",
        "C:\\Windows\\System32\\cmd.exe",
        "cmd.exe",
        "javascript:alert(1)",
        "http://",
        "",
    };
    for (const std::string& url : refused) {
        SCOPED_TRACE(url);
        EXPECT_FALSE(pc.shell.openAppWindow(url));
    }
}

// Reads a command line back the way a child program's argument parser does.
std::vector<std::wstring> parse(const std::wstring& line) {
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(line.c_str(), &argc);
    std::vector<std::wstring> out(argv, argv + argc);
    LocalFree(argv);
    return out;
}

TEST(QuoteArgument, ReadsBackUnchanged) {
    const std::wstring cases[] = {
        L"plain",
        L"with space",
        L"--app=http://127.0.0.1:5/a?b=c&d=e",
        L"C:\\Program Files\\",
        L"ends\\\\",
        L"mid\\dle",
        L"ünï 日本",
        L"",
        L"&|<>^%",
    };
    for (const std::wstring& arg : cases) {
        SCOPED_TRACE(platform::win32::toUtf8(arg));
        std::optional<std::wstring> q = quoteArgument(arg);
        ASSERT_TRUE(q);
        EXPECT_EQ(parse(L"prog.exe " + *q + L" next"), (std::vector<std::wstring>{L"prog.exe", arg, L"next"}));
    }
    EXPECT_FALSE(quoteArgument(L"a\"b"));
    EXPECT_FALSE(quoteArgument(L"a\nb"));
    EXPECT_FALSE(quoteArgument(L"a\tb"));
}

TEST(WidePath, LongFormOfAbsolutePaths) {
    using namespace std::string_literals;
    const struct {
        std::string in;
        std::optional<std::wstring> out;
    } cases[] = {
        {"C:\\Users\\a\\b.txt", L"\\\\?\\C:\\Users\\a\\b.txt"},
        {"c:/Users/a/b.txt", L"\\\\?\\c:\\Users\\a\\b.txt"},
        {"C:\\a\\.\\x\\..\\b", L"\\\\?\\C:\\a\\b"},
        {"C:\\a\\Grüße", L"\\\\?\\C:\\a\\Gr\u00fc\u00dfe"},
        {"\\\\server\\share\\f.txt", L"\\\\?\\UNC\\server\\share\\f.txt"},
        {"\\\\?\\C:\\already", L"\\\\?\\C:\\already"},
        {"relative\\f.txt", L"relative\\f.txt"},
        {"C:\\a\\NUL", std::nullopt},
        {"C:\\a\\\xff", std::nullopt},
        {"C:\\a\0b"s, std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        std::optional<std::wstring> got = toWidePath(c.in);
        EXPECT_EQ(got, c.out);
    }
}

}  // namespace
}  // namespace rgw::test
