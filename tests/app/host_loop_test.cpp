// The host loop, start-up and Exit, run in this process against a simulated PC.
#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>

#include "app/run.hpp"
#include "app/shell.hpp"
#include "cleaning/clean_actions.hpp"
#include "common/detached_work.hpp"
#include "core/page_host.hpp"
#include "fallback/fallback_window.hpp"
#include "services/command_runner.hpp"
#include "support/test_pc.hpp"
#include "systools/process_tools.hpp"
#include "systools/system_snapshot.hpp"
#include "webhost/state_snapshot.hpp"

namespace rgw {
namespace {

// A page host with no browser: it records what is posted, and the test acts
// once per loop pass.
class TestHost final : public PageHost {
public:
    bool ready = false;
    std::function<void(App&)> eachPass;
    std::vector<std::string> posts;

    bool start(App&) override { return true; }
    void stop() override {}
    void post(const std::string& json) override { posts.push_back(json); }
    bool pageReady() override { return ready; }
    std::optional<std::string> nextMessage() override { return std::nullopt; }
    void poll(App& app) override {
        if (eachPass) eachPass(app);
    }
    void show(App&) override {}
};

size_t processRows(App& app) {
    std::lock_guard lock(app.systools.lock);
    return app.systools.processes.size();
}

const nlohmann::json kSteam = {{"pid", 7}, {"name", "steam.exe"}, {"workingSet", 1 << 20}};

TEST(HostLoop, TimersRunWhetherOrNotAPageIsThere) {
    for (const bool pageThere : {true, false}) {  // false: the window was closed to the tray
        SCOPED_TRACE(pageThere ? "page shown" : "page hidden");
        test::TestPc pc;
        pc.machine["processes"] = {kSteam};
        App& app = pc.app();
        TestHost host;
        host.ready = pageThere;
        int passes = 0;
        host.eachPass = [&](App& a) {
            pc.sim().clock.advance(5);  // every pass is a 1.5 s tick and a 4 s one
            if (++passes == 4) a.quitRequested = true;
        };
        ASSERT_TRUE(runHostWindow(app, host));
        EXPECT_GE(app.sys.facts().ramHistory.size(), 3u);
        EXPECT_EQ(processRows(app), 1u);
        // Snapshots go out only to a page that is there.
        EXPECT_EQ(host.posts.empty(), !pageThere);
    }
}

TEST(HostLoop, FactsStaySoundWhileTasksRefreshThem) {
    // The UI thread's tick and state snapshot against Trim RAM and the
    // hardware snapshot on the task thread; the ThreadSanitizer build checks
    // the sharing, this build that every snapshot is whole.
    test::TestPc pc;
    pc.machine["processes"] = {kSteam, {{"pid", 9}, {"name", "TiWorker.exe"}}};
    pc.machine["displayDevices"] = {{{"description", "Radeon RX 7800 XT"}, {"primary", true}}};
    App& app = pc.app();
    TestHost host;
    host.ready = true;
    app.host = &host;
    HostTimers timers;
    uint32_t now = 0;
    for (int started = 0; started < 12;) {
        if (!app.tasks.busy()) {
            if (started % 2 == 0)
                app.tasks.start([&app] { systools::trimRam(app); });
            else
                app.tasks.start([&app] { systools::hardwareSnapshot(app); });
            ++started;
        }
        now += 1600;
        hostTick(app, timers, now);
    }
    app.tasks.wait();
    app.host = nullptr;
    ASSERT_FALSE(host.posts.empty());
    for (const auto& text : host.posts) {
        const auto state = nlohmann::json::parse(text, nullptr, false);
        ASSERT_FALSE(state.is_discarded()) << text;
        EXPECT_EQ(state["host"], "RIGWARDEN-PC");
        EXPECT_EQ(state["ram"], 42);
    }
    const SystemFacts facts = app.sys.facts();
    EXPECT_GE(facts.ramHistory.size(), 12u);  // a refresh per tick at least
    EXPECT_LE(facts.ramHistory.size(), 40u);
    EXPECT_EQ(facts.gpuName, "Radeon RX 7800 XT");
    EXPECT_EQ(facts.updateLine, "Windows Update is staging files \u2014 DISM/SFC paused.");
}

TEST(StartUp, RebuildsTheCrashDumpListBeforeTheLaunchSnapshot) {
    test::TestPc pc;
    pc.file("C:\\Windows\\Minidump\\121326-01.dmp", std::string(300, 'x'));
    App& app = pc.app();
    startUp(app);
    {
        std::lock_guard lock(app.clean.lock);
        ASSERT_EQ(app.clean.dumps.size(), 1u);
        EXPECT_EQ(app.clean.dumps[0].path, "C:\\Windows\\Minidump\\121326-01.dmp");
        EXPECT_EQ(app.clean.dumps[0].bytes, 300u);
    }
    const auto snaps = app.snaps.list();
    ASSERT_EQ(snaps.size(), 1u);
    EXPECT_EQ(snaps[0].label, "launch");
    EXPECT_EQ(snaps[0].ramPercent, 42u);
}

// The simulated PC's console, telling the test when a command is under way.
class WatchedConsole final : public platform::Console {
public:
    explicit WatchedConsole(platform::Console& inner) : inner_(inner) {}
    int run(const std::string& line, std::string* output, uint32_t limitMs, const std::atomic<bool>* stop) override {
        started = true;
        return inner_.run(line, output, limitMs, stop);
    }
    std::atomic<bool> started{false};

private:
    platform::Console& inner_;
};

TEST(Exit, LeavesARunningToolBehindAndShutsDownInOrder) {
    test::TestPc pc;
    // A restore point that would take ten minutes.
    pc.commands.push_back({{"match", "powershell .*Checkpoint-Computer.*"}, {"exit", 0}, {"delayMs", 600000}});
    auto& sim = pc.sim();
    WatchedConsole console(sim.console);
    platform::Platform machine{sim.files, sim.registry, sim.processes, console,     sim.shell, sim.tray, sim.system,
                               sim.clock, {},           sim.network,   sim.programs};
    App app(machine);
    TestHost host;
    host.ready = true;
    bool taskStarted = false, exitChosen = false;
    host.eachPass = [&](App& a) {
        if (!taskStarted) {
            taskStarted = a.tasks.start([&a] { RestorePoint::create(a, "manual"); });
        } else if (console.started && !exitChosen) {
            sim.tray.inject("menu 2");  // the tray's Exit
            exitChosen = true;
        }
    };
    FallbackWindow fallback;  // not created: the page host runs
    EXPECT_EQ(runProgram(app, &host, fallback), 0);

    // The task ended with the tool left running (still active), not after it.
    EXPECT_FALSE(app.tasks.busy());
    const auto commands = pc.journal("command");
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0]["exit"], 259);
    EXPECT_EQ(app.log.newest().substr(11), "Restore point skipped/failed.");
    // Saved, then the tray went last.
    EXPECT_TRUE(pc.exists("C:\\Users\\Gamer\\AppData\\Local\\Rigwarden\\settings.json"));
    EXPECT_TRUE(pc.exists("C:\\Users\\Gamer\\AppData\\Local\\Rigwarden\\rgw.store"));
    const auto all = pc.journal();
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.back()["kind"], "tray");
    EXPECT_EQ(all.back()["op"], "remove");

    // Nothing new starts once the program ends.
    EXPECT_EQ(CommandRunner::run(app, "ipconfig /flushdns", nullptr), -1);
    EXPECT_EQ(pc.journal("command").size(), 1u);
}

// Windows ends the process soon after the tray's end-of-session call
// returns, whatever the loop was about to do: the ordered save is done by then.
TEST(Exit, TheEndOfTheSessionSavesBeforeTheProcessIsEnded) {
    test::TestPc pc;
    App& app = pc.app();
    TrayHandler tray(app);
    ASSERT_TRUE(app.pc.tray.install(tray, kTrayTip));
    TestHost host;
    int passes = 0;
    host.eachPass = [&](App& a) {
        if (++passes == 1) {
            a.settings.toasts = false;  // changed since start, never saved
            a.store.lastScheduledRun = 1700000000;
            pc.sim().tray.inject("endSession");
        }
        if (passes == 50) a.quitRequested = true;  // the test ends either way
    };
    ASSERT_TRUE(runHostWindow(app, host));
    // Not through the shutdown after the loop: runHostWindow has none.
    EXPECT_EQ(passes, 2);
    const std::string data = "C:\\Users\\Gamer\\AppData\\Local\\Rigwarden\\";
    ASSERT_TRUE(pc.exists(data + "settings.json"));
    EXPECT_EQ(nlohmann::json::parse(pc.read(data + "settings.json")).value("toasts", true), false);
    EXPECT_NE(pc.read(data + "rgw.store").find("1700000000"), std::string::npos);
}

// A network whose hosts take every request and answer only when the test lets them.
class HeldNetwork final : public platform::Network {
public:
    std::optional<std::vector<platform::AdapterInfo>> adapters() override { return std::nullopt; }
    platform::HttpsResponse https(const platform::HttpsRequest&) override {
        std::unique_lock lock(m_);
        ++held_;
        changed_.notify_all();
        changed_.wait(lock, [&] { return released_; });
        --held_;
        return {};
    }
    int held() {
        std::lock_guard lock(m_);
        return held_;
    }
    void release() {
        std::lock_guard lock(m_);
        released_ = true;
        changed_.notify_all();
    }

private:
    std::mutex m_;
    std::condition_variable changed_;
    int held_ = 0;
    bool released_ = false;
};

TEST(Exit, EndsWhileTheCardAndFeedHostsHoldTheirRequests) {
    test::TestPc pc;
    auto& sim = pc.sim();
    HeldNetwork net;
    platform::Platform machine{sim.files, sim.registry, sim.processes, sim.console, sim.shell, sim.tray, sim.system,
                               sim.clock, {},           net,           sim.programs};
    auto app = std::make_unique<App>(machine);
    TestHost host;
    host.ready = true;
    host.eachPass = [&](App&) {
        sim.clock.advance(2);  // every pass a 1.5 s tick: the card fetch and the feed check start
        if (net.held() == 2) sim.tray.inject("menu 2");  // both wait for their hosts: the tray's Exit
    };
    FallbackWindow fallback;
    EXPECT_EQ(runProgram(*app, &host, fallback), 0);
    // The run ended with both requests still out, and the App goes before they return.
    EXPECT_EQ(net.held(), 2);
    const auto all = pc.journal();
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.back()["op"], "remove");
    app.reset();
    net.release();
    detached::waitAll();
}

}  // namespace
}  // namespace rgw
