#include "protection/defender.hpp"

#include <gtest/gtest.h>

#include "common/text.hpp"
#include "platform/command_line.hpp"
#include "protect_support.hpp"

namespace rgw::test {
namespace {

const std::string kTool = "C:\\Program Files\\Windows Defender\\MpCmdRun.exe";
const std::string kPlatform = "C:\\ProgramData\\Microsoft\\Windows Defender\\Platform";

TEST(ProgramCommandLine, QuotesAsTheStandardParserReadsBack) {
    const struct {
        std::vector<std::string> args;
        const char* line;
    } cases[] = {
        {{"-Scan", "-ScanType", "1"}, "\"C:\\t.exe\" -Scan -ScanType 1"},
        {{"C:\\Users\\A&B %x%\\"}, "\"C:\\t.exe\" \"C:\\Users\\A&B %x%\\\\\""},  // trailing backslash doubled
        {{"a\"b"}, "\"C:\\t.exe\" \"a\\\"b\""},
        {{"a\\\"b"}, "\"C:\\t.exe\" \"a\\\\\\\"b\""},
        {{"a\\b"}, "\"C:\\t.exe\" \"a\\b\""},  // backslashes not before a quote stay as they are
        {{""}, "\"C:\\t.exe\" \"\""},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::programCommandLine("C:\\t.exe", c.args), c.line);
}

TEST(DefenderScan, ToolLookup) {
    {
        TestPc pc;
        EXPECT_EQ(protection::findDefenderTool(pc.app().protection), "");
    }
    {
        TestPc pc;
        pc.file(kPlatform + "\\4.18.2301.6-0\\MpCmdRun.exe", "MZ");
        pc.file(kPlatform + "\\4.18.2311.5-0\\MpCmdRun.exe", "MZ");
        pc.file(kPlatform + "\\4.18.2401.1-0\\readme.txt", "no tool here");
        pc.file(kPlatform + "\\.hidden\\MpCmdRun.exe", "MZ");
        EXPECT_EQ(protection::findDefenderTool(pc.app().protection), kPlatform + "\\4.18.2311.5-0\\MpCmdRun.exe");
    }
    {
        TestPc pc;
        pc.file(kPlatform + "\\4.18.2311.5-0\\MpCmdRun.exe", "MZ");
        pc.file(kTool, "MZ");
        EXPECT_EQ(protection::findDefenderTool(pc.app().protection), kTool);
    }
}

TEST(DefenderScan, ToolAbsent) {
    TestPc pc;
    const std::string result = protection::defenderScan(pc.app().protection, "quick");
    EXPECT_EQ(result,
              "{\"ok\":false,\"error\":\"Microsoft Defender's command-line tool (MpCmdRun.exe) was not found. Open "
              "Windows Security and run a scan there.\"}");
    const auto events = drainEvents(pc.app());
    ASSERT_EQ(events.size(), 1u);
    EXPECT_NE(events[0].find("{\"pct\":100,\"status\":\"unavailable\"}"), std::string::npos);
}

TEST(DefenderScan, CustomScanWithoutDiscordCoversThreeFoldersStartedDirectly) {
    TestPc pc;
    pc.file(kTool, "MZ");
    pc.machine["user"] = "A&B %x%";
    pc.commands.push_back({{"match", ".*MpCmdRun.*"}, {"exit", 0}, {"output", "Scan finished. found no threats.\r\n"}});
    App& app = pc.app();
    const std::string result = protection::defenderScan(app.protection, "custom");
    const auto events = drainEvents(app);
    std::vector<std::string> pcts;
    for (const auto& m : events) pcts.push_back(m.substr(m.find("\"payload\":")));
    ASSERT_EQ(pcts.size(), 5u);
    EXPECT_EQ(pcts[0], "\"payload\":{\"pct\":5,\"status\":\"starting\"}}");
    EXPECT_EQ(pcts[1],
              "\"payload\":{\"pct\":10,\"status\":\"scanning\",\"path\":\"C:\\\\Users\\\\A&B "
              "%x%\\\\AppData\\\\Local\\\\Temp\"}}");
    EXPECT_NE(pcts[2].find("\"pct\":36,"), std::string::npos);
    EXPECT_NE(pcts[3].find("\"pct\":63,"), std::string::npos);
    EXPECT_EQ(pcts[4], "\"payload\":{\"pct\":100,\"status\":\"done\"}}");
    EXPECT_NE(result.find("\"ok\":true,\"mode\":\"custom\",\"paths\":3,\"failed\":0,\"threatsHint\":false"),
              std::string::npos);
    const auto runs = pc.journal("program");
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0]["line"],
              "\"" + kTool + "\" -Scan -ScanType 3 -File \"C:\\Users\\A&B %x%\\AppData\\Local\\Temp\"");
    EXPECT_TRUE(pc.journal("command").empty());  // no cmd.exe in between
}

TEST(DefenderScan, PathsDifferingOnlyInCaseAppearOnce) {
    TestPc pc;
    pc.machine["tempFolder"] = "C:\\USERS\\GAMER\\downloads";
    EXPECT_EQ(protection::defenderScanPaths(pc.app().protection),
              (std::vector<std::string>{
                  "C:\\USERS\\GAMER\\downloads",
                  "C:\\Users\\Gamer\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Startup"}));
}

// MpCmdRun -Scan as it ends: nothing found, threats found (exit 2), and a
// quick scan refused because another antivirus turned Defender off.
const std::string kClean =
    "Scan starting...\r\nScan finished.\r\nScanning C:\\Users\\Gamer\\AppData\\Local\\Temp found no threats.\r\n";
const std::string kThreats =
    "Scan starting...\r\nScan finished.\r\nScanning C:\\Users\\Gamer\\Downloads found 1 threats.\r\n"
    "Cleaning started...\r\nCleaning finished.\r\n";
const std::string kThreatsGerman =
    "Scan wird gestartet...\r\nScan abgeschlossen.\r\nBeim Scannen von C:\\Users\\Gamer\\Downloads wurden 1 "
    "Bedrohungen gefunden.\r\n";
const std::string kDefenderOff =
    "CmdTool: Failed with hr = 0x800106BA. Check C:\\Users\\Gamer\\AppData\\Local\\Temp\\MpCmdRun.log for more "
    "information\r\n";
constexpr int kOffExit = static_cast<int>(0x800106BAu);
const std::string kOffAdvice = " Defender may be turned off or replaced by another antivirus; check Windows Security.";

TEST(DefenderScan, QuickScanResultFollowsTheExitCode) {
    const struct {
        std::string output;
        int exit;
        std::string head;  // the result up to its log
    } cases[] = {
        {kClean, 0, "{\"ok\":true,\"mode\":\"quick\",\"exit\":0,\"threatsHint\":false,"},
        {kThreats, 2, "{\"ok\":true,\"mode\":\"quick\",\"exit\":2,\"threatsHint\":true,"},
        // The words are not read: other languages, and a clean log whatever it says.
        {kThreatsGerman, 2, "{\"ok\":true,\"mode\":\"quick\",\"exit\":2,\"threatsHint\":true,"},
        {"Threat detection engine ready\r\nfound 3 threats\r\n", 0,
         "{\"ok\":true,\"mode\":\"quick\",\"exit\":0,\"threatsHint\":false,"},
        {kDefenderOff, kOffExit,
         "{\"ok\":false,\"error\":\"Defender's quick scan failed (error 0x800106BA)." + kOffAdvice +
             "\",\"mode\":\"quick\",\"exit\":" + std::to_string(kOffExit) + ",\"threatsHint\":false,"},
    };
    for (const auto& c : cases) {
        TestPc pc;
        pc.file(kTool, "MZ");
        pc.commands.push_back({{"match", ".*-ScanType 1"}, {"exit", c.exit}, {"output", c.output}});
        const std::string result = protection::defenderScan(pc.app().protection, "quick");
        EXPECT_EQ(result.substr(0, c.head.size()), c.head) << c.output;
    }
}

TEST(DefenderScan, CustomScanCountsFindingsApartFromFailures) {
    const struct {
        const char* what;
        int downloadsExit;
        int startupExit;
        std::string head;
    } cases[] = {
        {"threats in one folder", 2, 0,
         "{\"ok\":true,\"mode\":\"custom\",\"paths\":3,\"failed\":0,\"threatsHint\":true,"},
        {"one folder not scanned", 0, kOffExit,
         "{\"ok\":false,\"error\":\"Defender could not scan 1 of 3 folders (error 0x800106BA)." + kOffAdvice +
             "\",\"mode\":\"custom\",\"paths\":3,\"failed\":1,\"threatsHint\":false,"},
        {"both", 2, kOffExit,
         "{\"ok\":false,\"error\":\"Defender found threats: open Windows Security. Defender could not scan 1 of 3 "
         "folders (error 0x800106BA)." +
             kOffAdvice + "\",\"mode\":\"custom\",\"paths\":3,\"failed\":1,\"threatsHint\":true,"},
    };
    for (const auto& c : cases) {
        TestPc pc;
        pc.file(kTool, "MZ");
        pc.commands.push_back({{"match", ".*Downloads\""}, {"exit", c.downloadsExit}, {"output", kThreatsGerman}});
        pc.commands.push_back({{"match", ".*Startup\""}, {"exit", c.startupExit}, {"output", kDefenderOff}});
        pc.commands.push_back({{"match", ".*MpCmdRun.*"}, {"exit", 0}, {"output", kClean}});
        const std::string result = protection::defenderScan(pc.app().protection, "custom");
        EXPECT_EQ(result.substr(0, c.head.size()), c.head) << c.what;
    }
}

TEST(DefenderScan, ALongLogIsCut) {
    TestPc pc;
    pc.file(kTool, "MZ");
    pc.commands.push_back({{"match", ".*-ScanType 1"}, {"exit", 0}, {"output", std::string(9000, 'x')}});
    const std::string result = protection::defenderScan(pc.app().protection, "quick");
    EXPECT_TRUE(endsWith(result, std::string(8000 - 10, 'x') + "\\n... (truncated)\"}")) << result.substr(0, 80);
}

TEST(DefenderScan, TheLogOfAGermanWindowsReadsAsItsConsoleWroteIt) {
    TestPc pc;
    pc.file(kTool, "MZ");
    pc.machine["oemCodePage"] = 850;
    // "... Pr\u00fcfung beendet." as MpCmdRun writes it to a pipe, in CP850
    pc.commands.push_back(
        {{"match", ".*-ScanType 1"},
         {"exit", 0},
         {"outputBase64",
          "U3VjaGUgbmFjaCBCZWRyb2h1bmdlbiBhYmdlc2NobG9zc2VuOiBrZWluZSBnZWZ1bmRlbi4gUHKBZnVuZyBiZWVuZGV0Lg0K"}});
    const std::string result = protection::defenderScan(pc.app().protection, "quick");
    EXPECT_NE(result.find("keine gefunden. Pr\u00fcfung beendet.\\r\\n\""), std::string::npos) << result;
}

TEST(DefenderScan, ARunOverItsLimitCountsAsFailed) {
    // The limit itself is ten minutes; the simulated run is told it took longer.
    TestPc pc;
    pc.file(kTool, "MZ");
    pc.commands.push_back({{"match", ".*Temp\""}, {"exit", 0}, {"output", "x"}, {"delayMs", 700000}});
    pc.commands.push_back({{"match", ".*MpCmdRun.*"}, {"exit", 0}, {"output", "ok"}});
    pc.machine["clockFrozen"] = true;
    // Stopping makes the long run end at once, as at program end.
    App& app = pc.app();
    app.protection.stopping = true;
    const std::string result = protection::defenderScan(app.protection, "custom");
    EXPECT_NE(result.find("\"ok\":false,\"error\":\"Defender could not scan 1 of 3 folders (error 0x00000001)."),
              std::string::npos)
        << result;
    EXPECT_NE(result.find("\"paths\":3,\"failed\":1"), std::string::npos) << result;
    EXPECT_NE(result.find("Temp (exit 1) ---"), std::string::npos);
}

}  // namespace
}  // namespace rgw::test
