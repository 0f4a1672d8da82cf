// The swap script under Wine's cmd in a program folder whose name holds
// letters of several scripts and what cmd would expand or split on if the
// name were in the script's text: the script works relative to its folders
// and takes the names it needs from variables.
#include <gtest/gtest.h>
#include <windows.h>

#include "common/text.hpp"
#include "update/update_text.hpp"
#include "update_folder_test.hpp"

namespace rgw::test {
namespace {

class Win32Swap : public UpdateFolderTest {
protected:
    static std::string systemFolder() {
        wchar_t buf[MAX_PATH];
        const UINT n = GetSystemDirectoryW(buf, MAX_PATH);
        return platform::win32::toUtf8(std::wstring_view(buf, n));
    }
    bool exists(const std::string& p) { return pc.files.type(p) != platform::PathType::None; }
    // José, Łukasz and Дима, a percent sign, a variable's name, and cmd's special characters.
    const std::string folderName =
        "Rig Jos\xC3\xA9 \xC5\x81ukasz \xD0\x94\xD0\xB8\xD0\xBC\xD0\xB0 100% %PATH% !x! & ^(1)";
};

TEST_F(Win32Swap, TheNewBuildTakesThePlaceOfTheOldAndStartsInTheProgramsFolder) {
    std::string probe = RGW_SWAP_PROBE;
    for (char& c : probe)
        if (c == '/') c = '\\';
    for (const std::string& name : {std::string("Rig 100% %PATH% x"), folderName}) {
        const std::string folder = path(name);
        const std::string work = folder + "\\RGW-update-0123456789abcdef";
        ASSERT_EQ(pc.files.createDirectories(work), platform::FileError::None);
        const std::string exe = folder + "\\rigwarden.exe";
        ASSERT_EQ(pc.files.copy(probe, exe + ".new"), platform::FileError::None);
        ASSERT_EQ(pc.files.write(exe, "MZ old build"), platform::FileError::None);
        const auto fresh = pc.files.read(exe + ".new");
        ASSERT_TRUE(fresh);

        // No process has this id: the wait passes at once.
        const auto swap = swapScript(exe, work, systemFolder(), 0xFFFFFFF0u);
        ASSERT_TRUE(swap);
        std::string script;
        for (const auto& l : swap->lines) script += l + "\r\n";
        ASSERT_EQ(pc.files.write(work + "\\RGW-apply.bat", script), platform::FileError::None);
        ASSERT_TRUE(pc.shell.startHidden(work + "\\RGW-apply.bat", swap->variables));

        // The new build runs, in the program's folder rather than the working folder.
        ASSERT_TRUE(eventually([&] { return exists(exe + ".cwd") && !exists(exe + ".old"); })) << name;
        EXPECT_EQ(pc.files.read(exe), fresh);
        EXPECT_FALSE(exists(exe + ".new"));
        const auto cwd = pc.files.read(exe + ".cwd");
        ASSERT_TRUE(cwd);
        EXPECT_TRUE(iequals(*cwd, folder)) << *cwd;
        // Nothing else is left in the working folder. (Windows' cmd lets go of
        // the script between lines, so "(goto)" and rmdir take the folder with
        // it; Wine's cmd holds the script open to its end, so there the script
        // itself stays.)
        EXPECT_TRUE(eventually([&] {
            bool others = false;
            pc.files.list(work, [&](const platform::DirEntry& e) { others = others || e.name != "RGW-apply.bat"; });
            return !others;
        }));
    }
}

TEST_F(Win32Swap, TheScriptSeesItsVariablesInPlaceOfInheritedOnes) {
    const std::string work = path("RGW-update-fedcba9876543210");
    ASSERT_EQ(pc.files.createDirectories(work), platform::FileError::None);
    // The program's own environment holds the name already, in other letters' case.
    ASSERT_TRUE(SetEnvironmentVariableW(L"rgw_swap_probe", L"inherited"));
    ASSERT_EQ(pc.files.write(work + "\\RGW-apply.bat",
                             "@echo off\r\n"
                             "if \"%RGW_SWAP_PROBE%\"==\"inherited\" mkdir inherited\r\n"
                             "mkdir \"%RGW_SWAP_PROBE%\"\r\n"),
              platform::FileError::None);
    // No '%' here: Wine's cmd, unlike Windows', expands a variable's value once more.
    const std::string value = "Jos\xC3\xA9 \xC5\x81ukasz \xD0\x94\xD0\xB8\xD0\xBC\xD0\xB0 !x! & ^(1)";
    ASSERT_TRUE(pc.shell.startHidden(work + "\\RGW-apply.bat", {{"RGW_SWAP_PROBE", value}}));
    EXPECT_TRUE(eventually([&] { return exists(work + "\\" + value); }));
    EXPECT_FALSE(exists(work + "\\inherited"));
    SetEnvironmentVariableW(L"rgw_swap_probe", nullptr);
    // What can't be a variable is refused rather than started.
    EXPECT_FALSE(pc.shell.startHidden(work + "\\RGW-apply.bat", {{"A=B", "x"}}));
    EXPECT_FALSE(pc.shell.startHidden(work + "\\RGW-apply.bat", {{"", "x"}}));
}

}  // namespace
}  // namespace rgw::test
