// Rich presence against a fake Discord client serving the simulated PC's pipe.
#include <gtest/gtest.h>

#include "discord/discord_text.hpp"
#include "discord/rich_presence.hpp"
#include "fake_discord.hpp"
#include "support/test_pc.hpp"

namespace rgw {
namespace {

struct Presence : ::testing::Test {
    test::TestPc pc;
    App& app() {
        App& a = pc.app();
        a.settings.rpc = true;
        return a;
    }
    void later(int seconds = 15) { pc.sim().clock.advance(seconds); }
    bool pipeEvent(const std::string& event) {
        for (const auto& e : pc.journal("pipe"))
            if (e["event"] == event) return true;
        return false;
    }
    // The App with presence connected to discord: handshake and first activity sent.
    App& connectedTo(test::FakeDiscord& discord) {
        App& a = app();
        richPresenceTick(a);
        EXPECT_TRUE(discord.waitFrames(2));
        return a;
    }
};

TEST_F(Presence, TakesTheFirstPipeThatExistsAndSendsTheActivity) {
    pc.machine["pid"] = 777;
    test::FakeDiscord discord(pc.dir(), "discord-ipc-1");  // number 0 does not exist
    App& a = app();
    richPresenceTick(a);
    ASSERT_TRUE(discord.waitFrames(2));
    const auto frames = discord.frames();
    EXPECT_EQ(frames[0].op, 0u);
    EXPECT_EQ(frames[0].payload, std::string("{\"v\":1,\"client_id\":\"") + discord::kDefaultClientId + "\"}");
    EXPECT_EQ(frames[1].op, 1u);
    const auto j = nlohmann::json::parse(frames[1].payload);
    EXPECT_EQ(j["cmd"], "SET_ACTIVITY");
    EXPECT_EQ(j["args"]["pid"], 777);
    EXPECT_EQ(j["args"]["activity"]["details"], "Cleaning and optimizing this PC");
    EXPECT_EQ(j["args"]["activity"]["timestamps"]["start"], a.discord.presence.startTime);
    EXPECT_EQ(j["args"]["activity"]["assets"]["large_image"], "rgw");
    EXPECT_TRUE(j["nonce"].is_string());
    // The journal holds the frames as the pipe carried them.
    const auto journal = pc.journal("pipe");
    ASSERT_GE(journal.size(), 3u);
    EXPECT_EQ(journal[0]["event"], "open");
    EXPECT_EQ(journal[0]["name"], "discord-ipc-1");
    EXPECT_EQ(journal[1]["op"], 0);
    EXPECT_EQ(journal[2]["payload"], frames[1].payload);
}

TEST_F(Presence, OneUpdateEveryFifteenSecondsWithANewNonce) {
    test::FakeDiscord discord(pc.dir(), "discord-ipc-0");
    App& a = app();
    for (int i = 0; i < 5; ++i) richPresenceTick(a);
    ASSERT_TRUE(discord.waitFrames(2));
    later();
    richPresenceTick(a);
    richPresenceTick(a);
    ASSERT_TRUE(discord.waitFrames(3));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto frames = discord.frames();
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_NE(nlohmann::json::parse(frames[1].payload)["nonce"], nlohmann::json::parse(frames[2].payload)["nonce"]);
    EXPECT_EQ(discord.connections(), 1);
}

TEST_F(Presence, DiscordAbsentIsTriedEveryFifteenSecondsOnly) {
    App& a = app();
    for (int i = 0; i < 3; ++i) richPresenceTick(a);
    EXPECT_TRUE(pc.journal("pipe").empty());
    test::FakeDiscord discord(pc.dir(), "discord-ipc-0");
    richPresenceTick(a);
    EXPECT_EQ(discord.connections(), 0);
    later();
    richPresenceTick(a);
    EXPECT_TRUE(discord.waitFrames(2));
}

TEST_F(Presence, SwitchingOffClosesAtOnceAndOnAgainConnectsAtOnceKeepingTheStartTime) {
    test::FakeDiscord discord(pc.dir(), "discord-ipc-0");
    App& a = app();
    richPresenceTick(a);
    ASSERT_TRUE(discord.waitFrames(2));
    const int64_t start = a.discord.presence.startTime;
    a.settings.rpc = false;
    richPresenceTick(a);  // no throttle for switching off
    EXPECT_EQ(a.discord.presence.pipe, nullptr);
    EXPECT_FALSE(a.discord.presence.connected);
    EXPECT_EQ(pc.journal("pipe").back()["event"], "close");
    a.settings.rpc = true;
    richPresenceTick(a);  // the user switched it on: no 15 s wait
    ASSERT_TRUE(discord.waitFrames(4));
    EXPECT_EQ(discord.connections(), 2);
    EXPECT_EQ(a.discord.presence.startTime, start);
}

TEST_F(Presence, ComesBackWhenDiscordRestarts) {
    auto discord = std::make_unique<test::FakeDiscord>(pc.dir(), "discord-ipc-0");
    App& a = app();
    richPresenceTick(a);
    ASSERT_TRUE(discord->waitFrames(2));
    discord.reset();  // Discord quits
    test::FakeDiscord again(pc.dir(), "discord-ipc-0");
    later();
    richPresenceTick(a);
    ASSERT_TRUE(again.waitFrames(2));
    EXPECT_EQ(again.frames()[0].op, 0u);
    EXPECT_TRUE(a.discord.presence.connected);
}

TEST_F(Presence, NeverWaitsForAPartFrameAndDropsAnOversizeOne) {
    test::FakeDiscord discord(pc.dir(), "discord-ipc-0");
    App& a = connectedTo(discord);
    // A header announcing 100 bytes with 10 of them sent: left in the pipe.
    discord.send(discord::frameHeader(1, 100) + std::string(10, 'x'));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    later();
    richPresenceTick(a);
    ASSERT_TRUE(discord.waitFrames(3));
    EXPECT_TRUE(a.discord.presence.connected);
    // The rest arrives, then a frame over 64 KiB: the pipe is closed.
    discord.send(std::string(90, 'y') + discord::frameHeader(1, 65537));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    later();
    richPresenceTick(a);
    EXPECT_TRUE(pipeEvent("close"));
}

TEST_F(Presence, AnEndThatStopsReadingIsDroppedWhenItsBufferFills) {
    test::FakeDiscord discord(pc.dir(), "discord-ipc-0");
    App& a = connectedTo(discord);
    discord.stopReading();
    // Each pass's activity goes into the pipe until it holds no more; then
    // the write gives up and the pipe is dropped instead of the pass waiting.
    bool dropped = false;
    for (int i = 0; i < 100000 && !dropped; ++i) {
        later();
        richPresenceTick(a);
        dropped = !a.discord.presence.pipe;
    }
    EXPECT_TRUE(dropped);
    EXPECT_TRUE(pipeEvent("writeTimeout"));
}

TEST_F(Presence, AFloodOfEmptyFramesIsReadABoundedShareAPass) {
    test::FakeDiscord discord(pc.dir(), "discord-ipc-0");
    App& a = connectedTo(discord);
    discord.startFlood();
    // The flood is well under way: far more frames are waiting than one pass may read.
    while (a.discord.presence.pipe->available().value_or(0) < 64 * 1024) std::this_thread::yield();
    // The pass returns while the flood goes on, and the activity still goes out.
    later();
    richPresenceTick(a);
    EXPECT_TRUE(a.discord.presence.connected);
    EXPECT_TRUE(discord.waitFrames(3));
    discord.stopFlood();
}

}  // namespace
}  // namespace rgw
