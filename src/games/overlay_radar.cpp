/*
 * Finds running overlay programs by executable name and closes those on the closable list. Both
 * work on the process rows of app.systools, so systools::refreshProcesses has to run before the
 * rows are read. scanOverlays stores its result in app.edge under edge.lock, where
 * runningOverlayCount reads it later without a new scan.
 */
#include <vector>

#include "common/text.hpp"
#include "core/app.hpp"
#include "games/edge_radar.hpp"
#include "systools/systools.hpp"

namespace rgw {

namespace {

// How long an ended process may take to be gone: TerminateProcess only starts
// the end, and a process stuck in a driver call lingers.
constexpr uint32_t kEndWaitMs = 2000;

// Returns a copy, so the lock is not held while processes are ended and waited for.
std::vector<ProcessRow> processRows(App& app) {
    std::lock_guard lock(app.systools.lock);
    return app.systools.processes;
}

}  // namespace

// Tries each process of that name and goes on past failures; the result counts only those seen to
// exit.
int closeProcessesNamed(App& app, const std::string& exeName) {
    // A fresh list, so a process id is not one that ended and was reused since.
    systools::refreshProcesses(app);
    int ended = 0;
    for (const auto& r : processRows(app)) {
        if (!iequals(r.name, exeName)) continue;
        const std::string who = exeName + " pid " + std::to_string(r.pid);
        if (r.locked) {
            app.notices.plain("Left " + who + " running (on the never-end list).");
            continue;
        }
        std::string why;
        if (!app.pc.processes.terminate(r.pid, &why)) {
            app.notices.plain("Could not close " + who + ": " + why);
            continue;
        }
        // The wait applies to each process in turn: three that hang hold the task for about 6
        // seconds.
        if (!app.pc.processes.waitForExit(r.pid, kEndWaitMs)) {
            app.notices.plain(who + " is still running.");
            continue;
        }
        app.notices.notice("Closed " + who);
        ++ended;
    }
    // Brings the shared process list up to date; with nothing ended, the one from the start still
    // serves.
    if (ended > 0) systools::refreshProcesses(app);
    return ended;
}

int scanOverlays(App& app) {
    systools::refreshProcesses(app);
    const auto rows = processRows(app);
    std::vector<EdgeState::Overlay> list;
    int running = 0;
    for (const auto& o : kOverlays) {
        bool on = false;
        // Several processes of one executable make one running overlay, so the count is of
        // programs.
        for (const auto& r : rows) on = on || iequals(r.name, o.exe);
        running += on ? 1 : 0;
        list.push_back({o.name, o.exe, o.advice, on});
    }
    {
        std::lock_guard lock(app.edge.lock);
        app.edge.overlays = std::move(list);
    }
    if (running == 0)
        app.notices.done("Overlay radar: none of the usual overlays are running.");
    else if (running == 1)
        app.notices.done("Overlay radar: one overlay running.");
    else
        app.notices.notice("Overlay radar: " + std::to_string(running) +
                           " overlays running \u2014 they fight each other.");
    return running;
}

int closeOverlays(App& app) {
    int closed = 0;
    // Adds up processes, not programs: two of one and three of another give 5.
    for (const char* exe : kClosableOverlays) closed += closeProcessesNamed(app, exe);
    if (closed > 0)
        app.notices.done("Closed " + std::to_string(closed) + " overlay process(es). Discord was left running.");
    else
        app.notices.notice("Nothing extra to close.");
    // Runs even when nothing was closed, so the stored list matches what runs now.
    scanOverlays(app);
    return closed;
}

int runningOverlayCount(App& app) {
    std::lock_guard lock(app.edge.lock);
    int running = 0;
    for (const auto& o : app.edge.overlays) running += o.on ? 1 : 0;
    return running;
}

}  // namespace rgw
