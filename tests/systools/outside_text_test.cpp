#include "services/outside_text.hpp"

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
        // IPv6 replies carry no TTL, in any language
        {"Antwort von ::1: Zeit<1ms\r\n", 1},
        {"R\xc3\xa9ponse de fd00::1\xc2\xa0: temps=3 ms\r\n", 3},
        {"\xd0\x9e\xd1\x82\xd0\xb2\xd0\xb5\xd1\x82 \xd0\xbe\xd1\x82 fd00::1: "
         "\xd0\xb2\xd1\x80\xd0\xb5\xd0\xbc\xd1\x8f=7\xd0\xbc\xd1\x81\r\n",
         7},
        {"2606:4700::6810:84e5 \xe3\x81\x8b\xe3\x82\x89\xe3\x81\xae\xe5\xbf\x9c\xe7\xad\x94: "
         "\xe6\x99\x82\xe9\x96\x93 =12ms\r\n",
         12},
        {"Pinging ::1 with 32 bytes of data:\r\nRequest timed out.\r\nReply from ::1: time=4ms\r\n", 4},
        // the statistics of a German ping that lost everything hold no reply
        {"Ping-Statistik f\xc3\xbcr fd00::1:\r\n    Pakete: Gesendet = 1, Empfangen = 0, Verloren = 1\r\n"
         "    (100% Verlust),\r\n",
         0},
        // three times on one line are the statistics, not a reply
        {"Ca. Zeitangaben in Millisek.:\r\n    Minimum = 2ms, Maximum = 3ms, Mittelwert = 2ms\r\n", 0},
        {"x: Minimum = 2ms, Maximum = 3ms, Mittelwert = 2ms", 0},
        {"Antwort von fd00::1: Zielhost nicht erreichbar.\r\n", 0},
        {"Antwort von fd00::1: Zeit=ms", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(pingReplyMs(c.output), c.ms) << c.output;
}

TEST(PingLossPercent, ReadsThePercentageInParenthesesInAnyLanguage) {
    const struct {
        const char* output;
        std::optional<int> loss;
    } cases[] = {
        {"    Packets: Sent = 4, Received = 3, Lost = 1 (25% loss),", 25},
        {"    (0% Verlust),", 0},
        {"Paquets\xc2\xa0: envoy\xc3\xa9s = 2, re\xc3\xa7us = 2, perdus = 0 (perte 0%),", 0},
        {"    Paketler: G\xc3\xb6nderilen = 3, Al\xc4\xb1nan = 2, Kaybolan = 1 (%33 kay\xc4\xb1p),", 33},
        {"(100% \xd0\xbf\xd0\xbe\xd1\x82\xd0\xb5\xd1\x80\xd1\x8c)", 100},
        {"(100% \xe3\x81\xae\xe6\x90\x8d\xe5\xa4\xb1)", 100},
        // an IPv6 zone is no loss, inside parentheses or not
        {"Antwort von fe80::1%12: Zeit<1ms\r\n", std::nullopt},
        {"Ping wird ausgef\xc3\xbchrt f\xc3\xbcr fe80::1%12 (fe80::1%12) mit 32 Bytes Daten:\r\n(50% Verlust)", 50},
        {"(250%)", 100},
        {"(%)", std::nullopt},
        {"(5 %)", std::nullopt},
        {"50% loss", std::nullopt},
        {"(", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(pingLossPercent(c.output), c.loss) << c.output;
}

TEST(PingAnswered, LooksForTtlInEitherCaseOrAReplyTime) {
    EXPECT_TRUE(pingAnswered("Reply from 8.8.8.8: bytes=32 time=12ms TTL=117"));
    EXPECT_TRUE(pingAnswered("64 bytes from 8.8.8.8: icmp_seq=1 ttl=117"));
    EXPECT_FALSE(pingAnswered("Request timed out."));
    EXPECT_FALSE(pingAnswered("Ttl=3"));
    EXPECT_TRUE(pingAnswered("Antwort von ::1: Zeit<1ms"));
    EXPECT_FALSE(pingAnswered("Antwort von fd00::1: Zielhost nicht erreichbar."));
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
