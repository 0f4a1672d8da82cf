// The pre-queue ritual, streamer mode, the boot story and the Edge refresh:
// the Edge tools that also use the overlay radar, shader caches and vault.
#include <set>

#include "audio/audio_devices.hpp"
#include "common/text.hpp"
#include "core/app.hpp"
#include "games/edge_radar.hpp"
#include "games/edge_text.hpp"
#include "games/edge_tools.hpp"
#include "games/tune_snapshot.hpp"
#include "games/tunes.hpp"
#include "services/command_runner.hpp"
#include "services/power_plan.hpp"
#include "systools/systools.hpp"

namespace rgw::edge {

using platform::Hive;
using platform::RegValue;

namespace {

// Compares the whole file name, ignoring case, with the list closeOverlays works from, so an
// overlay that is left open on purpose, such as Discord.exe, never enters the ritual's counts.
bool closable(const std::string& exe) {
    for (const char* name : kClosableOverlays)
        if (iequals(exe, name)) return true;
    return false;
}

// Closable overlays running: before the ritual closes them, from the process
// list; after, from the overlay scan closeOverlays ends with.
OverlayOutcome clearOverlays(App& app) {
    // A set of lower-case names, so several processes of one program count once, which matches the
    // later count of overlay rows. Three Overwolf.exe and one Medal.exe give 2.
    std::set<std::string> before;
    {
        std::lock_guard lock(app.systools.lock);
        for (const auto& p : app.systools.processes)
            if (closable(p.name)) before.insert(toLower(p.name));
    }
    closeOverlays(app);
    int left = 0;
    {
        std::lock_guard lock(app.edge.lock);
        for (const auto& o : app.edge.overlays) left += o.on && closable(o.exe) ? 1 : 0;
    }
    OverlayOutcome out;
    out.running = static_cast<int>(before.size());
    // With 3 running before and 1 left, 2 were closed. An overlay that starts in between can make
    // left the larger number; the result is then 0, never negative.
    out.closed = left < out.running ? out.running - left : 0;
    return out;
}

}  // namespace

// The order matters: the process list is refreshed first because clearOverlays counts from it, and
// the memory load is read before trimRam so the readiness line can compare both values.
void preQueue(App& app) {
    // Its steps are counted for the page's progress bar.
    constexpr size_t kSteps = 7;
    size_t step = 0;
    // Reports the step that begins, from 0 to 6, so kSteps must equal the number of next() calls
    // below.
    auto next = [&] { TaskRunner::progress(step++, kSteps); };
    next();
    systools::refreshSnapshot(app);
    systools::refreshProcesses(app);
    bool saved = false;
    OverlayOutcome overlays;
    unsigned ramBefore = 0;
    {
        // Held over the snapshot and the plan, Game Mode and HAGS changes together. The snapshot
        // comes first, so it records the settings as they were before the ritual.
        auto hold = TuneSnapshot::lockChange(app);
        saved = takeTuneSnapshot(app);
        systools::recordSessionSnapshot(app, "pre-queue");
        ramBefore = app.sys.facts().ramLoad;
        next();
        systools::setHighPerformance(app);
        next();
        tunes::enableGameMode(app);
        tunes::enableHags(app);
    }
    next();
    systools::flushDns(app);
    next();
    systools::trimRam(app);
    next();
    overlays = clearOverlays(app);
    next();
    const int ping = parsePing(CommandRunner::capture(app, "ping -n 1 1.1.1.1")).ms;
    // Without this second refresh, ramAfter would repeat the facts read before the trim.
    systools::refreshSnapshot(app);
    const unsigned ramAfter = app.sys.facts().ramLoad;
    const std::string line = readinessLine(ping, ramBefore, ramAfter, overlays, saved);
    {
        std::lock_guard lock(app.edge.lock);
        app.edge.queuePing = ping;
        app.edge.receipt = line;
        app.edge.recap = line;
    }
    // Runs after the plan and Game Mode changes, so the code and the checklist describe the tuned
    // PC.
    refreshTuneCode(app);
    queueChecklist(app);
    app.notices.done(line);
}

// A toggle: the stored streamer flag decides whether this call ends the mode or starts it.
void streamerMode(App& app) {
    bool on = false;
    {
        std::lock_guard lock(app.edge.lock);
        on = app.edge.streamer;
    }
    if (on) {
        std::string cls, guid;
        {
            std::lock_guard lock(app.edge.lock);
            app.edge.streamer = false;
            cls = app.edge.streamerPlanClass;
            guid = app.edge.streamerPlanGuid;
        }
        app.systools.focusOn = false;
        // The plan streamer mode found comes back, not always Balanced.
        tunes::switchToPlan(app, cls, guid);
        app.notices.done("Streamer / focus mode off.");
        return;
    }
    // Must be read before startFocus can change the plan; otherwise switching off would return to
    // the plan that streamer mode itself had set.
    const std::string answer = CommandRunner::capture(app, "powercfg /getactivescheme");
    {
        std::lock_guard lock(app.edge.lock);
        app.edge.streamerPlanClass = tunes::powerPlanClassOf(answer);
        app.edge.streamerPlanGuid = TuneSnapshot::schemeGuidIn(answer);
    }
    int closed = 0;
    bool high = false;
    {
        auto hold = TuneSnapshot::lockChange(app);
        // The toast value is passed to the snapshot by name because it is overwritten below.
        takeTuneSnapshot(app, {{Hive::CurrentUser, kToastsKey, "NOC_GLOBAL_SETTING_TOASTS_ENABLED"}});
        // When focus is already on it is not started again; high stays false and the closing
        // message leaves out the performance part.
        if (!app.systools.focusOn) high = systools::startFocus(app);
        // closeProcessesNamed searches the stored process list, so that list has to be current.
        systools::refreshProcesses(app);
        for (const char* name : kRgbTools) closed += closeProcessesNamed(app, name);
        app.pc.registry.set(Hive::CurrentUser, tunes::kGameDvrKey, "AppCaptureEnabled", RegValue::dword(0));
        app.pc.registry.set(Hive::CurrentUser, kToastsKey, "NOC_GLOBAL_SETTING_TOASTS_ENABLED", RegValue::dword(0));
    }
    {
        std::lock_guard lock(app.edge.lock);
        app.edge.streamer = true;
    }
    app.notices.done(std::string("Streamer mode on. ") + (high ? "High performance, RAM trimmed. " : "") +
                     "RGB tools closed: " + std::to_string(closed) +
                     ". Game Bar capture off. Windows toasts muted for this account.");
}

void bootStory(App& app) {
    systools::composeUptimeLine(app);
    StartupItems::list(app);
    systools::refreshSnapshot(app);
    const auto items = StartupItems::items(app);
    std::vector<EdgeState::BootItem> rows;
    // The page gets at most 14 rows, while the line at the end reports the full number: 20 entries
    // give 14 rows and "20".
    for (size_t i = 0; i < items.size() && rows.size() < 14; ++i)
        rows.push_back({items[i].name, items[i].location, items[i].enabled});
    const std::string uptime = app.sys.facts().uptimeLine;
    {
        std::lock_guard lock(app.edge.lock);
        app.edge.starts = std::move(rows);
        app.edge.boot = uptime;
    }
    app.notices.done(uptime);
    app.notices.plain("Startup entries listed: " + std::to_string(items.size()));
    refreshVaultList(app);
}

// The tune code and checklist come after the scans they may draw on. The vault list needs no call
// here, since bootStory rebuilds it.
void edgeRefresh(App& app) {
    scanOverlays(app);
    latencyScore(app);
    bootStory(app);
    systools::checkGpuDriver(app);
    audio::enumerateAudioDevices(app);
    apo::detectApo(app);
    // The registry half only: the app scan runs PowerShell for up to a minute, so it stays on its own button.
    Debloat::scanRegistry(app);
    refreshTuneCode(app);
    queueChecklist(app);
    healthSample(app);
}

}  // namespace rgw::edge
