#pragma once
#include <chrono>
#include <cstdint>

namespace rgw {

struct App;
class PageHost;
class FallbackWindow;

// The whole run: start-up, the page host (or the fallback window), shutdown.
// host may be null: then the fallback window is used from the start.
// Returns the process exit code. A task that has not ended by then may still
// run (it ignored the quit request for kTaskGraceOnExit): see endProcess.
int runProgram(App& app, PageHost* host, FallbackWindow& fallback);

// How long shutdown waits for the running task before saving and leaving.
inline constexpr std::chrono::milliseconds kTaskGraceOnExit{2000};

// The entry point's last step: returns code, or, when a task or a detached
// network fetch still runs, ends the process at once with it (the task's
// thread uses the App, a fetch the platform: neither may be torn down under
// it). Settings and store are saved by then.
int endProcess(App& app, int code);

// Start-up from loading the persisted state to the "launch" session snapshot.
void startUp(App& app);

// The page host's loop; false when the host could not start.
bool runHostWindow(App& app, PageHost& host);

// How long the UI thread went between the starts of two host-loop passes
// (the last pass counted until the loop ended): what a frozen page or tray
// shows as. Read by the stall benchmark through the host build's --stall-report.
struct HostLoopGaps {
    uint32_t longestMs = 0;
    uint64_t passes = 0;
};
HostLoopGaps hostLoopGaps();

// One pass of the host loop's timed work (1.5 s tick and what hangs off it).
struct HostTimers {
    uint32_t lastTick = 0, lastSlowTick = 0, lastCardTick = 0, lastHealthTick = 0;
};
void hostTick(App& app, HostTimers& t, uint32_t now);

}  // namespace rgw
