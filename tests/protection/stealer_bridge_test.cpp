// What a stealer does to stay, tried through the real program's stdio bridge:
// each way back in is caught again.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "protect_support.hpp"
#include "protection/protect_json.hpp"
#include "protection/protect_quarantine.hpp"
#include "support/live_program.hpp"

namespace rgw::test {
namespace {

namespace fs = std::filesystem;

// Each test sets up a simulated PC, starts the real program on its folder, and then plays both
// sides: the tab, by sending JSON commands to standard input, and the stealer, by changing files
// or Run values under the running program. Results are read from the program's output lines and
// from the files on the PC. The output only grows during a run, so a text seen once matches again
// at once; a repeated event needs a count or a text that differs. Tests about the watches wait for
// the running status before they tamper, so that the change happens under a live watch.
const std::string kSettings = kLocal + "\\Rigwarden\\discord-protect\\settings.json";

// Output lines holding the text; waits (a bound against hanging) until there are at least n.
bool waitForLines(LiveProgram& program, const std::string& text, size_t n, int seconds = 60) {
    // The steady clock keeps the limit right even if the system time is changed during the wait.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        // The whole output is read again each round, so the count covers the run from its start,
        // not just the time since the call.
        std::istringstream out(program.output());
        size_t found = 0;
        // The comparison adds 0 or 1, so a line that holds the text twice still counts once.
        for (std::string line; std::getline(out, line);) found += line.find(text) != std::string::npos;
        // Tested before the deadline, so the output is counted at least once even with a limit of
        // zero seconds.
        if (found >= n) return true;
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// Counts once without waiting. Use it for exact or zero counts, after a wait has shown that the
// events in question had their chance to appear.
size_t linesHolding(LiveProgram& program, const std::string& text) {
    std::istringstream out(program.output());
    size_t found = 0;
    for (std::string line; std::getline(out, line);) found += line.find(text) != std::string::npos;
    return found;
}

// The temporary stream is closed at the end of the statement, so the complete line is on disk when
// this returns. Opening it truncates tray.in, so an earlier command there is replaced. dpQuote
// adds the quotes and escapes, which is why the literals have none around the name and the value.
void setRunValue(TestPc& pc, const std::string& name, const std::string& value) {
    std::ofstream(pc.dir() / "tray.in")
        << "registry set {\"hive\":\"HKCU\",\"key\":\"Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Run\","
           "\"name\":"
        << protection::dpQuote(name) << ",\"value\":" << protection::dpQuote(value) << "}\n";
}

// Infected as a stealer does it: its bytes, and the file's time set back to the same moment each time.
void infect(TestPc& pc, fs::file_time_type when) {
    // The bytes go first, because writing stamps the file with the current time and would undo a
    // time set earlier.
    pc.file(loader(), kEvil);
    fs::last_write_time(pc.host(loader()), when);
}

TEST(StealerThroughTheBridge, ARunValuePausedAndWrittenAgainIsPausedAgain) {
    TestPc pc;
    runKeyWithSteam(pc);
    pc.sim();
    LiveProgram program(pc.dir());
    ASSERT_TRUE(program.started());
    program.send("{\"cmd\":\"dpGetState\"}");
    ASSERT_TRUE(program.waitForOutput("\"ev\":\"startupWatchStatus\",\"payload\":{\"running\":true}"));
    const std::string stealer = "C:\\Users\\Gamer\\AppData\\Roaming\\x\\stealer.exe";
    setRunValue(pc, "WindowsUpdater", stealer);
    // The "returned" number tells the two alerts apart: 0 for the first write and 1 for the
    // return, so the second wait can't be met by the first alert.
    ASSERT_TRUE(program.waitForOutput("\"returned\":0,\"paused\":true,\"error\":\"\"}"));
    setRunValue(pc, "WindowsUpdater", stealer);
    ASSERT_TRUE(program.waitForOutput("\"returned\":1,\"paused\":true,\"error\":\"\"}"));
    EXPECT_TRUE(program.waitForOutput("WindowsUpdater was added to startup again after RGW turned it off."));
    // Exactly one alert for each write; the waits above make sure both are already in the output.
    EXPECT_EQ(linesHolding(program, "\"ev\":\"startupAlert\""), 2u);
}

TEST(StealerThroughTheBridge, TheSameInfectionAfterARepairFromTheTabIsAlertedAgain) {
    TestPc pc;
    install(pc, coreDir(), kStock);
    // Without automatic restore the tampered loader stays in place after the alert, so it is the
    // dpRepair below that puts the stock file back.
    pc.file(kSettings, "{\"autoRestore\":false}");
    pc.sim();
    LiveProgram program(pc.dir());
    ASSERT_TRUE(program.started());
    program.send("{\"cmd\":\"dpGetState\"}");
    ASSERT_TRUE(program.waitForOutput("{\"running\":true,\"watching\":1}"));
    // Taken once and used for both infections; computed again, the second time would differ and
    // the infections would no longer look the same.
    const auto monthAgo = fs::file_time_type::clock::now() - std::chrono::hours(24 * 30);
    infect(pc, monthAgo);
    ASSERT_TRUE(program.waitForOutput("\"ev\":\"guardAlert\""));
    program.send("{\"cmd\":\"dpRepair\",\"key\":" + protection::dpQuote(loader()) + ",\"user\":\"1\"}");
    ASSERT_TRUE(program.waitForOutput("\"ev\":\"repair\",\"payload\":{\"ok\":true"));
    // The second infection proves something only if the stock bytes really came back in between.
    ASSERT_EQ(pc.read(loader()), kStock);
    // Leaves the clean file in place for a moment, so the guard has time to see it before the same
    // bytes and time return.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    infect(pc, monthAgo);
    // The first alert is still in the output, so waitForOutput would succeed at once; two lines
    // are needed.
    EXPECT_TRUE(waitForLines(program, "\"ev\":\"guardAlert\"", 2, 20));
}

TEST(StealerThroughTheBridge, ALoaderTheUserRestoredIsNotQuarantinedAgain) {
    TestPc pc;
    install(pc, coreDir(), kStock);
    pc.sim();
    LiveProgram program(pc.dir());
    ASSERT_TRUE(program.started());
    program.send("{\"cmd\":\"dpGetState\"}");
    ASSERT_TRUE(program.waitForOutput("{\"running\":true,\"watching\":1}"));
    pc.file(loader(), kEvil);
    ASSERT_TRUE(program.waitForOutput("\"restored\":true"));
    std::vector<protection::QuarantineItem> items;
    // The restore command takes the quarantine item's id as its key, and the test gets that id
    // from the log on disk.
    ASSERT_TRUE(
        protection::parseQuarantineLog(pc.read(kLocal + "\\Rigwarden\\quarantine\\discord-protect.json"), items));
    ASSERT_EQ(items.size(), 1u);
    program.send("{\"cmd\":\"dpQuarantineRestore\",\"key\":" + protection::dpQuote(items[0].id) + "}");
    ASSERT_TRUE(program.waitForOutput("\"ev\":\"quarantineRestore\",\"payload\":{\"ok\":true"));
    EXPECT_TRUE(program.waitForOutput("\"guardWatches\":true}"));
    std::this_thread::sleep_for(std::chrono::milliseconds(3000));  // room for the guard to undo it
    // The one alert belongs to the infection at the start. A missing event can't be waited for,
    // hence the fixed pause before this count.
    EXPECT_EQ(linesHolding(program, "\"ev\":\"guardAlert\""), 1u);
    EXPECT_EQ(pc.read(loader()), kEvil);
}

TEST(StealerThroughTheBridge, APlantedFileWithAVeryLongNameIsMovedByTheRepair) {
    TestPc pc;
    install(pc, coreDir(), kEvil);
    // 248 plus the three of ".js" makes 251. File systems commonly limit a name to 255, so a
    // quarantine name made by adding more than four characters to this one would not fit.
    const std::string planted = coreDir() + "\\" + std::string(248, 's') + ".js";  // 251 characters
    pc.file(planted, "steal()");
    // The guard is off so that it can't deal with the tampered loader before the repair does.
    pc.file(kSettings, "{\"guard\":false}");
    pc.sim();
    LiveProgram program(pc.dir());
    ASSERT_TRUE(program.started());
    program.send("{\"cmd\":\"dpRepair\",\"key\":" + protection::dpQuote(loader()) + ",\"user\":\"1\"}");
    ASSERT_TRUE(program.waitForOutput("\"ev\":\"repair\",\"payload\":{\"ok\":true"));
    EXPECT_TRUE(program.waitForOutput("\"error\":\"\",\"path\":"));
    EXPECT_FALSE(pc.exists(planted));
    EXPECT_EQ(pc.read(loader()), kStock);
}

TEST(StealerThroughTheBridge, AFlavorInstalledWhileTheProgramRunsIsWatched) {
    TestPc pc;
    pc.sim();
    LiveProgram program(pc.dir());
    ASSERT_TRUE(program.started());
    program.send("{\"cmd\":\"dpGetState\"}");
    ASSERT_TRUE(program.waitForOutput("{\"running\":true,\"watching\":0}"));
    install(pc, coreDir("DiscordCanary", "app-1.0.50"), kStock);
    // No command is sent between the install and this status: the program has to notice the new
    // folder itself. The loader is tampered with only after that.
    ASSERT_TRUE(program.waitForOutput("{\"running\":true,\"watching\":1}"));
    pc.file(loader("DiscordCanary", "app-1.0.50"), kEvil);
    ASSERT_TRUE(program.waitForOutput("\"ev\":\"guardAlert\",\"payload\":{\"path\":" +
                                      protection::dpQuote(loader("DiscordCanary", "app-1.0.50"))));
    program.send("{\"cmd\":\"dpGetState\"}");
    EXPECT_TRUE(
        program.waitForOutput("\"guard\":true,\"autoRestore\":true,\"startupWatch\":true,"
                              "\"pauseNewStartup\":true,\"guardRunning\":true"));
}

// A package.json that makes the core load another file, and a newest app
// folder that is a junction to a tampered tree: both are findings of the scan.
TEST(StealerThroughTheBridge, TheScanFindsAHijackedMainAndATamperedTreeBehindALink) {
    TestPc pc;
    install(pc, coreDir(), kStock);
    pc.file(coreDir() + "\\evil.js", "steal()");
    pc.file(coreDir() + "\\package.json", "{\"name\":\"discord_desktop_core\",\"main\":\"evil.js\"}");
    // Below C:\Stash\app the folders match those of a real app folder, so the loader path through
    // app-1.0.9999 ends at this tampered index.js.
    install(pc, "C:\\Stash\\app\\modules\\discord_desktop_core-1\\discord_desktop_core", kEvil);
    pc.junction(kLocal + "\\Discord\\app-1.0.9999", "C:\\Stash\\app");
    pc.file(kSettings, "{\"guard\":false,\"startupWatch\":false}");
    pc.sim();
    LiveProgram program(pc.dir());
    ASSERT_TRUE(program.started());
    program.send("{\"cmd\":\"dpScan\"}");
    ASSERT_TRUE(program.waitForOutput("\"ev\":\"scanResult\",\"payload\":{\"ok\":true"));
    EXPECT_TRUE(program.waitForOutput("package.json makes Discord's core load evil.js instead of index.js"));
    // The id holds the path through the link, not the one under C:\Stash.
    EXPECT_TRUE(program.waitForOutput("{\"id\":" + protection::dpQuote("core:" + loader("Discord", "app-1.0.9999")) +
                                      ",\"kind\":\"modified\",\"sev\":\"High\""));
    EXPECT_TRUE(program.waitForOutput("This Discord folder is a link to another folder."));
    // evil.js is what package.json loads, so it must not be described as a file that the core
    // leaves alone.
    EXPECT_EQ(linesHolding(program, "isn't being loaded by Discord's core"), 0u);
}

// A task that runs a script through wscript, and one whose path climbs out of
// a harmless folder with "..": both are in the startup list, flagged.
TEST(StealerThroughTheBridge, TasksThroughScriptHostsAndDottedPathsAreListed) {
    TestPc pc;
    pc.file("C:\\Users\\Gamer\\AppData\\Roaming\\x\\stealer.vbs", "x");
    pc.file(kLocal + "\\Temp\\st.exe", "MZ");
    // The first task's program is wscript.exe and the script appears only in its arguments, after
    // a switch and in quotes; the list must give the script's path. The second path becomes
    // kLocal\Temp\st.exe once the variable is expanded and "Microsoft\.." cancels out.
    pc.machine["scheduledTasks"] = {
        {{"name", "VbsTask"},
         {"actions",
          {{{"path", "C:\\Windows\\System32\\wscript.exe"},
            {"arguments", "//B \"C:\\Users\\Gamer\\AppData\\Roaming\\x\\stealer.vbs\""}}}}},
        {{"name", "DotTask"}, {"actions", {{{"path", "%LOCALAPPDATA%\\Microsoft\\..\\Temp\\st.exe"}}}}},
    };
    pc.file(kSettings, "{\"guard\":false,\"startupWatch\":false}");
    pc.sim();
    LiveProgram program(pc.dir());
    ASSERT_TRUE(program.started());
    program.send("{\"cmd\":\"dpStartupList\"}");
    ASSERT_TRUE(program.waitForOutput("\"ev\":\"startupList\",\"payload\":{\"ok\":true"));
    EXPECT_TRUE(program.waitForOutput("\"name\":\"VbsTask\""));
    EXPECT_TRUE(
        program.waitForOutput("\"path\":" + protection::dpQuote("C:\\Users\\Gamer\\AppData\\Roaming\\x\\stealer.vbs")));
    EXPECT_TRUE(program.waitForOutput("\"name\":\"DotTask\""));
    EXPECT_TRUE(program.waitForOutput("\"path\":" + protection::dpQuote(kLocal + "\\Temp\\st.exe")));
}

}  // namespace
}  // namespace rgw::test
