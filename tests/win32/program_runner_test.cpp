// The hidden program runner, signatures and the environment expansion of the
// startup inventory under Wine.
#include <windows.h>

#include <chrono>

#include "test_support.hpp"

namespace rgw::test {
namespace {

class ProgramRunnerTest : public Win32Test {
protected:
    std::string cmdExe() {
        wchar_t dir[MAX_PATH];
        const UINT n = GetSystemDirectoryW(dir, MAX_PATH);
        std::string out;
        for (UINT i = 0; i < n; ++i) out += static_cast<char>(dir[i]);
        return out + "\\cmd.exe";
    }
};

TEST_F(ProgramRunnerTest, StartsTheProgramDirectlyAndCapturesItsOutput) {
    std::string out;
    EXPECT_EQ(pc.console.runProgram(cmdExe(), {"/C", "echo hi& exit /b 3"}, &out, 60000), 3);
    EXPECT_EQ(out, "hi\r\n");
    EXPECT_EQ(pc.console.runProgram("C:\\no\\such.exe", {}, &out, 1000), -1);
}

TEST_F(ProgramRunnerTest, CapturesAtMostOneMebibyte) {
    std::string out;
    // 40,000 lines of 36 bytes: about 1.4 MB printed.
    EXPECT_EQ(
        pc.console.runProgram(cmdExe(), {"/C", "for /L %i in (1,1,40000) do @echo 0123456789012345678901234567890123"},
                              &out, 300000),
        0);
    EXPECT_EQ(out.size(), platform::kProgramOutputCap);
}

TEST_F(ProgramRunnerTest, EndsTheProgramAtItsLimit) {
    std::string out;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(pc.console.runProgram(cmdExe(), {"/C", "for /L %i in (1,1,2000000000) do @rem"}, &out, 1500), 1);
    // A bound against hanging, not a measurement.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
}

TEST_F(ProgramRunnerTest, AnUnsignedFileIsNotSigned) {
    // This test executable carries no signature. A file signed in the test
    // would need its own root certificate trusted in the Wine prefix, which
    // the tests do not change.
    wchar_t self[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::string path;
    for (DWORD i = 0; i < n; ++i) path += static_cast<char>(self[i]);
    EXPECT_EQ(pc.programs.signature(path).state, platform::SignState::Unsigned);
}

TEST_F(ProgramRunnerTest, ExpandsEnvironmentVariables) {
    SetEnvironmentVariableW(L"RGW_TEST_VAR", L"C:\\x");
    EXPECT_EQ(pc.programs.expandEnvironment("%RGW_TEST_VAR%\\a.exe"), "C:\\x\\a.exe");
    EXPECT_EQ(pc.programs.expandEnvironment("%RGW_NOT_SET%\\a"), "%RGW_NOT_SET%\\a");
    EXPECT_EQ(pc.programs.expandEnvironment(std::string(5000, 'a') + "%RGW_TEST_VAR%"),
              std::string(5000, 'a') + "%RGW_TEST_VAR%");  // too long: unchanged
}

}  // namespace
}  // namespace rgw::test
