#include "common/text.hpp"

#include <gtest/gtest.h>

#include "common/version.hpp"

namespace rgw {
namespace {

TEST(FormatSize, StepsOf1024WithOneDecimal) {
    const struct {
        uint64_t bytes;
        const char* text;
    } cases[] = {
        {0, "0.0 B"},
        {1023, "1023.0 B"},
        {1024, "1.0 KB"},
        {1536, "1.5 KB"},
        {13'207'024'435ull, "12.3 GB"},
        {5ull << 50, "5120.0 TB"},  // TB is the largest unit
    };
    for (const auto& c : cases) EXPECT_EQ(formatSize(c.bytes), c.text) << c.bytes;
}

TEST(JsonQuote, EscapesQuotesBackslashesAndLineBreaksDropsOtherControls) {
    EXPECT_EQ(jsonQuote("a\"b\\c\td\re\nf"), R"("a\"b\\cd\ne\nf")");
    EXPECT_EQ(jsonQuote("caf\xc3\xa9"), "\"caf\xc3\xa9\"");  // UTF-8 passes unchanged
}

TEST(AckQuote, EscapesOnlyQuoteAndBackslash) {
    EXPECT_EQ(ackQuote("a\"b\\c\nd"), "\"a\\\"b\\\\c\nd\"");
}

TEST(Version, BuildStampBecomesDottedVersion) {
    EXPECT_EQ(versionFromBuildStamp("Oct  9 2026", "18:01:33"), "1.15.261009.1801");
    EXPECT_EQ(versionFromBuildStamp("Jan 31 2027", "00:05:00"), "1.15.270131.0005");
}

TEST(Paths, ParentAndName) {
    EXPECT_EQ(parentPath("C:\\Users\\Gamer"), "C:\\Users");
    EXPECT_EQ(parentPath("C:\\Users"), "C:\\");
    EXPECT_EQ(fileName("C:\\Program Files\\Rigwarden\\rigwarden.exe"), "rigwarden.exe");
    EXPECT_EQ(joinPath("C:\\", "Windows"), "C:\\Windows");
}

}  // namespace
}  // namespace rgw
