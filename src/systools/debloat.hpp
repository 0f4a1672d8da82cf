#pragma once
// Windows 11 debloat: the scan of the extras still on and the consumer apps
// installed, the apply step, and the restore of every value it changed.
#include <string>
#include <vector>

#include "systools/systools.hpp"

namespace rgw {

struct App;

namespace Debloat {

// The app scan ("junkScan"), ending with scanRegistry.
void scanApps(App& app);
// Turns the extras off and removes the apps ("junkApply").
void apply(App& app);
// Puts back every value apply changed, deleting those that were not there ("junkRestore").
void restore(App& app);

// The PowerShell array literal of the app patterns.
std::string patternArray();
std::string scanCommand();
std::string applyCommand();
// Package names in the app scan's output: trimmed lines holding no blank.
std::vector<std::string> packageNamesIn(const std::string& output);

}  // namespace Debloat

}  // namespace rgw
