#include "systools/process_tools.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include "common/text.hpp"
#include "core/app.hpp"
#include "games/games.hpp"
#include "services/command_runner.hpp"
#include "services/power_plan.hpp"
#include "systools/system_snapshot.hpp"

namespace rgw::systools {

namespace {

constexpr std::array<std::string_view, 15> kProtected = {
    "system",        "smss.exe",    "csrss.exe",       "wininit.exe", "services.exe",
    "lsass.exe",     "svchost.exe", "explorer.exe",    "dwm.exe",     "winlogon.exe",
    "rigwarden.exe", "conhost.exe", "fontdrvhost.exe", "sihost.exe",  "taskhostw.exe"};

std::vector<ProcessRow> copyProcesses(App& app) {
    std::lock_guard lock(app.systools.lock);
    return app.systools.processes;
}

}  // namespace

bool isProtected(const std::string& lowerName) {
    return std::find(kProtected.begin(), kProtected.end(), lowerName) != kProtected.end();
}

void refreshProcesses(App& app) {
    const auto& whitelist = app.settings.whitelist;
    std::vector<ProcessRow> rows;
    for (const auto& p : app.pc.processes.list()) {
        if (p.pid == 0 || !p.readable) continue;
        ProcessRow r;
        r.pid = p.pid;
        r.name = p.name.empty() ? "<unknown>" : p.name;
        r.workingSet = p.workingSet;
        const std::string lower = toLower(r.name);
        r.locked = isProtected(lower) || std::find(whitelist.begin(), whitelist.end(), lower) != whitelist.end();
        rows.push_back(std::move(r));
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [](const ProcessRow& a, const ProcessRow& b) { return a.workingSet > b.workingSet; });
    std::lock_guard lock(app.systools.lock);
    app.systools.processes = std::move(rows);
}

void selectProcess(App& app, uint32_t pid, bool selected) {
    std::lock_guard lock(app.systools.lock);
    for (auto& r : app.systools.processes)
        if (r.pid == pid) r.selected = selected;
}

void trimRam(App& app) {
    refreshProcesses(app);
    int count = 0;
    for (const auto& r : copyProcesses(app))
        if (!r.locked && app.pc.processes.trimWorkingSet(r.pid)) ++count;
    refreshSnapshot(app);
    app.notices.done("Trimmed working sets on " + std::to_string(count) + " processes. Apps stay open.");
}

void endSelected(App& app) {
    if (app.settings.familyMode) {
        app.notices.notice("Family mode \u2014 process kill locked.");
        return;
    }
    if (app.gameLocked()) {
        app.notices.notice("Game running \u2014 process tools paused.");
        return;
    }
    std::vector<ProcessRow> chosen;
    for (const auto& r : copyProcesses(app))
        if (r.selected && !r.locked) chosen.push_back(r);
    if (chosen.empty()) {
        app.notices.notice("Nothing selected.");
        return;
    }
    if (app.settings.confirmClean &&
        !app.pc.shell.askYesNo("End processes", "End " + std::to_string(chosen.size()) + " processes?"))
        return;
    for (const auto& r : chosen) {
        std::string why;
        if (app.pc.processes.terminate(r.pid, &why))
            app.notices.done("Closed " + r.name + " PID " + std::to_string(r.pid));
        else
            app.notices.issue("Failed " + r.name + " \u2014 " + why);
    }
    refreshProcesses(app);
}

void ramBoost(App& app) {
    if (app.gameLocked()) {
        app.notices.notice("Game running \u2014 RAM Boost paused.");
        return;
    }
    trimRam(app);
    app.notices.notice("Working sets trimmed. Use End selected only if you still want to close apps.");
}

bool startFocus(App& app) {
    bool high = false;
    if (app.sys.facts().onBattery)
        app.notices.notice("On battery \u2014 Focus will not force High Performance.");
    else
        high = setHighPerformance(app);
    trimRam(app);
    app.systools.focusOn = true;
    return high;
}

void toggleFocus(App& app) {
    if (app.systools.focusOn) {
        app.systools.focusOn = false;
        setBalanced(app);
        app.notices.done("Focus session ended.");
        return;
    }
    // Says what it did and no more: it leaves Windows notifications as they are.
    const bool high = startFocus(app);
    app.notices.done(std::string("Focus session on: ") + (high ? "High performance, " : "") +
                     "RAM trimmed. Windows notifications are not changed.");
}

std::string gameSessionSummary(const std::string& game, uint64_t elapsedMs, uint32_t ramPeak, uint64_t freeStart,
                               uint64_t freeNow) {
    const unsigned long long seconds = elapsedMs / 1000;
    const uint64_t change = freeNow > freeStart ? freeNow - freeStart : freeStart - freeNow;
    return format("%s ran %llum %llus. RAM peak %u%%. C: changed %s.", game.c_str(), seconds / 60, seconds % 60,
                  ramPeak, formatSize(change).c_str());
}

void updateGameSession(App& app) {
    const SystemFacts facts = app.sys.facts();  // read by the snapshot refresh that calls this
    const uint64_t freeNow = facts.diskFree;
    const uint32_t ram = facts.ramLoad;
    const uint32_t now = app.pc.clock.tickMs();
    const bool running = app.gameRunning();
    // The running game's process name, as the game watcher reports it.
    const std::string game = running ? GameWatcher::runningExe(app) : std::string();
    std::string summary;
    {
        std::lock_guard lock(app.systools.lock);
        auto& s = app.systools.session;
        if (running) {
            if (!s.active) {
                s = {true, game, now, freeNow, ram};
            } else {
                s.ramPeak = std::max(s.ramPeak, ram);
            }
            return;
        }
        if (!s.active) return;
        summary =
            gameSessionSummary(s.game, static_cast<uint32_t>(now - s.startTick), s.ramPeak, s.freeAtStart, freeNow);
        s = {};
    }
    {
        std::lock_guard lock(app.edge.lock);
        app.edge.recap = summary;
    }
    app.notices.notice(summary);
    recordSessionSnapshot(app, "game session");
}

}  // namespace rgw::systools
