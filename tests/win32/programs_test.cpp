#include "test_support.hpp"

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

}  // namespace
}  // namespace rgw::test
