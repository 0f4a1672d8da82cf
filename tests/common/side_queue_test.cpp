#include "core/side_queue.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>

#include "support/test_pc.hpp"

namespace rgw {
namespace {

void holdWhile(const std::atomic<bool>& held) {
    while (held) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TEST(SideQueue, CommandsRunInOrderEachWithItsOwnNotices) {
    test::TestPc pc;
    App& app = pc.app();
    SideQueue side(app.notices);
    std::atomic<bool> held{true};
    ASSERT_TRUE(side.post("pingCf", "Cloudflare ping", [&] {
        holdWhile(held);
        app.notices.done("Cloudflare ping 23 ms");
    }));
    // Queued behind the running one, not refused.
    ASSERT_TRUE(side.post("pingGo", "Google ping", [&] { app.notices.issue("Google ping failed"); }));
    ASSERT_TRUE(side.post("boom", "Throws", [] { throw std::runtime_error("stray"); }));
    EXPECT_TRUE(side.takeFinished().empty());
    held = false;
    side.wait();
    const auto done = side.takeFinished();
    ASSERT_EQ(done.size(), 3u);
    EXPECT_EQ(done[0].cmd, "pingCf");
    ASSERT_EQ(done[0].notices.size(), 1u);
    EXPECT_EQ(done[0].notices[0].text.substr(11), "Cloudflare ping 23 ms");
    EXPECT_EQ(done[1].cmd, "pingGo");
    ASSERT_EQ(done[1].notices.size(), 1u);
    EXPECT_EQ(done[1].notices[0].kind, "issue");
    // A command that throws ends with what it said (nothing) and the queue goes on.
    EXPECT_EQ(done[2].cmd, "boom");
    EXPECT_TRUE(done[2].notices.empty());
    EXPECT_TRUE(side.takeFinished().empty());  // each outcome once
}

// Lets the held command go when the last copy of the command holding it is dropped.
struct ReleaseOnDrop {
    explicit ReleaseOnDrop(std::atomic<bool>& h) : held(h) {}
    ~ReleaseOnDrop() { held = false; }
    std::atomic<bool>& held;
};

TEST(SideQueue, AFullQueueRefusesAndStopDropsWhatHasNotStarted) {
    test::TestPc pc;
    App& app = pc.app();
    SideQueue side(app.notices);
    std::atomic<bool> held{true};
    std::atomic<int> ran{0};
    std::atomic<bool> running{false};
    ASSERT_TRUE(side.post("first", "First", [&] {
        running = true;
        holdWhile(held);
    }));
    while (!running) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The running one goes on until a waiting command is dropped: only stop drops them.
    auto release = std::make_shared<ReleaseOnDrop>(held);
    ASSERT_TRUE(side.post("more", "More", [&ran, release] { ++ran; }));
    release.reset();
    for (size_t i = 1; i < SideQueue::kWaitingMax; ++i) ASSERT_TRUE(side.post("more", "More", [&] { ++ran; })) << i;
    {
        NoticeCollector collect;
        EXPECT_FALSE(side.post("extra", "Extra", [&] { ++ran; }));
        const auto raised = collect.take();
        ASSERT_EQ(raised.size(), 1u);
        EXPECT_EQ(raised[0].kind, "notice");
        EXPECT_EQ(raised[0].text.substr(11), "Already working.");
    }
    side.stop();  // waits for the running one only
    EXPECT_EQ(ran, 0);
    EXPECT_FALSE(side.post("late", "Late", [&] { ++ran; }));
    side.wait();
    EXPECT_EQ(ran, 0);
}

}  // namespace
}  // namespace rgw
