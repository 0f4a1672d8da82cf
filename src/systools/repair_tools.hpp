#pragma once
// The repair page: System File Checker, DISM repair, DISM component cleanup
// and a CHKDSK of C: at the next boot, each behind its own gates.
namespace rgw {

struct App;

namespace systools {
void runSfc(App& app);
void runDism(App& app);
void runComponentCleanup(App& app);
void scheduleChkdsk(App& app);
}  // namespace systools

}  // namespace rgw
