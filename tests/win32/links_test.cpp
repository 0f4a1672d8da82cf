// The files adapter with Administrator rights against a real junction: no
// write, move or delete goes through it, while the junction itself can go.
#include <windows.h>
#include <winioctl.h>  // FSCTL_SET_REPARSE_POINT

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/win32/win32_adapters.hpp"
#include "test_support.hpp"

namespace rgw::test {
namespace {

using platform::FileError;
using platform::PathType;

// Makes the empty folder `link` a junction to `target`, as mklink /J does
// (FSCTL_SET_REPARSE_POINT with a mount point's data: no privilege needed).
// Returns the Windows error, 0 on success.
DWORD makeJunction(const std::wstring& link, const std::wstring& target) {
    if (!CreateDirectoryW(link.c_str(), nullptr)) return GetLastError();
    std::wstring plain = target.rfind(L"\\\\?\\", 0) == 0 ? target.substr(4) : target;
    const std::wstring substitute = L"\\??\\" + plain;
    const size_t subBytes = substitute.size() * sizeof(wchar_t), printBytes = plain.size() * sizeof(wchar_t);
    // Tag, data length, reserved; then the mount point's four offsets and lengths and both names, each ended by a 0.
    const size_t header = 8, names = 8;
    std::vector<BYTE> data(header + names + subBytes + printBytes + 2 * sizeof(wchar_t));
    auto put16 = [&](size_t at, size_t v) {
        data[at] = static_cast<BYTE>(v & 0xff);
        data[at + 1] = static_cast<BYTE>((v >> 8) & 0xff);
    };
    const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
    memcpy(data.data(), &tag, sizeof tag);
    put16(4, data.size() - header);
    put16(header + 0, 0);                           // substitute name offset
    put16(header + 2, subBytes);                    // and length
    put16(header + 4, subBytes + sizeof(wchar_t));  // print name offset
    put16(header + 6, printBytes);                  // and length
    memcpy(data.data() + header + names, substitute.data(), subBytes);
    memcpy(data.data() + header + names + subBytes + sizeof(wchar_t), plain.data(), printBytes);
    platform::win32::Handle h(CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                          FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    DWORD none = 0;
    if (!h || !DeviceIoControl(h.get(), FSCTL_SET_REPARSE_POINT, data.data(), static_cast<DWORD>(data.size()), nullptr,
                               0, &none, nullptr)) {
        const DWORD code = GetLastError();
        h.reset();
        RemoveDirectoryW(link.c_str());
        return code ? code : ERROR_GEN_FAILURE;
    }
    return 0;
}

// Wine makes no junction (FSCTL_SET_REPARSE_POINT is not supported) but shows
// a host symlink to a folder as a reparse point: one made by the host's ln,
// which Wine starts like any program. The host's name of a Windows path, empty
// when not under Wine.
std::string hostName(const std::wstring& path) {
    using UnixName = char*(CDECL*)(LPCWSTR);
    const auto unixName = reinterpret_cast<UnixName>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    char* name = unixName ? unixName(path.c_str()) : nullptr;
    std::string out = name ? name : "";
    if (name) HeapFree(GetProcessHeap(), 0, name);
    return out;
}

// Runs a host program (under Wine) with two path arguments and waits until
// `done` says it has done its work: Wine may report it ended before it has.
bool runOnHost(const wchar_t* program, std::wstring line, const std::function<bool()>& done) {
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(program, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return false;
    WaitForSingleObject(pi.hProcess, 10000);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    for (int i = 0; i < 100 && !done(); ++i) Sleep(50);
    return done();
}

bool exists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool makeHostSymlink(const std::wstring& link, const std::wstring& target) {
    const std::string from = hostName(target), to = hostName(link);
    if (from.empty() || to.empty()) return false;
    return runOnHost(L"Z:\\bin\\ln", L"ln -s \"" + wide(from) + L"\" \"" + wide(to) + L"\"",
                     [&] { return exists(link); });
}

// Wine removes a host symlink neither as a folder nor as a file: the host's rm does.
bool removeHostSymlink(const std::wstring& link) {
    const std::string name = hostName(link);
    return !name.empty() && runOnHost(L"Z:\\bin\\rm", L"rm -f \"" + wide(name) + L"\"", [&] { return !exists(link); });
}

// Plants links with what the system offers: a junction, or under Wine a
// host symlink. Each test skips when neither can be made.
class LinksTest : public TempFolderTest {
protected:
    // Makes `at` lead to the folder `target`; false when this system cannot.
    bool plant(const std::string& at, const std::string& target) {
        const auto link = platform::win32::toWidePath(path(at)), to = platform::win32::toWidePath(path(target));
        if (const DWORD e = makeJunction(*link, *to); e != 0) {
            if (!makeHostSymlink(*link, *to)) {
                why = "this system makes no junction here (FSCTL_SET_REPARSE_POINT failed with error " +
                      std::to_string(e) + ") and is no Wine that shows a host symlink";
                return false;
            }
            hostLinks.push_back(*link);
        }
        const DWORD attrs = GetFileAttributesW(link->c_str());
        if (attrs == INVALID_FILE_ATTRIBUTES || !(attrs & FILE_ATTRIBUTE_REPARSE_POINT)) {
            why = "the junction made here is not a reparse point (attributes " + std::to_string(attrs) + ")";
            return false;
        }
        return true;
    }
    // Takes the link at `at` away itself (what it points at stays).
    bool unplant(const std::string& at) {
        const auto link = platform::win32::toWidePath(path(at));
        const auto host = std::find(hostLinks.begin(), hostLinks.end(), *link);
        if (host == hostLinks.end()) return pc.files.removeEmptyDirectory(path(at)) == FileError::None;
        hostLinks.erase(host);
        return removeHostSymlink(*link);
    }
    void TearDown() override {
        for (const auto& l : hostLinks) removeHostSymlink(l);
        TempFolderTest::TearDown();
    }
    std::vector<std::wstring> hostLinks;  // Wine removes these only through the host
    std::string why;
};

TEST_F(LinksTest, AnElevatedRunChangesNothingThroughAJunction) {
    if (!platform::win32::tokenIsAdmin()) GTEST_SKIP() << "not run with Administrator rights";
    ASSERT_EQ(pc.files.createDirectories(path("target")), FileError::None);
    ASSERT_EQ(pc.files.write(path("target\\kept.txt"), "kept"), FileError::None);
    if (!plant("j", "target")) GTEST_SKIP() << why;
    ASSERT_EQ(pc.files.read(path("j\\kept.txt")).value_or(""), "kept");

    EXPECT_EQ(pc.files.write(path("j\\kept.txt"), "planted"), FileError::LinkOnTheWay);
    EXPECT_EQ(pc.files.write(path("j\\new.txt"), "planted"), FileError::LinkOnTheWay);
    EXPECT_EQ(pc.files.createDirectories(path("j\\made")), FileError::LinkOnTheWay);
    EXPECT_EQ(pc.files.removeFile(path("j\\kept.txt")), FileError::LinkOnTheWay);
    EXPECT_EQ(pc.files.move(path("j\\kept.txt"), path("out.txt"), false), FileError::LinkOnTheWay);
    EXPECT_EQ(pc.files.copy(path("j\\kept.txt"), path("out.txt")), FileError::LinkOnTheWay);
    EXPECT_EQ(pc.files.read(path("target\\kept.txt")).value_or(""), "kept");
    EXPECT_EQ(pc.files.type(path("target\\new.txt")), PathType::None);
    EXPECT_EQ(pc.files.type(path("target\\made")), PathType::None);
    // The junction itself goes, what it points at stays.
    EXPECT_TRUE(unplant("j"));
    EXPECT_EQ(pc.files.read(path("target\\kept.txt")).value_or(""), "kept");
}

// The check remembers folders it found clean: one swapped for a junction
// afterwards leads to another folder and is refused.
TEST_F(LinksTest, AFolderSwappedForAJunctionAfterACheckIsRefused) {
    if (!platform::win32::tokenIsAdmin()) GTEST_SKIP() << "not run with Administrator rights";
    ASSERT_EQ(pc.files.createDirectories(path("target")), FileError::None);
    ASSERT_EQ(pc.files.createDirectories(path("real")), FileError::None);
    ASSERT_EQ(pc.files.write(path("real\\a.txt"), "a"), FileError::None);
    // Another program swaps it: the files layer sees nothing of that.
    ASSERT_TRUE(MoveFileW(wide(path("real")).c_str(), wide(path("real.old")).c_str()));
    if (!plant("real", "target")) GTEST_SKIP() << why;
    EXPECT_EQ(pc.files.write(path("real\\b.txt"), "b"), FileError::LinkOnTheWay);
    EXPECT_EQ(pc.files.type(path("target\\b.txt")), PathType::None);
}

// Where nothing is linked, an elevated run's changes all go through, also
// when the folders were checked before (the check remembers them).
TEST_F(LinksTest, AnElevatedRunChangesPlainFoldersAsBefore) {
    if (!platform::win32::tokenIsAdmin()) GTEST_SKIP() << "not run with Administrator rights";
    ASSERT_EQ(pc.files.createDirectories(path("a\\b")), FileError::None);
    for (int i = 0; i < 3; ++i) {
        const std::string name = path("a\\b\\f" + std::to_string(i));
        ASSERT_EQ(pc.files.write(name, "x"), FileError::None);
        ASSERT_EQ(pc.files.move(name, path("a\\g" + std::to_string(i)), false), FileError::None);
        ASSERT_EQ(pc.files.copy(path("a\\g" + std::to_string(i)), name), FileError::None);
    }
    EXPECT_EQ(pc.files.removeFile(path("a\\b\\f0")), FileError::None);
    EXPECT_EQ(platform::writeFileAtomic(pc.files, path("a\\saved.json"), "{}"), FileError::None);
    EXPECT_EQ(pc.files.read(path("a\\saved.json")).value_or(""), "{}");
}

}  // namespace
}  // namespace rgw::test
