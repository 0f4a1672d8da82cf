// The adapters Discord protection stands on: folder change notification,
// attribute clearing, reads of files others hold open, waiting for a process.
#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/win32/win32_adapters.hpp"
#include "test_support.hpp"

namespace rgw::test {
namespace {

using platform::FileError;

class ProtectionAdapters : public TempFolderTest {};

bool writeWithHandle(const std::string& path, const std::string& data) {
    auto w = platform::win32::toWidePath(path);
    platform::win32::Handle h(CreateFileW(w->c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                          FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD done = 0;
    return h && WriteFile(h.get(), data.data(), static_cast<DWORD>(data.size()), &done, nullptr) && done == data.size();
}

// The loader sits four folders below the watched one, in folders made before the watch.
TEST_F(ProtectionAdapters, WatchSeesALoaderRewriteBelowTheFolder) {
    const std::string core = path("Discord\\app-1.0.1\\modules\\discord_desktop_core-1\\discord_desktop_core");
    ASSERT_EQ(pc.files.createDirectories(core), FileError::None);
    ASSERT_EQ(pc.files.write(core + "\\index.js", "module.exports = require('./core.asar');\n"), FileError::None);
    auto watch = pc.files.watchFolders();
    ASSERT_TRUE(watch);
    ASSERT_EQ(watch->add(path("Discord")), FileError::None);
    EXPECT_EQ(watch->add(path("missing")), FileError::NotFound);
    EXPECT_EQ(watch->count(), 1u);

    const auto wrote = std::chrono::steady_clock::now();
    ASSERT_TRUE(writeWithHandle(core + "\\index.js", "require('./evil.js');"));
    bool seen = false;
    for (int i = 0; i < 10 && !seen; ++i) {
        for (const auto& c : watch->wait(1000).changes) {
            EXPECT_EQ(c.folder, 0u);
            seen = seen || c.name == "app-1.0.1\\modules\\discord_desktop_core-1\\discord_desktop_core\\index.js";
        }
    }
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - wrote);
    EXPECT_TRUE(seen);
    std::printf("ReadDirectoryChangesW: write -> notification in %lld ms\n", static_cast<long long>(ms.count()));
}

// ReadDirectoryChangesW may name a path by its 8.3 short names; the watch
// gives the long names, of the folder above a file that is gone as well.
TEST_F(ProtectionAdapters, ShortNamesInAChangedPathAreGivenTheirLongNames) {
    using platform::win32::longRelativeName;
    ASSERT_EQ(pc.files.createDirectories(path("Discord\\app-1.0.9001\\modules")), FileError::None);
    ASSERT_EQ(pc.files.write(path("Discord\\app-1.0.9001\\modules\\index.js"), "x"), FileError::None);
    const std::wstring root = *platform::win32::toWidePath(path("Discord"));
    wchar_t shortBuf[MAX_PATH * 4];
    const std::wstring app = root + L"\\app-1.0.9001";
    const DWORD n = GetShortPathNameW(app.c_str(), shortBuf, MAX_PATH * 4);
    ASSERT_GT(n, 0u);
    const std::wstring shortFull(shortBuf, n);
    const std::wstring shortApp = shortFull.substr(shortFull.rfind(L'\\') + 1);  // APP-10~1.900
    if (shortApp.find(L'~') == std::wstring::npos) GTEST_SKIP() << "this drive keeps no 8.3 names";

    const struct {
        std::wstring reported, expected;
    } cases[] = {
        {shortApp + L"\\modules\\index.js", L"app-1.0.9001\\modules\\index.js"},
        {shortApp + L"\\modules\\gone.js", L"app-1.0.9001\\modules\\gone.js"},  // deleted: its folder is expanded
        {shortApp + L"\\gone~1\\index.js", L"app-1.0.9001\\gone~1\\index.js"},
        {L"app-1.0.9001\\modules\\index.js", L"app-1.0.9001\\modules\\index.js"},
        {L"NOSUCH~1\\index.js", L"NOSUCH~1\\index.js"},  // nothing of it is left: kept as reported
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(platform::win32::toUtf8(c.reported));
        EXPECT_EQ(longRelativeName(root, c.reported), c.expected);
    }
}

TEST_F(ProtectionAdapters, WakeEndsAWaitFromAnotherThread) {
    ASSERT_EQ(pc.files.createDirectories(path("w")), FileError::None);
    auto watch = pc.files.watchFolders();
    ASSERT_EQ(watch->add(path("w")), FileError::None);
    std::thread waker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        watch->wake();
    });
    const auto r = watch->wait(60000);  // returns long before the limit once woken
    waker.join();
    EXPECT_TRUE(r.changes.empty());
}

TEST_F(ProtectionAdapters, ClearsReadOnlyHiddenAndSystem) {
    const std::string f = path("locked.js");
    ASSERT_EQ(pc.files.write(f, "x"), FileError::None);
    auto w = platform::win32::toWidePath(f);
    ASSERT_TRUE(
        SetFileAttributesW(w->c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
    EXPECT_EQ(pc.files.clearAttributes(f), FileError::None);
    EXPECT_EQ(
        GetFileAttributesW(w->c_str()) & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM), 0u);
    EXPECT_EQ(pc.files.clearAttributes(path("none.js")), FileError::NotFound);
}

TEST_F(ProtectionAdapters, ReadsAFileHeldOpenWithACap) {
    const std::string f = path("held.js");
    ASSERT_EQ(pc.files.write(f, "0123456789"), FileError::None);
    auto w = platform::win32::toWidePath(f);
    platform::win32::Handle held(CreateFileW(w->c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(held);
    bool truncated = false;
    auto data = pc.files.readCapped(f, 4, &truncated);
    ASSERT_TRUE(data);
    EXPECT_EQ(*data, "0123");
    EXPECT_TRUE(truncated);
    data = pc.files.readCapped(f, 100, &truncated);
    ASSERT_TRUE(data);
    EXPECT_EQ(*data, "0123456789");
    EXPECT_FALSE(truncated);
}

TEST_F(ProtectionAdapters, WaitsForAProcessWithALimit) {
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    wchar_t cmd[] = L"ping.exe -n 60 127.0.0.1";
    ASSERT_TRUE(CreateProcessW(nullptr, cmd, nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi));
    platform::win32::Handle process(pi.hProcess), thread(pi.hThread);
    // Long enough for the child to have started fully: under Wine a process ended while it
    // is still starting can keep the test's output open.
    EXPECT_FALSE(pc.processes.waitForExit(pi.dwProcessId, 500));
    EXPECT_FALSE(pc.processes.closeWindows(pi.dwProcessId));  // a console program has no window to ask
    ASSERT_TRUE(pc.processes.terminate(pi.dwProcessId));
    EXPECT_TRUE(pc.processes.waitForExit(pi.dwProcessId, 5000));
}

// The folder fallback of the protection quarantine copies links as links.
TEST_F(ProtectionAdapters, CopiesALinkAsALink) {
    const std::string target = path("target"), link = path("link"), copy = path("copy");
    ASSERT_EQ(pc.files.createDirectories(target), FileError::None);
    ASSERT_EQ(pc.files.write(path("target\\inside.txt"), "x"), FileError::None);
    auto wTarget = platform::win32::toWidePath(target), wLink = platform::win32::toWidePath(link);
    if (!CreateSymbolicLinkW(wLink->c_str(), wTarget->c_str(),
                             SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE))
        GTEST_SKIP() << "this system makes no directory links here (error " << GetLastError() << ")";
    // Wine 8 reports success but leaves a link Windows' own calls cannot open.
    const DWORD attrs = GetFileAttributesW(wLink->c_str());
    if (attrs == INVALID_FILE_ATTRIBUTES || !(attrs & FILE_ATTRIBUTE_REPARSE_POINT))
        GTEST_SKIP() << "the directory link made here is not a reparse point (Wine)";
    ASSERT_EQ(pc.files.copyLink(link, copy), FileError::None);
    EXPECT_TRUE(pc.files.status(copy).link);
    EXPECT_EQ(pc.files.read(copy + "\\inside.txt").value_or(""), "x");
    EXPECT_EQ(pc.files.copyLink(link, copy), FileError::AlreadyExists);
    EXPECT_EQ(pc.files.copyLink(target, path("plain")), FileError::NotFound);  // not a link
}

}  // namespace
}  // namespace rgw::test
