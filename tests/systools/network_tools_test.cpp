#include "systools/network_tools.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "services/https_client.hpp"
#include "systools_support.hpp"
#include "webhost/dispatcher.hpp"
#include "webhost/state_snapshot.hpp"

namespace rgw::test {
namespace {

using nlohmann::json;

json adapter(const std::string& name, const std::string& status = "up") {
    return {{"name", name},
            {"description", name + " adapter"},
            {"status", status},
            {"ipv4", {"192.168.1.20"}},
            {"dns", {"192.168.1.1", "1.1.1.1"}},
            {"gateway", {"192.168.1.1"}}};
}

void httpAnswers(TestPc& pc, const std::string& host, const json& answers) {
    std::filesystem::create_directories(pc.dir() / "http");
    std::ofstream(pc.dir() / "http" / (host + ".json")) << answers.dump();
}

const std::string kFlush = "cmd.exe /C ipconfig /flushdns >nul 2>&1";
const std::string kAdminTail = " needs Administrator. Re-run the app elevated (Restart as Admin).";

// ---- the adapter list ----------------------------------------------------------------------

TEST(Adapters, LoopbackAndDownAdaptersAreLeftOut) {
    TestPc pc;
    pc.machine["elevated"] = true;
    pc.machine["adapters"] = {{{"name", "Loopback Pseudo-Interface 1"}, {"type", "loopback"}, {"ipv4", {"127.0.0.1"}}},
                              adapter("Ethernet", "down")};
    App& app = started(pc);
    systools::refreshAdapters(app);
    EXPECT_TRUE(app.systools.adapters.empty());
    const auto state = json::parse(buildState(app));
    EXPECT_FALSE(state.contains("nic"));
    EXPECT_FALSE(state.contains("dns"));

    send(app, "dnsCf");
    EXPECT_EQ(raised(pc), (std::vector<Raised>{{"Notice", "Pick an adapter."}}));
    EXPECT_TRUE(commandLines(pc).empty());

    send(app, "dnsDhcp");  // runs netsh with the empty name, which fails
    EXPECT_EQ(commandLines(pc),
              (std::vector<std::string>{"cmd.exe /C netsh interface ip set dns name=\"\" dhcp", kFlush}));
    EXPECT_EQ(raised(pc).back(), (Raised{"Issue", "Could not set DHCP DNS."}));
}

TEST(Adapters, FieldsTakeTheFirstIpv4AndJoinIpv4DnsServers) {
    TestPc pc;
    pc.machine["adapters"] = {
        {{"name", "Wi-Fi"},
         {"description", "Intel(R) Wi-Fi 6 AX201 160MHz"},
         {"type", "wifi"},
         {"ifIndex", 12},
         {"ipv6", {"fe80::1c2a:3b4c:5d6e:7f80"}},
         {"ipv4", {"192.168.1.20", "10.0.0.5"}},
         {"dns", {"fe80::1", "192.168.1.1", "1.1.1.1"}},
         {"gateway", {"fe80::1", "192.168.1.1"}}},
        {{"name", "Ethernet 2"}, {"status", "dormant"}, {"dns", {"2606:4700:4700::1111"}}},
    };
    App& app = pc.app();
    app.selectedAdapterIndex = 7;
    systools::refreshAdapters(app);
    ASSERT_EQ(app.systools.adapters.size(), 2u);
    const auto& w = app.systools.adapters[0];
    EXPECT_EQ(
        std::tie(w.name, w.description, w.ipv4, w.dns, w.gateway),
        std::make_tuple(std::string("Wi-Fi"), std::string("Intel(R) Wi-Fi 6 AX201 160MHz"), std::string("192.168.1.20"),
                        std::string("192.168.1.1 / 1.1.1.1"), std::string("192.168.1.1")));
    EXPECT_EQ(w.ifIndex, 12u);
    EXPECT_TRUE(w.up);
    const auto& e = app.systools.adapters[1];
    EXPECT_EQ(e.dns, "(DHCP / none)");  // DNS over IPv6 only
    EXPECT_EQ(e.ipv4, "");
    EXPECT_FALSE(e.up);                      // dormant: listed, not up
    EXPECT_EQ(app.selectedAdapterIndex, 0);  // reset: it was past the list
}

TEST(Adapters, LongNamesAreCutWithoutSplittingACharacter) {
    TestPc pc;
    std::string name(254, 'a');
    name += "\xc3\xa9\xc3\xa9";  // the 255th byte falls inside the first é
    pc.machine["adapters"] = {adapter(name)};
    App& app = pc.app();
    systools::refreshAdapters(app);
    EXPECT_EQ(app.systools.adapters.at(0).name, std::string(254, 'a'));
}

// ---- DNS presets and DHCP ---------------------------------------------------------------------

// A machine with one adapter whose netsh answers succeed, unless a test added
// an earlier answer of its own.
App& startDns(TestPc& pc, const std::string& adapterName, bool elevated = true) {
    pc.machine["elevated"] = elevated;
    pc.machine["adapters"] = {adapter(adapterName)};
    pc.command("cmd\\.exe /C netsh interface ip .*", 0);
    App& app = started(pc);
    systools::refreshAdapters(app);
    return app;
}

TEST(Dns, PresetsRunNetshTwiceThenFlush) {
    const struct {
        const char* cmd;
        const char* primary;
        const char* secondary;
    } presets[] = {
        {"dnsCf", "1.1.1.1", "1.0.0.1"}, {"dnsGo", "8.8.8.8", "8.8.4.4"}, {"dnsQ9", "9.9.9.9", "149.112.112.112"}};
    for (const auto& p : presets) {
        TestPc pc;
        App& app = startDns(pc, "Wi-Fi");
        send(app, p.cmd);
        EXPECT_EQ(
            commandLines(pc),
            (std::vector<std::string>{
                std::string("cmd.exe /C netsh interface ip set dns name=\"Wi-Fi\" static ") + p.primary + " primary",
                std::string("cmd.exe /C netsh interface ip add dns name=\"Wi-Fi\" ") + p.secondary + " index=2",
                kFlush}));
        EXPECT_EQ(raised(pc),
                  (std::vector<Raised>{{"Done", std::string("DNS on Wi-Fi -> ") + p.primary + " / " + p.secondary}}));
    }
}

TEST(Dns, FailingNetshIsReported) {
    TestPc pc;
    pc.command("cmd\\.exe /C netsh interface ip set .*", 1);
    App& app = startDns(pc, "Wi-Fi");
    send(app, "dnsCf");
    send(app, "dnsDhcp");
    systools::setIpv4Automatic(app);
    EXPECT_EQ(raised(pc), (std::vector<Raised>{{"Issue", "netsh failed. Check the adapter name."},
                                               {"Issue", "Could not set DHCP DNS."},
                                               {"Issue", "IPv4 DHCP failed."}}));
}

TEST(Dns, WithoutAdministratorNothingRuns) {
    TestPc pc;
    App& app = startDns(pc, "Wi-Fi", false);
    send(app, "dnsCf");
    send(app, "dnsDhcp");
    systools::setIpv4Automatic(app);
    EXPECT_TRUE(commandLines(pc).empty());
    EXPECT_EQ(raised(pc), (std::vector<Raised>{{"Issue", "DNS change" + kAdminTail},
                                               {"Issue", "This action" + kAdminTail},
                                               {"Issue", "This action" + kAdminTail}}));
}

TEST(Dns, DhcpAndIpv4AutomaticRunTheirLines) {
    TestPc pc;
    App& app = startDns(pc, "Ethernet");
    send(app, "dnsDhcp");
    systools::setIpv4Automatic(app);
    EXPECT_EQ(commandLines(pc),
              (std::vector<std::string>{"cmd.exe /C netsh interface ip set dns name=\"Ethernet\" dhcp", kFlush,
                                        "cmd.exe /C netsh interface ip set address name=\"Ethernet\" source=dhcp"}));
    EXPECT_EQ(raised(pc), (std::vector<Raised>{{"Done", "DNS on Ethernet back to automatic (DHCP)."},
                                               {"Done", "IPv4 on Ethernet set to automatic."}}));
}

TEST(Dns, NamesWithShellCharactersStayInsideTheirQuotes) {
    TestPc pc;
    App& app = startDns(pc, "Wi-Fi & calc.exe | x > y\\");
    send(app, "dnsCf");
    EXPECT_EQ(commandLines(pc).at(0),
              "cmd.exe /C netsh interface ip set dns name=\"Wi-Fi & calc.exe | x > y\\\\\" static 1.1.1.1 primary");
    EXPECT_EQ(raised(pc).back(), (Raised{"Done", "DNS on Wi-Fi & calc.exe | x > y\\ -> 1.1.1.1 / 1.0.0.1"}));
}

TEST(Dns, NamesThatCannotBePassedSafelyAreRefused) {
    for (const std::string name : {"Wi\"Fi", "LAN\" & del /q C:\\* & \"", "%COMSPEC%", "100%", "Wi-Fi!x!", "a\nb"}) {
        TestPc pc;
        App& app = startDns(pc, name);
        send(app, "dnsCf");
        send(app, "dnsDhcp");
        systools::setIpv4Automatic(app);
        EXPECT_TRUE(commandLines(pc).empty()) << name;
        const std::string text =
            "The adapter name holds a quote, %, ! or a control character and cannot be passed to netsh safely. "
            "Rename the adapter in Windows and try again.";
        EXPECT_EQ(raised(pc), (std::vector<Raised>(3, {"Issue", text}))) << name;
    }
}

// ---- flush, renew, resets ---------------------------------------------------------------------------

TEST(NetworkCommands, FlushRenewAndWinsockRunTheirLines) {
    TestPc pc;
    pc.machine["elevated"] = true;
    App& app = started(pc);
    send(app, "flushDns");
    send(app, "renewIp");
    send(app, "winsock");
    EXPECT_EQ(commandLines(pc), (std::vector<std::string>{kFlush, "cmd.exe /C ipconfig /release >nul 2>&1",
                                                          "cmd.exe /C ipconfig /renew >nul 2>&1",
                                                          "cmd.exe /C netsh winsock reset >nul 2>&1"}));
    EXPECT_EQ(raised(pc), (std::vector<Raised>{{"Done", "DNS flushed."},
                                               {"Done", "IP released and renewed."},
                                               {"Notice", "Winsock reset queued. Reboot to finish."}}));
}

TEST(NetworkCommands, WinsockNeedsAdministrator) {
    TestPc pc;
    App& app = pc.app();
    send(app, "winsock");
    EXPECT_TRUE(commandLines(pc).empty());
    EXPECT_EQ(raised(pc), (std::vector<Raised>{{"Issue", "Winsock reset" + kAdminTail}}));
}

TEST(NetworkCommands, NetworkResetAsksThenRunsThreeLinesWithoutAdminGate) {
    TestPc pc;
    App& app = pc.app();
    systools::networkReset(app);
    EXPECT_EQ(pc.journal("messageBox").at(0).value("text", ""), "Reset stack? Plan a reboot.");
    EXPECT_EQ(commandLines(pc), (std::vector<std::string>{kFlush, "cmd.exe /C netsh winsock reset >nul 2>&1",
                                                          "cmd.exe /C netsh int ip reset >nul 2>&1"}));
    EXPECT_EQ(raised(pc), (std::vector<Raised>{{"Notice", "Network reset done. Reboot when you can."}}));
}

// ---- diagnostics and pings ----------------------------------------------------------------------------

TEST(Diagnostics, VerdictFollowsWhichPingsAnswered) {
    const struct {
        bool resolver, internet;
        const char* verdict;
    } cases[] = {
        {true, true, "Path looks healthy. Internet and DNS both answered."},
        {false, true, "Internet works, DNS is the weak point. Try Flush DNS."},
        {true, false, "No reply off-machine. Check Wi-Fi / cable / gateway."},
        {false, false, "No reply off-machine. Check Wi-Fi / cable / gateway."},
    };
    for (const auto& c : cases) {
        TestPc pc;
        pc.command("cmd\\.exe /C ipconfig", 0, "\r\nWindows IP Configuration\r\n\r\nWireless LAN adapter Wi-Fi:\r\n");
        pc.command("cmd\\.exe /C ping -n 2 1\\.1\\.1\\.1", c.resolver ? 0 : 1,
                   c.resolver ? "Reply from 1.1.1.1: bytes=32 time=9ms TTL=57" : "Request timed out.");
        pc.command("cmd\\.exe /C ping -n 1 8\\.8\\.8\\.8", c.internet ? 0 : 1,
                   c.internet ? "Reply from 8.8.8.8: bytes=32 time=12ms TTL=117" : "Request timed out.");
        App& app = pc.app();
        send(app, "netDiag");
        EXPECT_EQ(raised(pc), (std::vector<Raised>{{"Done", c.verdict}}));
        EXPECT_EQ(systools::networkVerdict(app), c.verdict);
        // Each piece keeps its CR, so the blank lines ("\r") are logged too.
        EXPECT_EQ(logTexts(app), (std::vector<std::string>{"Network diagnostics...", "\r", "Windows IP Configuration\r",
                                                           "\r", "Wireless LAN adapter Wi-Fi:\r", c.verdict}));
    }
}

TEST(Diagnostics, OnlyTheFirst24LinesOfIpconfigAreLogged) {
    TestPc pc;
    std::string out;
    for (int i = 1; i <= 30; ++i) out += "line " + std::to_string(i) + "\n";
    pc.command("cmd\\.exe /C ipconfig", 0, out);
    App& app = pc.app();
    send(app, "netDiag");
    const auto lines = logTexts(app);
    EXPECT_EQ(lines.at(24), "line 24");
    EXPECT_EQ(lines.at(25), "No reply off-machine. Check Wi-Fi / cable / gateway.");
}

TEST(Pings, QuickPingsStoreTheParsedTimeAndShowATimeOutAsNoReply) {
    TestPc pc;
    pc.command("cmd\\.exe /C ping -n 1 1\\.1\\.1\\.1", 0, "Reply from 1.1.1.1: bytes=32 time=23ms TTL=57");
    pc.command("cmd\\.exe /C ping -n 1 8\\.8\\.8\\.8", 1, "Request timed out.");
    App& app = pc.app();
    send(app, "pingCf");
    EXPECT_EQ(app.systools.lastPingMs, 23);
    EXPECT_EQ(json::parse(buildState(app))["speedPing"], 23);
    send(app, "pingGo");
    EXPECT_EQ(app.systools.lastPingMs, 0);
    // a ping that timed out has no time to show
    EXPECT_EQ(raised(pc), (std::vector<Raised>{{"Done", "Cloudflare ping 23 ms"}, {"Notice", "Google ping no reply"}}));
}

TEST(Pings, AWindowsInAnotherLanguageStillGivesTheTime) {
    TestPc pc;
    pc.command("cmd\\.exe /C ping -n 1 1\\.1\\.1\\.1", 0,
               "Ping wird ausgef\xc3\xbchrt f\xc3\xbcr 1.1.1.1 mit 32 Bytes Daten:\r\n"
               "Antwort von 1.1.1.1: Bytes=32 Zeit=17ms TTL=57\r\n");
    App& app = pc.app();
    send(app, "pingCf");
    EXPECT_EQ(app.systools.lastPingMs, 17);
    EXPECT_EQ(raised(pc).back(), (Raised{"Done", "Cloudflare ping 17 ms"}));
}

TEST(Pings, ARussianWindowsIpv6ReplyInItsConsoleCodePageGivesTheTime) {
    TestPc pc;
    pc.machine["oemCodePage"] = 866;
    // "Ответ от fd00::1: время=7мс" and the statistics, as CP866 bytes
    pc.commands.push_back({{"match", "cmd\\.exe /C ping -n 1 1\\.1\\.1\\.1"},
                           {"outputBase64",
                            "juKipeIgruIgZmQwMDo6MTogouClrO89N6zhDQogICAgj6CqpeKuojogruKv4KCiq6WtriA9IDEsIK+uq+"
                            "Pnpa2uID0gMSwgr67ipeDvra4gPSAw"
                            "DQogICAgKDAlIK+u4qXg7CkNCg=="}});
    App& app = pc.app();
    send(app, "pingCf");
    EXPECT_EQ(app.systools.lastPingMs, 7);
    EXPECT_EQ(raised(pc).back(), (Raised{"Done", "Cloudflare ping 7 ms"}));
}

// ---- speed test and public IP -----------------------------------------------------------------------

TEST(SpeedTest, MeasuresTheDownloadAndReportsPingAndSpeed) {
    TestPc pc;
    pc.command("cmd\\.exe /C ping -n 1 1\\.1\\.1\\.1", 0, "Reply from 1.1.1.1: bytes=32 time=14ms TTL=57");
    httpAnswers(pc, systools::kSpeedTestHost,
                {{{"path", systools::kSpeedTestPath}, {"bodyBytes", 250000}, {"delayMs", 80}}});
    App& app = pc.app();
    send(app, "speedTest");
    EXPECT_EQ(logTexts(app).front(), "Speed test \u2014 ping then ~8 MB download...");
    const auto r = raised(pc);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].kind, "Done");
    EXPECT_TRUE(std::regex_match(r[0].text, std::regex("Ping 14 ms  \u00b7  Download [0-9]+\\.[0-9] Mbps")))
        << r[0].text;
    EXPECT_GT(app.systools.speedMbps, 0);
    EXPECT_LE(app.systools.speedMbps, 25.0);  // 2 Mbit in at least 0.08 s
    const auto https = pc.journal("https");
    ASSERT_EQ(https.size(), 1u);
    EXPECT_EQ(https[0].value("host", ""), "speed.cloudflare.com");
    EXPECT_EQ(https[0].value("path", ""), "/__down?bytes=8000000");
}

TEST(SpeedTest, APingThatTimedOutShowsNoReplyBesideTheSpeed) {
    TestPc pc;
    pc.command("cmd\\.exe /C ping -n 1 1\\.1\\.1\\.1", 1, "Request timed out.\r\n");
    httpAnswers(pc, systools::kSpeedTestHost,
                {{{"path", systools::kSpeedTestPath}, {"bodyBytes", 250000}, {"delayMs", 80}}});
    App& app = pc.app();
    send(app, "speedTest");
    const auto r = raised(pc);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_TRUE(std::regex_match(r[0].text, std::regex("Ping no reply  \u00b7  Download [0-9]+\\.[0-9] Mbps")))
        << r[0].text;
    EXPECT_EQ(app.systools.lastPingMs, 0);
}

TEST(SpeedTest, WithoutADownloadItCannotFinish) {
    TestPc pc;
    App& app = pc.app();
    send(app, "speedTest");
    EXPECT_EQ(raised(pc), (std::vector<Raised>{{"Notice", "Speed test could not finish. Check the connection."}}));
    EXPECT_EQ(app.systools.speedMbps, 0);
}

TEST(PublicIp, AcceptsABareAddressOnly) {
    const struct {
        json answers;  // of api.ipify.org; null: no answer file
        const char* shown;
    } cases[] = {
        {json::array({{{"path", "/"}, {"body", "203.0.113.7\r\n"}}}), "203.0.113.7"},
        {json::array({{{"path", "/"}, {"status", 404}, {"body", "<html>Not Found</html>"}}}), "unavailable"},
        {json::array({{{"path", "/"}, {"body", std::string(64, '9')}}}), "unavailable"},
        {json::array({{{"path", "/"}, {"body", "203.0.113.7"}, {"drop", true}}}), "unavailable"},
        {json(), "unavailable"},
    };
    for (const auto& c : cases) {
        TestPc pc;
        if (!c.answers.is_null()) httpAnswers(pc, systools::kPublicIpHost, c.answers);
        App& app = pc.app();
        EXPECT_EQ(systools::publicIpText(app), "\u2014");
        send(app, "publicIp");
        EXPECT_EQ(systools::publicIpText(app), c.shown);
        EXPECT_EQ(raised(pc), (std::vector<Raised>{{"Done", std::string("Public IP ") + c.shown}}));
        EXPECT_EQ(json::parse(buildState(app))["pubIp"], c.shown);
    }
}

// ---- the HTTPS routines ----------------------------------------------------------------------------------

TEST(Https, BodyWhateverTheStatusEmptyOnFailure) {
    TestPc pc;
    httpAnswers(pc, "example.test",
                {{{"path", "/missing"}, {"status", 404}, {"body", "<h1>404</h1>"}},
                 {{"match", "/api/.*"}, {"method", "PUT"}, {"body", "{\"ok\":true}"}}});
    App& app = pc.app();
    EXPECT_EQ(httpsGet(app, "example.test", "/missing"), "<h1>404</h1>");
    EXPECT_EQ(httpsRequest(app, "example.test", "PUT", "/api/x", "Content-Type: application/json\r\n", "{}"),
              "{\"ok\":true}");
    EXPECT_EQ(httpsGet(app, "example.test", "/api/x"), "");  // the PUT answer does not answer a GET
    EXPECT_EQ(httpsGet(app, "does-not-resolve.test", "/"), "");
    EXPECT_EQ(httpsGet(app, "../example.test", "/missing"), "");
    const auto j = pc.journal("https");
    ASSERT_EQ(j.size(), 5u);
    EXPECT_EQ(j[0]["status"], 404);
    EXPECT_EQ(j[1]["method"], "PUT");
    EXPECT_EQ(j[3]["status"], 0);
}

TEST(Https, AnAnswerSlowerThanTheRequestsLimitsIsATimeOut) {
    TestPc pc;
    httpAnswers(pc, "slow.test", {{{"path", "/"}, {"body", "late"}, {"delayMs", 400}}});
    App& app = pc.app();
    const struct {
        uint32_t receiveMs, totalMs;
        const char* body;
    } cases[] = {
        {1'000, 2'000, "late"},
        {100, 2'000, ""},  // each wait
        {1'000, 100, ""},  // the whole request
        {0, 0, "late"},    // no limits
    };
    for (const auto& c : cases) {
        platform::HttpsLimits limits;
        limits.receiveMs = c.receiveMs;
        limits.totalMs = c.totalMs;
        EXPECT_EQ(httpsGet(app, "slow.test", "/", platform::kDefaultMaxBody, limits), c.body)
            << c.receiveMs << " " << c.totalMs;
    }
    const auto j = pc.journal("https");
    ASSERT_EQ(j.size(), 4u);
    EXPECT_EQ(j[1]["status"], 0);
    EXPECT_EQ(j[1]["receiveMs"], 100);
    EXPECT_EQ(j[2]["totalMs"], 100);
}

TEST(Https, TheNetworkToolsAskWithinTheirOwnLimits) {
    const struct {
        const char* cmd;
        const char* host;
        platform::HttpsLimits limits;
    } cases[] = {
        {"publicIp", systools::kPublicIpHost, kLookupLimits},
        {"speedTest", systools::kSpeedTestHost, systools::kSpeedTestLimits},
    };
    for (const auto& c : cases) {
        TestPc pc;
        App& app = pc.app();
        send(app, c.cmd);
        const auto j = pc.journal("https");
        ASSERT_EQ(j.size(), 1u) << c.cmd;
        EXPECT_EQ(j[0]["host"], c.host);
        EXPECT_EQ(j[0]["receiveMs"], c.limits.receiveMs) << c.cmd;
        EXPECT_EQ(j[0]["totalMs"], c.limits.totalMs) << c.cmd;
    }
}

}  // namespace
}  // namespace rgw::test
