// The self-update's Windows side under Wine: the signature check as the
// cross-built libsodium runs it and the hidden start of a script from a
// folder whose path holds % and spaces (the swap itself: swap_test.cpp).
#include <gtest/gtest.h>
#include <windows.h>

#include "platform/crypto.hpp"
#include "test_support.hpp"
#include "update/minisign.hpp"
#include "update/updater.hpp"
#include "update_folder_test.hpp"

namespace rgw::test {
namespace {

TEST(Win32Update, Ed25519AndMinisignVerifyInTheWindowsBuild) {
    // RFC 8032, section 7.1, test 2.
    auto unhex = [](const std::string& h) {
        std::string out;
        for (size_t i = 0; i + 1 < h.size(); i += 2) out += static_cast<char>(std::stoi(h.substr(i, 2), nullptr, 16));
        return out;
    };
    const std::string key = unhex("3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c");
    std::string sig = unhex(
        "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302a"
        "e"
        "eb00d291612bb0c00");
    auto bytes = [](const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); };
    EXPECT_TRUE(minisign::ed25519Verify(bytes(sig), "\x72", bytes(key)));
    sig[0] = static_cast<char>(sig[0] ^ 1);
    EXPECT_FALSE(minisign::ed25519Verify(bytes(sig), "\x72", bytes(key)));

    // Made once with minisign 0.11 (prehashed form).
    const auto pub = minisign::parsePublicKey("RWSeE1WRBLWkjBZzoVuMD9c/DVxNnbZ1nDCuxRyIa+3GwdFMC2HkWUx6");
    ASSERT_TRUE(pub);
    const std::string signature =
        "untrusted comment: signature from minisign secret key\n"
        "RUSeE1WRBLWkjKYw5DdrIeJ7XGjDDXnCjcdCOxCfeXkL7+bvPCgwc4r7RFBQGMAGxw/MKv1NiiWCXjTmZWiIcRmpYIxxi3K+fAo=\n"
        "trusted comment: wine vector\n"
        "z47Pbw5odJ0/z8gRKivmA0NkdeMKaLEl0Ym07DT3Gt9Cx/6vY72fb1wp0w+VfmvdDFcWh6/DV2MPoLaW5pEcBw==\n";
    EXPECT_EQ(minisign::verify("rigwarden update check\n", signature, {*pub}), minisign::Result::Valid);
    EXPECT_EQ(minisign::verify("rigwarden update check!", signature, {*pub}), minisign::Result::BadSignature);
    const auto release = minisign::parsePublicKey(kReleasePublicKey);
    ASSERT_TRUE(release);
    EXPECT_EQ(minisign::verify("rigwarden update check\n", signature, {*release}), minisign::Result::UnknownKey);
}

using Win32UpdateFiles = UpdateFolderTest;

TEST_F(Win32UpdateFiles, AScriptStartsHiddenFromAFolderWithPercentAndSpaces) {
    const std::string work = path("RGW update %PATH% 100%");
    ASSERT_EQ(pc.files.createDirectories(work), platform::FileError::None);
    ASSERT_EQ(pc.files.write(work + "\\RGW-apply.bat", "@echo off\r\necho started> marker.txt\r\n"),
              platform::FileError::None);
    // It runs in its own folder (a relative name reaches it there).
    ASSERT_TRUE(pc.shell.startHidden(work + "\\RGW-apply.bat", {}));
    EXPECT_TRUE(eventually([&] { return pc.files.type(work + "\\marker.txt") == platform::PathType::File; }));
    // Only a plain script name is started.
    EXPECT_FALSE(pc.shell.startHidden(work + "\\a&b.bat", {}));
    EXPECT_FALSE(pc.shell.startHidden("RGW-apply.bat", {}));
}

}  // namespace
}  // namespace rgw::test
