// The tab's protocol through the real program's stdio bridge.
#include <gtest/gtest.h>

#include <fstream>

#include "protect_support.hpp"
#include "protection/startup.hpp"
#include "support/live_program.hpp"

namespace rgw::test {
namespace {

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
    ASSERT_TRUE(program.waitForOutput("\"ev\":\"startupWatchStatus\",\"payload\":{\"running\":true}"));

    program.send("{\"cmd\":\"dpScan\"}");
    ASSERT_TRUE(program.waitForOutput("\"ev\":\"scanResult\",\"payload\":{\"ok\":true,\"lastScan\""));
    EXPECT_TRUE(program.waitForOutput("\"label\":\"Startup programs review\""));

    const std::string id = protection::startupId("Startup folder", "Tool.lnk");
    program.send("{\"cmd\":\"dpStartupList\"}");
    ASSERT_TRUE(program.waitForOutput("\"ev\":\"startupList\",\"payload\":{\"ok\":true,\"entries\":[{\"id\":"));
    EXPECT_TRUE(program.waitForOutput("{\"id\":\"" + id + "\",\"name\":\"Tool.lnk\""));

    program.send("{\"cmd\":\"dpStartupDisable\",\"key\":\"" + id + "\"}");
    ASSERT_TRUE(program.waitForOutput("\"ev\":\"startupDisable\",\"payload\":{\"ok\":true,\"id\":\"" + id +
                                      "\",\"error\":\"\"}"));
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
    ASSERT_TRUE(program.waitForOutput("\"name\":\"svc_new\""));
    EXPECT_TRUE(program.waitForOutput("\"paused\":true,\"error\":\"\"}"));
    EXPECT_TRUE(program.waitForOutput("svc_new tried to start with Windows. RGW paused it until you decide."));
}

}  // namespace
}  // namespace rgw::test
