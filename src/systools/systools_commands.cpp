#include "app/app.hpp"
#include "systools/command_runner.hpp"
#include "webhost/dispatcher.hpp"

namespace rgw {

namespace {

constexpr Command kSystoolsCommands[] = {
    {"restorePoint", Runs::Task, [](App& app, const PageMessage&) { RestorePoint::create(app, "manual"); }},
    {"hardware", Runs::Task, [](App& app, const PageMessage&) { systools::hardwareSnapshot(app); }},
    {"drivers", Runs::Inline, [](App& app, const PageMessage&) { systools::checkGpuDriver(app); }},
    {"copyReceipt", Runs::Inline, [](App& app, const PageMessage&) { systools::copyReceipt(app); }},
    {"clipboard", Runs::Inline, [](App& app, const PageMessage&) { systools::clearClipboard(app); }},
};

}  // namespace

std::span<const Command> systoolsCommands() { return kSystoolsCommands; }

}  // namespace rgw
