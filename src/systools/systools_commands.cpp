#include "app/app.hpp"
#include "systools/command_runner.hpp"
#include "systools/network_tools.hpp"
#include "systools/process_tools.hpp"
#include "systools/repair_tools.hpp"
#include "systools/startup_items.hpp"
#include "webhost/dispatcher.hpp"

namespace rgw {

namespace {

using systools::quickPing;
using systools::setDnsPreset;

constexpr Command kSystoolsCommands[] = {
    {"restorePoint", Runs::Task, [](App& app, const PageMessage&) { RestorePoint::create(app, "manual"); }},
    {"hardware", Runs::Task, [](App& app, const PageMessage&) { systools::hardwareSnapshot(app); }},
    {"drivers", Runs::Inline, [](App& app, const PageMessage&) { systools::checkGpuDriver(app); }},
    {"copyReceipt", Runs::Inline, [](App& app, const PageMessage&) { systools::copyReceipt(app); }},
    {"clipboard", Runs::Inline, [](App& app, const PageMessage&) { systools::clearClipboard(app); }},
    // Processes, power and the undo stack.
    {"trimRam", Runs::Task, [](App& app, const PageMessage&) { systools::trimRam(app); }},
    {"powerHigh", Runs::Inline, [](App& app, const PageMessage&) { systools::setHighPerformance(app); }},
    {"powerBalanced", Runs::Inline, [](App& app, const PageMessage&) { systools::setBalanced(app); }},
    {"focus", Runs::Inline, [](App& app, const PageMessage&) { systools::toggleFocus(app); }},
    {"undo", Runs::Inline, [](App& app, const PageMessage&) { undoLast(app); }},
    // Network.
    {"flushDns", Runs::Inline, [](App& app, const PageMessage&) { systools::flushDns(app); }},
    {"winsock", Runs::Inline, [](App& app, const PageMessage&) { systools::winsockReset(app); }},
    {"renewIp", Runs::Task, [](App& app, const PageMessage&) { systools::renewIp(app); }},
    {"netDiag", Runs::Task, [](App& app, const PageMessage&) { systools::networkDiagnostics(app); }},
    {"publicIp", Runs::Task, [](App& app, const PageMessage&) { systools::publicIp(app); }},
    {"speedTest", Runs::Task, [](App& app, const PageMessage&) { systools::speedTest(app); }},
    {"pingCf", Runs::Inline, [](App& app, const PageMessage&) { quickPing(app, "1.1.1.1", "Cloudflare ping "); }},
    {"pingGo", Runs::Inline, [](App& app, const PageMessage&) { quickPing(app, "8.8.8.8", "Google ping "); }},
    {"dnsCf", Runs::Inline, [](App& app, const PageMessage&) { setDnsPreset(app, "1.1.1.1", "1.0.0.1"); }},
    {"dnsGo", Runs::Inline, [](App& app, const PageMessage&) { setDnsPreset(app, "8.8.8.8", "8.8.4.4"); }},
    {"dnsQ9", Runs::Inline, [](App& app, const PageMessage&) { setDnsPreset(app, "9.9.9.9", "149.112.112.112"); }},
    {"dnsDhcp", Runs::Inline, [](App& app, const PageMessage&) { systools::setDnsAutomatic(app); }},
    // Repair.
    {"sfc", Runs::Task, [](App& app, const PageMessage&) { systools::runSfc(app); }},
    {"dism", Runs::Task, [](App& app, const PageMessage&) { systools::runDism(app); }},
    {"componentCleanup", Runs::Task, [](App& app, const PageMessage&) { systools::runComponentCleanup(app); }},
    {"chkdsk", Runs::Task, [](App& app, const PageMessage&) { systools::scheduleChkdsk(app); }},
};

}  // namespace

std::span<const Command> systoolsCommands() {
    return kSystoolsCommands;
}

}  // namespace rgw
