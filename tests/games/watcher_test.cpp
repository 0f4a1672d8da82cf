/*
 * Feeds process starts and ends as text lines to a simulated PC, runs a GameWatcher call and then
 * checks the App state or the messages raised. Tuning tests go through the task queue, so they
 * wait for it before counting; the other watcher tests call and check directly. The RTSS tests
 * need no PC: they build a shared-memory view byte by byte and hand it to the frame rate reader.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <future>

#include "games/game_watcher.hpp"
#include "games/rtss.hpp"
#include "games/tunes.hpp"
#include "games_support.hpp"

namespace rgw::test {
namespace {

class Watcher : public ::testing::Test {
protected:
    // The catch-all pattern also matches the powercfg query, so the two answers overlap; the
    // specific one is registered first.
    void SetUp() override {
        pc.command(R"(.*powercfg /getactivescheme)", 0, kBalancedAnswer);
        pc.command(R"(.*)", 0);
    }
    // Counts over the whole test, not since the last call, so a second tune shows as 2. A position
    // of 0 from rfind means the text starts with the prefix.
    int tunesApplied() {
        int n = 0;
        for (const auto& r : raised(pc)) n += r.text.rfind("Tune applied for ", 0) == 0;
        return n;
    }
    // Waits for the queue to empty, so a tune the pass started has raised its message before a
    // test counts.
    void pass(App& app) {
        GameWatcher::launchPass(app);
        app.tasks.wait();
    }
    TestPc pc;
};

TEST_F(Watcher, AnAutoTunedGameIsTunedOncePerRunAndAgainAfterARestart) {
    App& app = pc.app();
    {
        // The block ends before the first pass, so the lock is not held while the watcher works.
        std::lock_guard lock(app.games.tuneLock);
        app.games.autoTune.insert("cs2");
    }
    auto& procs = pc.sim().processes;
    procs.liveInput(R"(process start {"pid":700,"name":"cs2.exe","path":"C:\\Games\\cs2\\cs2.exe"})");
    pass(app);
    // Process 700 is still running, so this pass must add no second tune.
    pass(app);
    EXPECT_EQ(tunesApplied(), 1);
    procs.liveInput("process end 700");
    // Gives the watcher a look at the process list without the game before it starts again under
    // pid 701.
    pass(app);
    procs.liveInput(R"(process start {"pid":701,"name":"cs2.exe","path":"C:\\Games\\cs2\\cs2.exe"})");
    pass(app);
    EXPECT_EQ(tunesApplied(), 2);
}

TEST_F(Watcher, AStartSeenWhileATaskRunsIsTunedOnALaterPass) {
    App& app = pc.app();
    {
        std::lock_guard lock(app.games.tuneLock);
        app.games.autoTune.insert("cs2");
    }
    pc.sim().processes.liveInput(R"(process start {"pid":700,"name":"cs2.exe"})");
    std::promise<void> release;
    // Keeps the queue busy until release is set. A shared_future can be copied, which keeps the
    // lambda copyable too.
    app.tasks.start([f = release.get_future().share()] { f.wait(); });
    // Called directly because pass() would wait for the blocked task and never return.
    GameWatcher::launchPass(app);
    release.set_value();
    app.tasks.wait();
    EXPECT_EQ(tunesApplied(), 0);
    // The skipped pass must not have marked pid 700 as handled: the same process is tuned now.
    pass(app);
    EXPECT_EQ(tunesApplied(), 1);
}

TEST_F(Watcher, ALibraryGameRunsOnlyFromItsOwnFolder) {
    App& app = pc.app();
    GameLibrary::add(app, {"usr_foo", "Foo", "", "", R"(C:\Games\Foo)", ""});
    // This path starts with the text C:\Games\Foo, so a plain prefix comparison would wrongly
    // match; the folder name has to end there.
    const std::vector<platform::ProcessInfo> other = {{1, "foo.exe", R"(C:\Games\Foobar\foo.exe)"}};
    // Differs in case and lies in a subfolder, and both must still match.
    const std::vector<platform::ProcessInfo> own = {{1, "foo.exe", R"(C:\GAMES\foo\bin\foo.exe)"}};
    EXPECT_FALSE(GameWatcher::isRunning(app, "usr_foo", other));
    EXPECT_TRUE(GameWatcher::isRunning(app, "usr_foo", own));
    // A game with no known executable and no library folder never counts as running.
    EXPECT_FALSE(GameWatcher::isRunning(app, "usr_none", own));
}

TEST_F(Watcher, JavaCountsAsMinecraftOnlyFromALauncher) {
    App& app = pc.app();
    // Both lists hold the same executable name, so the path alone decides.
    const std::vector<platform::ProcessInfo> tool = {{1, "javaw.exe", R"(C:\Program Files\Java\bin\javaw.exe)"}};
    const std::vector<platform::ProcessInfo> mc = {
        {1, "javaw.exe", R"(C:\Users\Gamer\curseforge\minecraft\javaw.exe)"}};
    EXPECT_FALSE(GameWatcher::isRunning(app, "mc", tool));
    EXPECT_TRUE(GameWatcher::isRunning(app, "mc", mc));
}

TEST_F(Watcher, TheGameLockFollowsTheRunningGame) {
    App& app = pc.app();
    app.settings.gameLock = true;
    EXPECT_FALSE(app.gameLocked());
    pc.sim().processes.liveInput(R"(process start {"pid":900,"name":"VALORANT.exe"})");
    GameWatcher::refresh(app);
    EXPECT_TRUE(app.gameLocked());
    pc.sim().processes.liveInput("process end 900");
    GameWatcher::refresh(app);
    EXPECT_FALSE(app.gameLocked());
}

TEST_F(Watcher, InMatchFiguresComeFromTheProcessAndRtss) {
    pc.machine["cores"] = 4;
    App& app = pc.app();
    pc.sim().processes.liveInput(
        R"(process start {"pid":900,"name":"cs2.exe","workingSet":2147483648,"cpuLoad":25,"fps":143.6})");
    GameWatcher::updateMatchStats(app);
    // Moves the clock on between two updates, so the CPU figure has an interval to be measured
    // over.
    pc.sim().clock.advance(2);
    GameWatcher::updateMatchStats(app);
    std::lock_guard lock(app.edge.lock);
    EXPECT_EQ(app.edge.matchName, "cs2.exe");
    // 2147483648 bytes are 2 x 1024^3. The 143.6 fps below rounds to 144, where cutting off the
    // fraction would give 143.
    EXPECT_EQ(app.edge.matchRam, "2.0 GB");
    EXPECT_EQ(app.edge.matchFps, 144);
    EXPECT_EQ(app.edge.matchCpu, 25);
}

// An RTSS view with one entry for pid at the given frames over t0..t1 and frame time.
std::vector<uint8_t> rtssView(uint32_t entrySize, uint32_t count, uint32_t pid, uint32_t t0, uint32_t t1,
                              uint32_t frames, uint32_t frameTime, size_t cut = 0) {
    std::vector<uint8_t> v(64 + entrySize * count, 0);
    auto put = [&](size_t at, uint32_t x) {
        // Drops a field that would end past the view. With 276-byte entries the view has 340
        // bytes, so frames at 64 + 276 = 340 is left out.
        if (at + 4 <= v.size()) std::memcpy(v.data() + at, &x, 4);
    };
    put(0, 0x53535452u), put(8, entrySize), put(12, 64), put(16, count);
    // The last field ends at 280 + 4 = 284, the smallest entry size that holds them all.
    put(64, pid), put(64 + 268, t0), put(64 + 272, t1), put(64 + 276, frames), put(64 + 280, frameTime);
    // Cut after the header is written, so the header still promises the full entry.
    v.resize(v.size() - cut);
    return v;
}

TEST(RtssReader, StaysInsideTheViewAndGivesZeroForAnythingOdd) {
    // The first row is 120 frames in 2000 - 1000 = 1000 ms, so 120 fps; asking for pid 0 accepts
    // the entry of pid 7. A frame time of 10000 microseconds gives 1000000 / 10000 = 100 fps.
    const struct {
        std::vector<uint8_t> view;
        uint32_t pid;
        double want;
    } cases[] = {
        {rtssView(284, 1, 7, 1000, 2000, 120, 0), 7, 120.0},
        {rtssView(284, 1, 7, 1000, 2000, 120, 0), 0, 120.0},
        {rtssView(284, 1, 7, 1000, 2000, 120, 0), 8, 0.0},
        {rtssView(284, 1, 7, 1000, 1000, 120, 0), 7, 0.0},     // zero interval, no frame time
        {rtssView(284, 1, 7, 0, 0, 0, 10000), 7, 100.0},       // from the last frame time
        {rtssView(284, 1, 7, 1000, 2000, 120, 0, 1), 7, 0.0},  // cut one byte short
        {rtssView(276, 1, 7, 1000, 2000, 120, 0), 7, 0.0},     // entry too small for the fields
        {rtssView(284, 300, 7, 1000, 2000, 120, 0), 7, 0.0},   // too many entries
        {{1, 2, 3}, 0, 0.0},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_DOUBLE_EQ(games::rtssFrameRate(cases[i].view, cases[i].pid), cases[i].want) << i;
    // A huge count whose entries lie past the view's end.
    auto v = rtssView(284, 1, 0, 0, 0, 0, 0);
    // The view is 348 bytes long, so the second entry would already start at its end, 64 + 284 =
    // 348.
    const uint32_t count = 255;
    std::memcpy(v.data() + 16, &count, 4);
    EXPECT_EQ(games::rtssFrameRate(v, 0), 0.0);
}

}  // namespace
}  // namespace rgw::test
