// The guard in the real program: started at program start from the saved
// setting, it catches a rewritten loader while the page is connected.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

#include "protect_support.hpp"
#include "protection/discovery.hpp"
#include "protection/protect_quarantine.hpp"
#include "support/live_program.hpp"

namespace rgw::test {
namespace {

TEST(GuardEndToEnd, PutsTheStockLoaderBackAndKeepsTheEvidence) {
    TestPc pc;
    install(pc, coreDir(), kStock);
    pc.sim();  // writes machine.json
    LiveProgram program(pc.dir());
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(program.waitForOutput("{\"running\":true,\"watching\":1}"));
    const auto wrote = std::chrono::steady_clock::now();
    pc.file(loader(), kEvil);
    ASSERT_TRUE(program.waitForOutput("\"ev\":\"guardAlert\""));
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - wrote).count();
    std::printf("loader rewritten -> alert on the page: %lld ms\n", static_cast<long long>(ms));
    EXPECT_TRUE(program.waitForOutput("\"restored\":true"));
    EXPECT_EQ(pc.read(loader()), kStock);
    std::vector<protection::QuarantineItem> items;
    ASSERT_TRUE(
        protection::parseQuarantineLog(pc.read(kLocal + "\\Rigwarden\\quarantine\\discord-protect.json"), items));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].original, loader());
    EXPECT_EQ(pc.read(items[0].stored), kEvil);
}

TEST(GuardEndToEnd, StaysOffWhenTheUserTurnedItOff) {
    TestPc pc;
    install(pc, coreDir(), kStock);
    pc.file(kLocal + "\\Rigwarden\\discord-protect\\settings.json", "{\"guard\":false}");
    pc.sim();
    LiveProgram program(pc.dir());
    program.send("{\"cmd\":\"saveSettings\"}");
    ASSERT_TRUE(program.waitForOutput("\"ok\""));
    pc.file(loader(), kEvil);
    program.send("{\"cmd\":\"saveSettings\"}");
    EXPECT_FALSE(program.waitForOutput("guardStatus", 3));
}

}  // namespace
}  // namespace rgw::test
