// A Discord core folder that is a junction to another program's folder, as
// any program of the user can make one: no repair writes or moves there.
#include <gtest/gtest.h>

#include "protect_support.hpp"
#include "protection/protect_quarantine.hpp"
#include "protection/repair.hpp"
#include "support/live_program.hpp"

namespace rgw::test {
namespace {

const std::string kResources = "C:\\Program Files\\SomeApp\\resources";

void plant(TestPc& pc, bool elevated) {
    pc.machine["elevated"] = elevated;
    install(pc, kResources, kEvil);  // its index.js reads like a tampered loader
    pc.file(kResources + "\\app.js", "the program's own script");
    pc.junction(coreDir(), kResources);
}

void expectUntouched(const TestPc& pc) {
    EXPECT_EQ(pc.read(kResources + "\\index.js"), kEvil);
    EXPECT_EQ(pc.read(kResources + "\\app.js"), "the program's own script");
    EXPECT_FALSE(pc.exists(kLocal + "\\Rigwarden\\quarantine\\discord-protect.json"));
}

TEST(PlantedJunction, ARepairThroughTheBridgeLeavesTheProgramFolderAlone) {
    TestPc pc;
    plant(pc, true);
    pc.sim();  // writes machine.json
    LiveProgram program(pc.dir());
    ASSERT_TRUE(program.started());
    std::string key = loader();
    for (size_t at = 0; (at = key.find('\\', at)) != std::string::npos; at += 2) key.insert(at, "\\");
    program.send("{\"cmd\":\"dpRepair\",\"key\":\"" + key + "\"}");
    ASSERT_TRUE(program.waitForOutput("\"ev\":\"repair\",\"payload\":{\"ok\":false"));
    EXPECT_TRUE(
        program.waitForOutput("This Discord folder is a link to another folder, so RGW won't write through it."));
    expectUntouched(pc);
}

TEST(PlantedJunction, ARepairFindsNoInstallInACoreFolderThatIsAJunction) {
    for (const bool elevated : {true, false}) {
        SCOPED_TRACE(elevated ? "elevated" : "standard user");
        TestPc pc;
        plant(pc, elevated);
        const auto r = protection::repairInstall(pc.app().protection, loader(), false);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, protection::kLinkedInstallText);
        EXPECT_TRUE(protection::quarantineList(pc.app().protection).empty());
        expectUntouched(pc);
    }
}

}  // namespace
}  // namespace rgw::test
