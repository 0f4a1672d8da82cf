/*
 * Pins the exact text the common helpers give for sizes, JSON strings, version stamps and Windows
 * paths. One test also parses both quoted forms back with nlohmann, so a real JSON reader judges
 * the escaping. The tests share no state and can run in any order.
 */
#include "common/text.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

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

// A carriage return becomes a line break of its own, so a Windows line end comes out as two
// breaks, while a tab is dropped.
TEST(JsonQuote, EscapesQuotesBackslashesAndLineBreaksDropsOtherControls) {
    EXPECT_EQ(jsonQuote("a\"b\\c\td\re\nf"), R"("a\"b\\cd\ne\nf")");
    EXPECT_EQ(jsonQuote("caf\xc3\xa9"), "\"caf\xc3\xa9\"");  // UTF-8 passes unchanged
}

TEST(AckQuote, KeepsTheTextAndEscapesWhatJsonRequires) {
    EXPECT_EQ(ackQuote("a\"b\\c\nd"), R"("a\"b\\c\nd")");
    EXPECT_EQ(ackQuote("IP 1.2.3.4\tx\r\x1b\x7f"), "\"IP 1.2.3.4\\tx\\r\\u001b\x7f\"");
}

// Malformed UTF-8 costs one replacement character per byte: the surrogate ED A0 80 gives three,
// the overlong C0 AF two.
TEST(JsonQuoting, EveryTextBecomesAValidJsonStringOfWellFormedUtf8) {
    const std::string fffd = "\xEF\xBF\xBD";
    const struct {
        std::string text, json, ack;  // the text, and what each quoted form reads back as
    } cases[] = {
        {"plain", "plain", "plain"},
        {"IP 1.2.3.4\tproxy\nvia", "IP 1.2.3.4proxy\nvia", "IP 1.2.3.4\tproxy\nvia"},
        {"a\r\nb", "a\n\nb", "a\r\nb"},
        {std::string("nul\0\x01\x1f end", 10), "nul end", std::string("nul\0\x01\x1f end", 10)},
        {"caf\xE9.exe", "caf" + fffd + ".exe", "caf" + fffd + ".exe"},  // ANSI byte
        {"caf\xC3\xA9 \xE2\x80\xA8", "caf\xC3\xA9 \xE2\x80\xA8", "caf\xC3\xA9 \xE2\x80\xA8"},
        {"\xED\xA0\x80|\xC0\xAF|\xF4\x90\x80\x80",
         fffd + fffd + fffd + "|" + fffd + fffd + "|" + fffd + fffd + fffd + fffd,
         fffd + fffd + fffd + "|" + fffd + fffd + "|" + fffd + fffd + fffd + fffd},
    };
    for (const auto& c : cases) {
        // With exceptions off, bad JSON parses to a discarded value, so is_string() fails the test
        // instead of a throw ending it.
        const auto json = nlohmann::json::parse(jsonQuote(c.text), nullptr, false);
        const auto ack = nlohmann::json::parse(ackQuote(c.text), nullptr, false);
        ASSERT_TRUE(json.is_string()) << jsonQuote(c.text);
        ASSERT_TRUE(ack.is_string()) << ackQuote(c.text);
        EXPECT_EQ(json.get<std::string>(), c.json) << c.text;
        EXPECT_EQ(ack.get<std::string>(), c.ack) << c.text;
    }
}

TEST(Version, BuildStampBecomesDottedVersion) {
    // The day is padded with a blank, as __DATE__ pads it, and must still become 09; the seconds
    // are dropped.
    EXPECT_EQ(versionFromBuildStamp("Oct  9 2026", "18:01:33"), "1.15.261009.1801");
    EXPECT_EQ(versionFromBuildStamp("Jan 31 2027", "00:05:00"), "1.15.270131.0005");
}

TEST(Paths, ParentAndName) {
    EXPECT_EQ(parentPath("C:\\Users\\Gamer"), "C:\\Users");
    // A drive root keeps its backslash, since C: alone means the current folder on that drive.
    EXPECT_EQ(parentPath("C:\\Users"), "C:\\");
    EXPECT_EQ(fileName("C:\\Program Files\\Rigwarden\\rigwarden.exe"), "rigwarden.exe");
    EXPECT_EQ(joinPath("C:\\", "Windows"), "C:\\Windows");
}

}  // namespace
}  // namespace rgw
