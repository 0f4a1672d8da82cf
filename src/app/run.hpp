#pragma once
#include <cstdint>

namespace rgw {

struct App;
class PageHost;
class FallbackWindow;

// The whole run: start-up, the page host (or the fallback window), shutdown.
// host may be null: then the fallback window is used from the start.
// Returns the process exit code.
int runProgram(App& app, PageHost* host, FallbackWindow& fallback);

// The page host's loop; false when the host could not start.
bool runHostWindow(App& app, PageHost& host);

// One pass of the host loop's timed work (1.5 s tick and what hangs off it).
struct HostTimers {
    uint32_t lastTick = 0, lastSlowTick = 0, lastCardTick = 0;
};
void hostTick(App& app, HostTimers& t, uint32_t now);

}  // namespace rgw
