#pragma once
// Work that Exit never waits for (a network fetch whose host may not answer
// for a minute). It runs on a detached thread that shares nothing with the
// App but what it captured: its inputs by value, the platform object that
// outlives the App, and a shared result slot the UI thread collects from. The
// entry point ends the process at once while any still runs (endProcess), so
// the platform is never torn down under one.
#include <cstddef>
#include <functional>

namespace rgw::detached {

// Runs work on a detached thread, counted as outstanding until it returns.
// An exception from it is swallowed.
void start(std::function<void()> work);
// How many started works have not returned yet.
size_t outstanding();
// Waits until every started work has returned (tests, before the simulated
// PC the works use goes away).
void waitAll();

}  // namespace rgw::detached
