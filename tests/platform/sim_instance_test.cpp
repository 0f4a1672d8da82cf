// One program at a time on a simulated PC, and the hand-over to it.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/test_pc.hpp"

namespace rgw {
namespace {

TEST(SimInstance, OneClaimAtATimeUntilItsHolderLetsGo) {
    test::TestPc pc;
    auto& instance = pc.sim().instance;
    auto first = instance.claim();
    ASSERT_TRUE(first);
    EXPECT_TRUE(std::filesystem::exists(pc.dir() / "instance.lock"));
    EXPECT_FALSE(instance.claim());
    EXPECT_FALSE(instance.claim());
    first.reset();  // as when the process ends, however it ends: the system lets go of the lock
    EXPECT_TRUE(instance.claim());
}

// The hand-over is the tray's "Show": the running program takes it at its next pump.
TEST(SimInstance, AskingToShowReachesTheRunningTrayAsItsShow) {
    struct Shows : platform::TrayEvents {
        int shows = 0;
        void trayShow() override { ++shows; }
        void trayMenu(int) override {}
        void hotkey() override {}
        void sessionEnding() override {}
    } events;
    test::TestPc pc;
    auto& sim = pc.sim();
    ASSERT_TRUE(sim.tray.install(events, "tip"));
    const auto claim = sim.instance.claim();
    EXPECT_TRUE(sim.instance.askToShow());
    EXPECT_EQ(events.shows, 0);  // nothing runs on the caller's side
    sim.tray.pump();
    EXPECT_EQ(events.shows, 1);
    EXPECT_FALSE(std::filesystem::exists(pc.dir() / "tray.in"));
    const auto handOver = pc.journal("instance");
    ASSERT_EQ(handOver.size(), 1u);
    EXPECT_EQ(handOver[0]["op"], "handOver");
    EXPECT_EQ(handOver[0]["delivered"], true);
    EXPECT_EQ(pc.journal("trayInput").back()["action"], "show");
}

}  // namespace
}  // namespace rgw
