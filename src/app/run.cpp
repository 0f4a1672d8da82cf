#include "app/run.hpp"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "app/shell.hpp"
#include "cleaning/clean_actions.hpp"
#include "common/detached_work.hpp"
#include "core/app.hpp"
#include "core/page_host.hpp"
#include "core/run_log.hpp"
#include "discord/account_link.hpp"
#include "discord/rich_presence.hpp"
#include "discord/server_card.hpp"
#include "fallback/fallback_window.hpp"
#include "games/edge_radar.hpp"
#include "games/edge_tools.hpp"
#include "games/game_watcher.hpp"
#include "persistence/store_file.hpp"
#include "systools/network_tools.hpp"
#include "systools/process_tools.hpp"
#include "systools/run_account.hpp"
#include "systools/system_snapshot.hpp"
#include "update/updater.hpp"
#include "webhost/dispatcher.hpp"
#include "webhost/state_snapshot.hpp"

namespace rgw {

namespace {

// Each timed step is guarded on its own: one failing step never stops the loop.
template <class F>
void guarded(F&& step) {
    try {
        step();
    } catch (...) {
    }
}

// Written by the UI thread only; atomics so a reader elsewhere sees whole values.
std::atomic<uint32_t> longestGapMs{0};
std::atomic<uint64_t> loopPasses{0};

// Times the loop's passes: a pass starts, and the gap since the last start is kept when longest.
class PassClock {
public:
    void pass() {
        note();
        loopPasses.fetch_add(1, std::memory_order_relaxed);
    }
    void end() { note(); }  // the last pass, until the loop ended

private:
    void note() {
        const auto now = std::chrono::steady_clock::now();
        if (started_) {
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - last_).count();
            if (static_cast<uint64_t>(ms) > longestGapMs.load(std::memory_order_relaxed))
                longestGapMs.store(static_cast<uint32_t>(ms), std::memory_order_relaxed);
        }
        last_ = now;
        started_ = true;
    }
    std::chrono::steady_clock::time_point last_;
    bool started_ = false;
};

}  // namespace

HostLoopGaps hostLoopGaps() {
    return {longestGapMs.load(std::memory_order_relaxed), loopPasses.load(std::memory_order_relaxed)};
}

void startUp(App& app) {
    loadPersistedState(app);
    systools::refreshSnapshot(app);
    systools::readGpuName(app);
    systools::refreshAdapters(app);
    systools::composeUptimeLine(app);
    CrashDumps::refresh(app);
    refreshVaultList(app);  // the Edge page's vault rows and their buttons
    systools::recordSessionSnapshot(app, "launch");
    // The guard runs when the user left it on, whether or not the tab is opened.
    app.protection.startFromSettings();
}

namespace {

void shutDown(App& app, FallbackWindow& fallback) {
    stopAndSave(app);
    app.pc.tray.remove();
    fallback.destroy();
    diagnostic("shut down");
}

void runFallbackLoop(App& app, FallbackWindow& fallback) {
    double lastFacts = 0, lastScheduleCheck = 0;
    fallback.sizeForFallback();
    app.fallbackVisible = true;
    bool shown = true;
    while (!app.quitRequested) {
        fallback.pollEvents();
        if (!app.pc.tray.pump()) break;
        if (shown != app.fallbackVisible) {
            shown = app.fallbackVisible;
            fallback.setVisible(shown);
        }
        const double now = fallback.now();
        if (app.settings.liveStats && now - lastFacts > 1.5) {
            guarded([&] { systools::refreshSnapshot(app); });
            guarded([&] { GameWatcher::updateMatchStats(app); });
            lastFacts = now;
        }
        if (now - lastScheduleCheck > 30) {
            guarded([&] { scheduledCleanCheck(app); });
            guarded([&] { edge::healthSample(app); });
            lastScheduleCheck = now;
        }
        guarded([&] { richPresenceTick(app); });
        guarded([&] { collectServerCard(app); });
        guarded([&] { updateFeedTick(app, app.pc.clock.tickMs()); });
        if (!fallback.frame(app)) break;
    }
}

// Every pass, not only every 1.5 s: a guard alert reaches the page within
// moments. Events wait for a page to receive them.
void drainProtectionEvents(App& app) {
    if (app.host && app.host->pageReady())
        app.protection.events.drain([&](const std::string& msg) { postJson(app, msg); });
}

}  // namespace

void hostTick(App& app, HostTimers& t, uint32_t now) {
    if (now - t.lastTick <= 1500) return;
    guarded([&] { collectServerCard(app); });
    guarded([&] { systools::refreshSnapshot(app); });
    if (now - t.lastSlowTick > 4000) {
        guarded([&] { systools::refreshProcesses(app); });
        guarded([&] { systools::refreshAdapters(app); });
        guarded([&] { GameWatcher::launchPass(app); });
        if (app.settings.liveStats) guarded([&] { GameWatcher::updateMatchStats(app); });
        t.lastSlowTick = now;
    }
    // The health history is sampled by whichever loop runs; it keeps one sample per 15 minutes.
    if (now - t.lastHealthTick > 30000) {
        guarded([&] { edge::healthSample(app); });
        t.lastHealthTick = now;
    }
    if (t.lastCardTick == 0 || now - t.lastCardTick > 25000) {
        guarded([&] { refreshServerCard(app); });
        t.lastCardTick = now;
    }
    guarded([&] { updateFeedTick(app, now); });
    // An offer the feed brought after the page loaded reaches it now.
    if (app.host && app.host->pageReady()) guarded([&] { postUpdateOffer(app); });
    guarded([&] { pushState(app); });
    t.lastTick = now;
}

bool runHostWindow(App& app, PageHost& host) {
    app.host = &host;
    if (!host.start(app)) {
        diagnostic("page host: could not start; the desktop window takes over");
        app.host = nullptr;
        return false;
    }
    HostTimers timers;
    PassClock passes;
    while (!app.hostStop && !app.quitRequested) {
        passes.pass();
        if (!app.pc.tray.pump()) {
            app.hostStop = true;
            break;
        }
        while (auto msg = host.nextMessage()) {
            guarded([&] { onWebMessage(app, *msg); });
            if (app.hostStop || app.quitRequested) break;
        }
        guarded([&] { postTaskOutcomes(app); });
        guarded([&] {
            if (postLinkOutcome(app)) pushState(app);
        });
        // Before the host's own work: at the end of input its last state line stays last.
        guarded([&] { drainProtectionEvents(app); });
        host.poll(app);
        guarded([&] { richPresenceTick(app); });
        if (host.failed()) {
            // A browser started but its page never arrived: the user still gets a window.
            diagnostic("page host: the page never arrived; the desktop window takes over");
            host.stop();
            app.host = nullptr;
            return false;
        }
        // The timers run while the program lives, page shown or hidden to the
        // tray; only the state push needs a page to receive it.
        hostTick(app, timers, app.pc.clock.tickMs());
        if (app.hostStop || app.quitRequested) break;
        app.pc.tray.waitForInput(40);
    }
    passes.end();
    // What a task said just before it asked to quit (an update's last line) still reaches the page.
    guarded([&] { postTaskOutcomes(app); });
    host.stop();
    app.host = nullptr;
    return true;
}

int runProgram(App& app, PageHost* host, FallbackWindow& fallback) {
    startUp(app);
    TrayHandler trayHandler(app);
    app.pc.tray.install(trayHandler, kTrayTip);
    systools::checkRunAccount(app);  // once the tray is there, so the Notice's balloon shows

    bool useFallback = host == nullptr;
    if (!useFallback && !app.quitRequested) {
        if (runHostWindow(app, *host))
            app.quitRequested = true;
        else
            useFallback = true;
    }
    if (useFallback && !app.quitRequested) {
        // Created only when needed: a page run never opens a GL window.
        if (!fallback.create(app)) {
            diagnostic("desktop window: could not be created");
            app.pc.tray.remove();
            return 1;
        }
        runFallbackLoop(app, fallback);
    }
    shutDown(app, fallback);
    return 0;
}

int endProcess(App& app, int code) {
    // A network fetch left behind uses the platform, which goes with main.
    if (!app.tasks.busy() && !app.discord.linking && detached::outstanding() == 0) return code;
    // Not fflush(nullptr): it would wait for the stdio bridge's reader, which holds stdin.
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(code);
}

}  // namespace rgw
