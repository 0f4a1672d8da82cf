#pragma once
// The refresh of the machine facts (core/system_facts.hpp) and the small fact
// tools around them.
#include <cstdint>
#include <string>

#include "systools/systools.hpp"

namespace rgw {

struct App;

namespace systools {

void hardwareSnapshot(App& app);
void copyReceipt(App& app);
void clearClipboard(App& app);
// The pure arithmetic of the driver age: days from an M-D-YYYY date, never negative.
int driverAgeDays(int month, int day, int year, int nowYear, int nowMonth, int nowDay);

}  // namespace systools
}  // namespace rgw
