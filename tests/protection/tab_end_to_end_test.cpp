// The tab's protocol through the real program's stdio bridge.
#include <gtest/gtest.h>

#include <fstream>

#include "protect_support.hpp"
#include "protection/startup.hpp"
#include "support/live_program.hpp"

namespace rgw::test {
namespace {

// Walks through the tab's commands against the real program: JSON lines go in, and the answers are
// checked in its output and against the files of the simulated PC. The first test is one session
// whose steps build on each other: state, scan, list, disable, enable, and then a new Run value
// while the watch runs. The second checks which startup entries may be turned off, and that the
// program itself refuses the others. Both compute entry ids with startupId instead of reading them
// from the output.
TEST(TabEndToEnd, StatusScanStartupListDisableEnableAndTheWatch) {
    TestPc pc;
    const std::string startup =
        "C:\\Users\\Gamer\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Startup\\Tool.lnk";
    pc.file(startup, "L");
    runKeyWithSteam(pc);
    pc.sim();
    LiveProgram program(pc.dir());
    ASSERT_TRUE(program.started());
    program.send("{\"cmd\":\"dpGetState\"}");
    ASSERT_TRUE(program.waitForOutput("\"ev\":\"state\",\"payload\":{\"guard\":true,\"autoRestore\":true"));
    // The Run value added at the end is a test of the watch only if the watch is already running
    // by then.
    ASSERT_TRUE(program.waitForOutput("\"ev\":\"startupWatchStatus\",\"payload\":{\"running\":true}"));

    program.send("{\"cmd\":\"dpScan\"}");
    ASSERT_TRUE(program.waitForOutput("\"ev\":\"scanResult\",\"payload\":{\"ok\":true,\"lastScan\""));
    EXPECT_TRUE(program.waitForOutput("\"label\":\"Startup programs review\""));

    // The id comes from the source's label and the entry's name, so both must be spelled as the
    // program spells them, or the commands below find no entry.
    const std::string id = protection::startupId("Startup folder", "Tool.lnk");
    program.send("{\"cmd\":\"dpStartupList\"}");
    ASSERT_TRUE(program.waitForOutput("\"ev\":\"startupList\",\"payload\":{\"ok\":true,\"entries\":[{\"id\":"));
    EXPECT_TRUE(program.waitForOutput("{\"id\":\"" + id + "\",\"name\":\"Tool.lnk\""));

    program.send("{\"cmd\":\"dpStartupDisable\",\"key\":\"" + id + "\"}");
    ASSERT_TRUE(program.waitForOutput("\"ev\":\"startupDisable\",\"payload\":{\"ok\":true,\"id\":\"" + id +
                                      "\",\"error\":\"\"}"));
    // Turning off a Startup folder entry leaves the shortcut under its name plus ".rgw-off";
    // turning it on brings back the old name.
    EXPECT_TRUE(pc.exists(startup + ".rgw-off"));
    program.send("{\"cmd\":\"dpStartupEnable\",\"key\":\"" + id + "\"}");
    ASSERT_TRUE(program.waitForOutput("\"ev\":\"startupEnable\",\"payload\":{\"ok\":true,\"id\":\"" + id +
                                      "\",\"error\":\"\"}"));
    EXPECT_TRUE(pc.exists(startup));

    // Another program adds a Run value while the watch runs: paused within one
    // check (eight seconds).
    std::ofstream(pc.dir() / "tray.in")
        << "registry set {\"hive\":\"HKCU\",\"key\":\"Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Run\","
           "\"name\":\"svc_new\",\"value\":\"C:\\\\Users\\\\Gamer\\\\AppData\\\\Roaming\\\\n.exe\"}\n";
    // svc_new is not on the PC before this point, so its name can't match an earlier line such as
    // the startup list.
    ASSERT_TRUE(program.waitForOutput("\"name\":\"svc_new\""));
    EXPECT_TRUE(program.waitForOutput("\"paused\":true,\"error\":\"\"}"));
    EXPECT_TRUE(program.waitForOutput("svc_new tried to start with Windows. RGW paused it until you decide."));
}

// Only entries RGW can turn off are offered to be: machine-wide Run values, the
// all-users Startup folder and tasks are listed with canDisable false.
TEST(TabEndToEnd, OnlyEntriesThatCanBeTurnedOffOfferIt) {
    TestPc pc;
    const std::string common = "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\StartUp\\All.lnk";
    pc.file(common, "L");
    pc.file("C:\\Users\\Gamer\\AppData\\Local\\Temp\\t.exe", "MZ");
    pc.machine["scheduledTasks"] = {
        {{"name", "Tasky"}, {"actions", {{{"path", "C:\\Users\\Gamer\\AppData\\Local\\Temp\\t.exe"}}}}}};
    // Registry file text escapes backslashes and so does C++, so four here stand for one in the
    // value: C:\m.exe.
    pc.reg("HKEY_CURRENT_USER",
           "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run]\n\"Mine\"=\"C:\\\\m.exe\"\n");
    pc.reg("HKEY_LOCAL_MACHINE",
           "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run]\n\"Machine\"=\"C:\\\\x.exe\"\n");
    pc.sim();
    LiveProgram program(pc.dir());
    ASSERT_TRUE(program.started());
    program.send("{\"cmd\":\"dpStartupList\"}");
    ASSERT_TRUE(program.waitForOutput("\"ev\":\"startupList\""));
    // One entry from each kind of source; only the current user's Run value can be turned off.
    const struct {
        const char* name;
        bool canDisable;
    } cases[] = {{"Mine", true}, {"Machine", false}, {"All.lnk", false}, {"Tasky", false}};
    // One copy of the output is used for all the cases, so the positions found below belong to the
    // same text.
    const std::string out = program.output();
    for (const auto& c : cases) {
        // The closing quote is part of the search, so a longer name that starts the same way
        // doesn't match.
        const size_t at = out.find(std::string("\"name\":\"") + c.name + "\"");
        ASSERT_NE(at, std::string::npos) << c.name;
        // Takes the first flag after the name, which relies on canDisable following name within an
        // entry; in another order the next entry's flag would be read.
        const size_t flag = out.find("\"canDisable\":", at);
        ASSERT_NE(flag, std::string::npos) << c.name;
        // 13 is the length of "canDisable": with its quotes and colon, so the comparison starts at
        // the value and takes the four letters of true or the five of false.
        EXPECT_EQ(out.compare(flag + 13, c.canDisable ? 4 : 5, c.canDisable ? "true" : "false"), 0) << c.name;
    }
    // The command is sent although the list doesn't offer it: the refusal must come from the
    // program, and the shortcut must stay where it is.
    const std::string id = protection::startupId("All users Startup folder", "All.lnk");
    program.send("{\"cmd\":\"dpStartupDisable\",\"key\":\"" + id + "\"}");
    EXPECT_TRUE(program.waitForOutput("\"ev\":\"startupDisable\",\"payload\":{\"ok\":false,\"id\":\"" + id +
                                      "\",\"error\":\"That startup source can't be disabled by RGW yet.\"}"));
    EXPECT_TRUE(pc.exists(common));
}

}  // namespace
}  // namespace rgw::test
