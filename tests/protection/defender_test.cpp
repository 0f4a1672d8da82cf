#include "protection/defender.hpp"

#include <gtest/gtest.h>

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

TEST(DefenderScan, QuickScanResultHintAndTruncation) {
    const struct {
        std::string output;
        bool hint;
    } cases[] = {
        {"Scanning...\nScan finished.\nfound no threats.\n", false},
        {"Threat detection engine ready\nfound no threats\n", false},
        {"Scanning C:\\x found 2 threats.\n", true},
        {"found 0 threats\n", false},
        {std::string(9000, 'x'), false},
    };
    for (const auto& c : cases) {
        TestPc pc;
        pc.file(kTool, "MZ");
        pc.commands.push_back({{"match", ".*-ScanType 1"}, {"exit", 2}, {"output", c.output}});
        const std::string result = protection::defenderScan(pc.app().protection, "quick");
        EXPECT_NE(result.find(std::string("\"exit\":2,\"threatsHint\":") + (c.hint ? "true" : "false")),
                  std::string::npos)
            << c.output.substr(0, 40);
        if (c.output.size() > 8000) {
            EXPECT_NE(result.find(std::string(8000 - 10, 'x') + "\\n... (truncated)\"}"), std::string::npos);
        }
    }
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
    EXPECT_NE(result.find("\"paths\":3,\"failed\":1"), std::string::npos) << result;
    EXPECT_NE(result.find("Temp (exit 1) ---"), std::string::npos);
}

}  // namespace
}  // namespace rgw::test
