// The hidden program runner, signatures and the environment expansion of the
// startup inventory under Wine.
#include <windows.h>
// after windows.h
#include <wincrypt.h>

#include <chrono>
#include <cstdio>

#include "platform/win32/win32_text.hpp"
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

TEST_F(ProgramRunnerTest, DecodesUtf16OutputToUtf8) {
    std::string out;
    EXPECT_EQ(pc.console.runProgram(cmdExe(), {"/U", "/C", "echo Grüße"}, &out, 60000), 0);
    EXPECT_EQ(out, "Grüße\r\n");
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

std::string slashes(std::string path) {
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

TEST_F(ProgramRunnerTest, AnEmbeddedSignatureIsSeenAndAChangedFileIsNot) {
#ifndef RGW_SIG_DIR
    GTEST_SKIP() << "osslsigncode or openssl was not found when the tests were built";
#else
    const std::string dir = slashes(RGW_SIG_DIR);
    // The test certificate signs for itself: trusted as a root in this Wine prefix only.
    std::string der;
    {
        FILE* f = _wfopen(platform::win32::toWide(dir + "\\root.cer")->c_str(), L"rb");
        ASSERT_NE(f, nullptr);
        char buf[4096];
        size_t n = 0;
        while ((n = fread(buf, 1, sizeof buf, f)) > 0) der.append(buf, n);
        fclose(f);
    }
    ASSERT_TRUE(CertAddEncodedCertificateToSystemStoreW(L"Root", reinterpret_cast<const BYTE*>(der.data()),
                                                        static_cast<DWORD>(der.size())));
    const platform::Signature signedOne = pc.programs.signature(dir + "\\signed.exe");
    EXPECT_EQ(signedOne.state, platform::SignState::Signed);
    EXPECT_EQ(signedOne.publisher, "Rigwarden Test Signer");
    EXPECT_EQ(pc.programs.signature(dir + "\\tampered.exe").state, platform::SignState::Unsigned);
#endif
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
