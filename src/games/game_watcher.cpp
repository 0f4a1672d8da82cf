/*
 * Matches the process list against known games, for two uses: auto-tuning on launch and the
 * in-match figures. launchPass gives one process list to checkLaunch for each id, which asks
 * isRunning and starts the tune task once per launch, with launchSeen as the memory between
 * passes. updateMatchStats calls refresh first, reads the name back and fills app.edge. watchLock
 * guards the running name and the CPU sample, tuneLock the auto-tune ids and launchSeen, edge.lock
 * the figures.
 */
#include "games/game_watcher.hpp"

#include <algorithm>

#include "common/text.hpp"
#include "core/app.hpp"
#include "core/command.hpp"
#include "games/game_library.hpp"
#include "games/game_tables.hpp"
#include "games/rtss.hpp"
#include "games/tunes.hpp"

namespace rgw::GameWatcher {

namespace {

// Must be lower case: isRunning searches for them in a lower-cased image path.
constexpr const char* kJavaLaunchers[] = {"curseforge", ".minecraft", "prismlauncher",
                                          "multimc",    "modrinth",   "lunarclient"};

std::string imagePathOf(App& app, const platform::ProcessInfo& p) {
    std::string path = app.pc.processes.imagePath(p.pid);
    return path.empty() ? p.path : path;
}

}  // namespace

// The first match in process order wins, not the first in kDetectionList; the name keeps its own
// case for display.
void refresh(App& app) {
    std::string found;
    for (const auto& p : app.pc.processes.list()) {
        if (p.pid == 0 || !p.readable) continue;
        const std::string lower = toLower(p.name);
        if (std::find(games::kDetectionList.begin(), games::kDetectionList.end(), lower) !=
            games::kDetectionList.end()) {
            found = p.name;
            break;
        }
    }
    std::lock_guard lock(app.games.watchLock);
    app.games.runningExe = found;
    app.games.running = !found.empty();
}

bool isGameRunning(App& app) {
    return app.games.running;
}

std::string runningExe(App& app) {
    std::lock_guard lock(app.games.watchLock);
    return app.games.runningExe;
}

bool isRunning(App& app, const std::string& id, const std::vector<platform::ProcessInfo>& processes) {
    const auto& names = games::knownExeNames(id);
    for (const auto& p : processes)
        for (const auto& n : names)
            if (iequals(p.name, n)) return true;
    // Java's executable name is shared by other programs, so the path decides: a javaw.exe below a
    // .minecraft folder counts, one below C:\Program Files\Java does not.
    if (id == "mc")
        for (const auto& p : processes) {
            if (!iequals(p.name, "javaw.exe") && !iequals(p.name, "java.exe")) continue;
            const std::string image = toLower(imagePathOf(app, p));
            for (const char* marker : kJavaLaunchers)
                if (image.find(marker) != std::string::npos) return true;
        }
    for (const auto& g : GameLibrary::entries(app)) {
        if (g.id != id || g.path.empty()) continue;
        // Whole folder names: C:\Games\Foo does not hold C:\Games\Foobar\game.exe.
        for (const auto& p : processes)
            if (games::pathWithin(imagePathOf(app, p), g.path)) return true;
    }
    return false;
}

void checkLaunch(App& app, const std::string& id, const std::vector<platform::ProcessInfo>& processes) {
    bool autoTune;
    {
        std::lock_guard lock(app.games.tuneLock);
        autoTune = app.games.autoTune.count(id) != 0;
    }
    // Forgetting the launch here lets the next one tune again. It also means that switching
    // auto-tune on during a game tunes it on the next pass.
    if (!autoTune || !isRunning(app, id, processes)) {
        std::lock_guard lock(app.games.tuneLock);
        app.games.launchSeen[id] = false;
        return;
    }
    {
        std::lock_guard lock(app.games.tuneLock);
        if (app.games.launchSeen[id]) return;
    }
    if (app.tasks.busy()) return;  // tried again on the next pass
    app.notices.plain("Detected " + id + " launch \u2014 auto-applying tune.");
    tunes::selectGame(app, id);
    // The id goes to the task by value: the selection may change meanwhile.
    // Started by the game's launch, not the page: its outcome gets a balloon.
    if (!app.tasks.start(
            "gameTune", commandLabel(gamesCommands(), "gameTune"), [&app, id] { tunes::applyTune(app, id); },
            TaskOrigin::Shell))
        return;
    // Set only once the task has started, so a refused start is tried again on the next pass.
    std::lock_guard lock(app.games.tuneLock);
    app.games.launchSeen[id] = true;
}

// An id that is both known and in the library is checked twice; after a started tune, launchSeen
// makes the second check return early.
void launchPass(App& app) {
    const auto processes = app.pc.processes.list();
    std::vector<std::string> ids = games::kKnownIds;
    for (const auto& g : GameLibrary::entries(app)) ids.push_back(g.id);
    for (const auto& id : ids) checkLaunch(app, id, processes);
}

void updateMatchStats(App& app) {
    refresh(app);
    const std::string exe = runningExe(app);
    if (exe.empty()) {
        std::lock_guard lock(app.edge.lock);
        app.edge.matchName.clear();
        app.edge.matchRam.clear();
        app.edge.matchFps = app.edge.matchCpu = 0;
        return;
    }
    uint32_t pid = 0;
    uint64_t ram = 0;
    for (const auto& p : app.pc.processes.list())
        if (iequals(p.name, exe)) {
            pid = p.pid, ram = p.workingSet;
            break;
        }
    double fps = 0;
    app.pc.system.readSharedMemory(games::kRtssMapping,
                                   [&](std::span<const uint8_t> view) { fps = games::rtssFrameRate(view, pid); });
    // -1 means no load could be worked out in this pass; the figure shown before then stays.
    int cpu = -1;
    if (pid != 0)
        if (auto total = app.pc.processes.cpuTime(pid)) {
            const uint32_t now = app.pc.clock.tickMs();
            const uint32_t cores = std::max<uint32_t>(1, app.pc.system.cores());
            std::lock_guard lock(app.games.watchLock);
            auto& g = app.games;
            // A load needs an earlier sample of the same process, some elapsed time and a CPU
            // total that has not gone down.
            if (g.cpuSampleTick != 0 && g.cpuSamplePid == pid && now != g.cpuSampleTick && *total >= g.cpuSample) {
                const double ms = now - g.cpuSampleTick;
                // CPU time counts 10000 units per ms. With 20,000,000 units used in 1000 ms on 4
                // cores: 2000 ms / 1000 / 4 * 100 = 50 percent.
                const double load = (static_cast<double>(*total - g.cpuSample) / 10000.0) / ms / cores * 100.0;
                cpu = static_cast<int>(std::clamp(load, 0.0, 100.0) + 0.5);
            }
            // Tick 0 marks "no sample yet", so a real tick of 0 is kept as 1.
            g.cpuSample = *total, g.cpuSampleTick = now == 0 ? 1 : now, g.cpuSamplePid = pid;
        }
    std::lock_guard lock(app.edge.lock);
    app.edge.matchName = exe;
    app.edge.matchRam = formatSize(ram);
    // Capped before the cast, so a huge rate cannot overflow the int; adding 0.5 rounds, 143.6 to
    // 144.
    app.edge.matchFps = static_cast<int>(std::min(fps, 100000.0) + 0.5);
    if (cpu >= 0) app.edge.matchCpu = cpu;
}

}  // namespace rgw::GameWatcher
