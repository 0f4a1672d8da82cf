#include "core/app.hpp"
#include "core/command.hpp"
#include "services/command_runner.hpp"
#include "services/power_plan.hpp"
#include "systools/debloat.hpp"
#include "systools/network_tools.hpp"
#include "systools/process_tools.hpp"
#include "systools/repair_tools.hpp"
#include "systools/startup_items.hpp"
#include "systools/system_snapshot.hpp"

namespace rgw {

namespace {

using systools::quickPing;
using systools::setDnsPreset;

constexpr Command kSystoolsCommands[] = {
    {"restorePoint", Runs::Task, [](App& app, const PageMessage&) { RestorePoint::create(app, "manual"); },
     "Create restore point"},
    {"hardware", Runs::Task, [](App& app, const PageMessage&) { systools::hardwareSnapshot(app); },
     "Hardware snapshot"},
    {"drivers", Runs::Inline, [](App& app, const PageMessage&) { systools::checkGpuDriver(app); }, "GPU driver check"},
    {"copyReceipt", Runs::Inline, [](App& app, const PageMessage&) { systools::copyReceipt(app); }, "Copy receipt"},
    {"clipboard", Runs::Inline, [](App& app, const PageMessage&) { systools::clearClipboard(app); }, "Clear clipboard"},
    // Processes, power and the undo stack. The power plan switches (Focus and
    // Undo may make one) wait on powercfg, so they run beside the task slot.
    {"trimRam", Runs::Task, [](App& app, const PageMessage&) { systools::trimRam(app); }, "Trim RAM"},
    {"powerHigh", Runs::Side, [](App& app, const PageMessage&) { systools::setHighPerformance(app); },
     "High performance"},
    {"powerBalanced", Runs::Side, [](App& app, const PageMessage&) { systools::setBalanced(app); }, "Balanced"},
    {"focus", Runs::Side, [](App& app, const PageMessage&) { systools::toggleFocus(app); }, "Focus session"},
    {"undo", Runs::Side, [](App& app, const PageMessage&) { undoLast(app); }, "Undo"},
    // Network. The pings, the flush, the Winsock reset and the DNS presets wait
    // on ping, ipconfig or netsh: beside the task slot, so a ping still answers
    // while a scan runs and the page never waits on a tool.
    {"flushDns", Runs::Side, [](App& app, const PageMessage&) { systools::flushDns(app); }, "Flush DNS"},
    {"winsock", Runs::Side, [](App& app, const PageMessage&) { systools::winsockReset(app); }, "Winsock reset"},
    {"renewIp", Runs::Task, [](App& app, const PageMessage&) { systools::renewIp(app); }, "Renew IP"},
    {"netDiag", Runs::Task, [](App& app, const PageMessage&) { systools::networkDiagnostics(app); },
     "Network diagnostics"},
    {"publicIp", Runs::Task, [](App& app, const PageMessage&) { systools::publicIp(app); }, "Public IP lookup"},
    {"speedTest", Runs::Task, [](App& app, const PageMessage&) { systools::speedTest(app); }, "Speed test"},
    {"pingCf", Runs::Side, [](App& app, const PageMessage&) { quickPing(app, "1.1.1.1", "Cloudflare ping "); },
     "Cloudflare ping"},
    {"pingGo", Runs::Side, [](App& app, const PageMessage&) { quickPing(app, "8.8.8.8", "Google ping "); },
     "Google ping"},
    {"dnsCf", Runs::Side, [](App& app, const PageMessage&) { setDnsPreset(app, "1.1.1.1", "1.0.0.1"); },
     "Set Cloudflare DNS"},
    {"dnsGo", Runs::Side, [](App& app, const PageMessage&) { setDnsPreset(app, "8.8.8.8", "8.8.4.4"); },
     "Set Google DNS"},
    {"dnsQ9", Runs::Side, [](App& app, const PageMessage&) { setDnsPreset(app, "9.9.9.9", "149.112.112.112"); },
     "Set Quad9 DNS"},
    {"dnsDhcp", Runs::Side, [](App& app, const PageMessage&) { systools::setDnsAutomatic(app); },
     "Reset DNS to automatic"},
    // Repair.
    {"sfc", Runs::Task, [](App& app, const PageMessage&) { systools::runSfc(app); }, "SFC scan"},
    {"dism", Runs::Task, [](App& app, const PageMessage&) { systools::runDism(app); }, "DISM repair"},
    {"componentCleanup", Runs::Task, [](App& app, const PageMessage&) { systools::runComponentCleanup(app); },
     "Component cleanup"},
    {"chkdsk", Runs::Task, [](App& app, const PageMessage&) { systools::scheduleChkdsk(app); }, "Schedule CHKDSK"},
    // Windows 11 debloat.
    {"junkScan", Runs::Task, [](App& app, const PageMessage&) { Debloat::scanApps(app); }, "Scan Windows 11 bloat"},
    {"junkApply", Runs::Task, [](App& app, const PageMessage&) { Debloat::apply(app); }, "Debloat Windows 11"},
    {"junkRestore", Runs::Task, [](App& app, const PageMessage&) { Debloat::restore(app); },
     "Restore Windows defaults I changed"},
};

}  // namespace

std::span<const Command> systoolsCommands() {
    return kSystoolsCommands;
}

}  // namespace rgw
