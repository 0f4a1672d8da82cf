#include "test_support.hpp"
// after windows.h
#include <objidl.h>
#include <shlobj.h>
#include <shobjidl.h>

namespace rgw::test {
namespace {

class ProgramsTest : public Win32Test {};

TEST_F(ProgramsTest, StartupFoldersOfTheUserAndOfEveryone) {
    std::optional<std::string> mine = pc.programs.startupFolder(false);
    std::optional<std::string> everyone = pc.programs.startupFolder(true);
    ASSERT_TRUE(mine);
    ASSERT_TRUE(everyone);
    EXPECT_TRUE(endsWith(*mine, "\\Start Menu\\Programs\\Startup")) << *mine;
    EXPECT_TRUE(endsWith(*everyone, "\\Start Menu\\Programs\\Startup")) << *everyone;
    EXPECT_NE(*mine, *everyone);
    EXPECT_EQ(mine->rfind(pc.shell.knownFolder(platform::KnownFolder::RoamingAppData) + "\\", 0), 0u) << *mine;
}

TEST_F(ProgramsTest, CompanyNameFromTheVersionResource) {
    const std::string system = pc.shell.knownFolder(platform::KnownFolder::Windows) + "\\System32\\";
    EXPECT_NE(pc.programs.companyName(system + "kernel32.dll").find("Microsoft"), std::string::npos);
    EXPECT_EQ(pc.programs.companyName(pc.system.exePath()), "");  // the test has no version resource
    EXPECT_EQ(pc.programs.companyName(system + "rgw-missing.dll"), "");
}

class ShortcutTest : public TempFolderTest {};

// A shortcut made by the shell's own writer, as an installer makes one.
bool saveShortcut(const std::string& at, const std::string& target, const std::string& arguments) {
    using platform::win32::ComRef;
    const platform::win32::ComScope com(COINIT_MULTITHREADED);
    ComRef<IShellLinkW> link;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.putVoid())))
        return false;
    link->SetPath(platform::win32::toWide(target)->c_str());
    link->SetArguments(platform::win32::toWide(arguments)->c_str());
    ComRef<IPersistFile> file;
    if (FAILED(link->QueryInterface(IID_IPersistFile, file.putVoid()))) return false;
    return SUCCEEDED(file->Save(platform::win32::toWide(at)->c_str(), TRUE));
}

TEST_F(ShortcutTest, TheTargetAndArgumentsOfAShortcutAreReadWithoutResolvingIt) {
    ASSERT_EQ(pc.files.createDirectories(path("G HUB")), platform::FileError::None);
    const std::string target = path("G HUB\\lghub.exe");
    ASSERT_EQ(pc.files.write(target, "MZ"), platform::FileError::None);
    ASSERT_TRUE(saveShortcut(path("Logitech G HUB.lnk"), target, "--background"));
    const auto read = pc.programs.shortcutTarget(path("Logitech G HUB.lnk"));
    ASSERT_TRUE(read);
    EXPECT_EQ(CompareStringOrdinal(platform::win32::toWide(read->path)->c_str(), -1,
                                   platform::win32::toWide(target)->c_str(), -1, TRUE),
              CSTR_EQUAL)
        << read->path;
    EXPECT_EQ(read->arguments, "--background");

    // Not a shortcut, or no file at all: nothing to read.
    ASSERT_EQ(pc.files.write(path("plain.lnk"), "not a shortcut"), platform::FileError::None);
    EXPECT_FALSE(pc.programs.shortcutTarget(path("plain.lnk")));
    EXPECT_FALSE(pc.programs.shortcutTarget(path("missing.lnk")));
}

}  // namespace
}  // namespace rgw::test
