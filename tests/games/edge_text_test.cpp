#include "games/edge_text.hpp"

#include <gtest/gtest.h>

namespace rgw::edge {
namespace {

TEST(TuneCodeText, TagsAndTheExamples) {
    EXPECT_EQ(formatTuneCode("COD", 63), "RGW-COD-3F05");
    EXPECT_EQ(formatTuneCode(tuneCodeTag(""), 0), "RGW-ALL-00D9");
    const std::pair<const char*, const char*> tags[] = {{"cod", "COD"},         {"fn", "FNX"}, {"apex", "APE"},
                                                        {"ep_fortnite", "EPX"}, {"r6", "R6X"}, {"\xc3\xa9t", "XXT"}};
    for (const auto& [id, tag] : tags) EXPECT_EQ(tuneCodeTag(id), tag) << id;
}

TEST(TuneCodeText, ReadsOnlyTheStrictForm) {
    struct Case {
        const char* text;
        CodeError error;
        int flags;
    };
    const Case cases[] = {
        {"RGW-COD-3F05", CodeError::None, 63},       {"rgw-cod-3f05", CodeError::None, 63},
        {"  RGW-COD-3F05\r\n", CodeError::None, 63}, {"RGW-ALL-00D9", CodeError::None, 0},
        {"RGW-COD-3F00", CodeError::Check, 63},      {"RGW-FN", CodeError::Shape, 0},
        {"XGW-COD-3F05", CodeError::Shape, 0},       {"RGW-C D-3F05", CodeError::Shape, 0},
        {"RGW-C_D-3F05", CodeError::Shape, 0},       {"RGW-COD-3F05-EXTRA", CodeError::Shape, 0},
        {"RGW-COD-ZZZZ", CodeError::Flags, 0},       {"RGW-COD-0x3F", CodeError::Flags, 0},
        {"RGW-COD- 3F0", CodeError::Flags, 0},       {"RGW-COD-+3F0", CodeError::Flags, 0},
        {"RGW-COD-3F0", CodeError::Flags, 0},
    };
    for (const auto& c : cases) {
        TuneCode code;
        EXPECT_EQ(parseTuneCode(c.text, code), c.error) << c.text;
        if (c.error == CodeError::None || c.error == CodeError::Check) {
            EXPECT_EQ(code.flags, c.flags) << c.text;
        }
    }
    TuneCode fnx;
    ASSERT_EQ(parseTuneCode(formatTuneCode("FNX", 5), fnx), CodeError::None);
    EXPECT_EQ(fnx.tag, "FNX");
}

TEST(PingText, EnglishAndOtherLanguages) {
    struct Case {
        const char* name;
        const char* output;
        int ms, loss;
    };
    const Case cases[] = {
        {"all timed out",
         "Pinging 1.1.1.1 with 32 bytes of data:\r\nRequest timed out.\r\nRequest timed out.\r\n\r\n"
         "Ping statistics for 1.1.1.1:\r\n    Packets: Sent = 2, Received = 0, Lost = 2 (100% loss),\r\n",
         0, 100},
        {"under one ms",
         "Reply from 1.1.1.1: bytes=32 time<1ms TTL=57\r\nReply from 1.1.1.1: bytes=32 time<1ms TTL=57\r\n"
         "    Packets: Sent = 2, Received = 2, Lost = 0 (0% loss),\r\n",
         1, 0},
        {"one lost",
         "Reply from 1.1.1.1: bytes=32 time=23ms TTL=57\r\nRequest timed out.\r\n"
         "    Packets: Sent = 2, Received = 1, Lost = 1 (50% loss),\r\n",
         23, 50},
        {"German",
         "Antwort von 1.1.1.1: Bytes=32 Zeit=14ms TTL=57\r\n"
         "    Pakete: Gesendet = 2, Empfangen = 2, Verloren = 0\r\n    (0% Verlust),\r\n",
         14, 0},
        {"French", "R\xc3\xa9ponse de 1.1.1.1\xc2\xa0: octets=32 temps=9 ms TTL=57\r\n(perte 0%)\r\n", 9, 0},
        {"Russian all lost",
         "\xd0\x9f\xd1\x80\xd0\xb5\xd0\xb2\xd1\x8b\xd1\x88\xd0\xb5\xd0\xbd\r\n"
         "    \xd0\x9f\xd0\xb0\xd0\xba\xd0\xb5\xd1\x82\xd0\xbe\xd0\xb2: = 2, = 0, = 2\r\n    (100% "
         "\xd0\xbf\xd0\xbe\xd1\x82\xd0\xb5\xd1\x80\xd1\x8c)\r\n",
         0, 100},
        {"Russian reply", "bytes=32 \xd0\xb2\xd1\x80\xd0\xb5\xd0\xbc\xd1\x8f=31\xd0\xbc\xd1\x81 TTL=57\r\n", 31, 0},
        {"German IPv6 host name",
         "Ping wird ausgef\xc3\xbchrt f\xc3\xbcr www.callofduty.com [2600:9000:2156::1] mit 32 Bytes Daten:\r\n"
         "Antwort von 2600:9000:2156::1: Zeit=21ms\r\nAntwort von 2600:9000:2156::1: Zeit=19ms\r\n"
         "    Pakete: Gesendet = 2, Empfangen = 2, Verloren = 0\r\n    (0% Verlust),\r\n"
         "Ca. Zeitangaben in Millisek.:\r\n    Minimum = 19ms, Maximum = 21ms, Mittelwert = 20ms\r\n",
         21, 0},
        {"French IPv6 one lost",
         "D\xc3\xa9lai d'attente de la demande d\xc3\xa9pass\xc3\xa9.\r\n"
         "R\xc3\xa9ponse de fd00::1\xc2\xa0: temps=3 ms\r\n"
         "    Paquets\xc2\xa0: envoy\xc3\xa9s = 2, re\xc3\xa7us = 1, perdus = 1 (perte 50%),\r\n",
         3, 50},
        {"Turkish one of three lost",
         "1.1.1.1 yan\xc4\xb1t\xc4\xb1: bayt=32 s\xc3\xbcre=12ms TTL=57\r\n"
         "    Paketler: G\xc3\xb6nderilen = 3, Al\xc4\xb1nan = 2, Kaybolan = 1 (%33 kay\xc4\xb1p),\r\n",
         12, 33},
        {"Japanese IPv6",
         "2606:4700::6810:84e5 \xe3\x81\x8b\xe3\x82\x89\xe3\x81\xae\xe5\xbf\x9c\xe7\xad\x94: "
         "\xe6\x99\x82\xe9\x96\x93 <1ms\r\n    (0% \xe3\x81\xae\xe6\x90\x8d\xe5\xa4\xb1)\r\n",
         1, 0},
        {"German all timed out",
         "Zeit\xc3\xbc"
         "berschreitung der Anforderung.\r\nZeit\xc3\xbc"
         "berschreitung der Anforderung.\r\n"
         "    Pakete: Gesendet = 2, Empfangen = 0, Verloren = 2\r\n    (100% Verlust),\r\n",
         0, 100},
        {"IPv6 zone is no loss", "Antwort von fe80::1%12: Zeit<1ms\r\n", 1, 0},
        {"nothing", "", 0, 0},
    };
    for (const auto& c : cases) {
        const PingResult r = parsePing(c.output);
        EXPECT_EQ(r.ms, c.ms) << c.name;
        EXPECT_EQ(r.loss, c.loss) << c.name;
    }
}

TEST(PowerSettingText, ReadsTheAcIndexInAnyLanguage) {
    const std::string english =
        "    Power Setting GUID: 48e6b7a6-50f5-4782-a5d4-53bb8f07e226  (USB selective suspend setting)\n"
        "      Possible Setting Index: 000\n      Possible Setting Friendly Name: Disabled\n"
        "    Current AC Power Setting Index: 0x00000001\n    Current DC Power Setting Index: 0x00000000\n";
    EXPECT_EQ(powerSettingAcIndex(english), 1);
    const std::string german =
        "      Aktueller Wechselstrom-Energieeinstellungsindex: 0x00000000\n"
        "      Aktueller Gleichstrom-Energieeinstellungsindex: 0x00000001\n";
    EXPECT_EQ(powerSettingAcIndex(german), 0);
    EXPECT_EQ(powerSettingAcIndex("Invalid parameters -- try \"/?\" for help"), std::nullopt);
    EXPECT_EQ(powerSettingAcIndex("Current AC Power Setting Index: 0xzz"), std::nullopt);
}

TEST(LatencyText, ScoresAndTheReadinessLine) {
    EXPECT_EQ(latencyScoreOf({true, true, true, true, true, true}), 100);
    EXPECT_EQ(latencyScoreOf({true, false, true, true, true, true}), 88);
    EXPECT_EQ(latencyScoreOf({}), 37);
    EXPECT_EQ(mouseSpeedOf("0"), 0);
    EXPECT_EQ(mouseSpeedOf("1"), 1);
    EXPECT_EQ(mouseSpeedOf(""), 1);
    EXPECT_EQ(mouseSpeedOf("fast"), 1);

    EXPECT_EQ(readinessLine(23, 61, 48, {2, 2}, true),
              "READY  ping 23 ms  RAM 61% -> 48%  overlays cleared  tune snapshot saved");
    EXPECT_EQ(readinessLine(0, 50, 50, {0, 0}, false),
              "READY  ping failed  RAM 50% -> 50%  no overlays running  tune snapshot not saved");
    EXPECT_EQ(readinessLine(5, 1, 1, {3, 1}, true),
              "READY  ping 5 ms  RAM 1% -> 1%  2 of 3 overlays still running  tune snapshot saved");
}

}  // namespace
}  // namespace rgw::edge
