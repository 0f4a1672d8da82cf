#include "systools/outside_text.hpp"

#include <gtest/gtest.h>

namespace rgw::systools {
namespace {

TEST(ParsePingMs, ReadsTheMarkersOfAnEnglishPing) {
    const struct {
        const char* output;
        int ms;
    } cases[] = {
        {"Reply from 1.1.1.1: bytes=32 time=23ms TTL=57", 23},
        {"Reply from 1.1.1.1: bytes=32 time<1ms TTL=57", 1},
        {"Request timed out.\r\n", 0},
        {"", 0},
        // time= wins over time< and Average
        {"time<1ms ... time=7ms ... Average = 9ms", 7},
        {"Minimum = 4ms, Maximum = 6ms, Average = 5ms", 5},
        // "Average = " is looked for in outputs of 10 or more characters
        {"Average = ", 0},
        {"Average = 7", 7},
        {"Average=5", 0},
        // the digits may come some way after the marker
        {"time= \t 42 ms", 42},
        {"time=ms TTL=57", 57},  // the first digit after the marker, wherever it is
        {"time=", 0},
        {"time=99999999999999999999ms", 2147483647},
    };
    for (const auto& c : cases) EXPECT_EQ(parsePingMs(c.output), c.ms) << c.output;
}

TEST(PingReplyMs, ReadsTheReplyLineOfAnyLanguage) {
    const struct {
        const char* output;
        int ms;
    } cases[] = {
        {"Reply from 1.1.1.1: bytes=32 time=23ms TTL=57", 23},
        {"Antwort von 1.1.1.1: Bytes=32 Zeit=14ms TTL=57", 14},
        {"Antwort von 1.1.1.1: Bytes=32 Zeit<1ms TTL=57", 1},
        {"R\xc3\xa9ponse de 1.1.1.1\xc2\xa0: octets=32 temps=9 ms TTL=57", 9},
        // a line without a time before TTL= does not borrow one from another line
        {"Zeit=5ms\r\nAntwort TTL=57", 0},
        {"Zeit\xc3\xbc"
         "berschreitung der Anforderung.\r\n",
         0},
        {"TTL=", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(pingReplyMs(c.output), c.ms) << c.output;
}

TEST(PingAnswered, LooksForTtlInEitherCase) {
    EXPECT_TRUE(pingAnswered("Reply from 8.8.8.8: bytes=32 time=12ms TTL=117"));
    EXPECT_TRUE(pingAnswered("64 bytes from 8.8.8.8: icmp_seq=1 ttl=117"));
    EXPECT_FALSE(pingAnswered("Request timed out."));
    EXPECT_FALSE(pingAnswered("Ttl=3"));
}

TEST(AcceptPublicIp, TrimsTheEndAndRefusesHtmlAndLongAnswers) {
    const std::string long64(64, '1'), long63(63, '1');
    const struct {
        std::string body;
        std::optional<std::string> accepted;
    } cases[] = {
        {"203.0.113.7", "203.0.113.7"},
        {"203.0.113.7\r\n \t", "203.0.113.7"},
        {"2001:db8::1\n", "2001:db8::1"},
        {" 203.0.113.7", " 203.0.113.7"},  // only the end is trimmed
        {"<html><body>404</body></html>", std::nullopt},
        {"1.2.3.4<", std::nullopt},
        {long63, long63},
        {long64, std::nullopt},
        {long63 + "\n\n", long63},  // trimmed before the length is measured
        {"", std::nullopt},
        {" \r\n", std::nullopt},
        {std::string("1.2.3.4\0", 8), "1.2.3.4"},
    };
    for (const auto& c : cases) EXPECT_EQ(acceptPublicIp(c.body), c.accepted) << c.body;
}

TEST(DownloadMbps, DecimalMegabitsPerSecond) {
    EXPECT_DOUBLE_EQ(downloadMbps(8'000'000, 2.0), 32.0);
    EXPECT_DOUBLE_EQ(downloadMbps(1'000'000, 0.5), 16.0);
    EXPECT_EQ(downloadMbps(8'000'000, 0.05), 0);  // too quick to measure
    EXPECT_EQ(downloadMbps(0, 2.0), 0);           // nothing came
    EXPECT_GT(downloadMbps(1, 0.051), 0);
}

TEST(RunCommandExecutable, QuotedPathElseFirstWordElseAll) {
    const struct {
        const char* command;
        const char* exe;
    } cases[] = {
        {R"("C:\Program Files\Steam\steam.exe" -silent)", R"(C:\Program Files\Steam\steam.exe)"},
        {R"(C:\Tools\agent.exe --tray)", R"(C:\Tools\agent.exe)"},
        {R"(C:\Tools\agent.exe)", R"(C:\Tools\agent.exe)"},
        {R"(rundll32.exe "C:\x\y.dll",Start)", R"(C:\x\y.dll)"},  // the first quoted text, wherever it is
        {R"("C:\Program Files\Broken.exe -x)", R"("C:\Program Files\Broken.exe -x)"},  // no second quote
        {R"("")", ""},
        {"", ""},
        {" leading", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(runCommandExecutable(c.command), c.exe) << c.command;
}

}  // namespace
}  // namespace rgw::systools
