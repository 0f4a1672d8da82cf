#include "services/power_plan.hpp"

#include <string>

#include "common/text.hpp"
#include "core/app.hpp"
#include "services/command_runner.hpp"
#include "services/undo_stack.hpp"

namespace rgw::systools {

namespace {

// True when the plan was switched and its way back pushed. powercfg fails on a
// machine without the plan (some OEM images remove High performance): then
// nothing changed, so the user hears that and there is nothing to undo.
bool switchPlan(App& app, const char* plan, const char* back, const char* name, PlanUndo undo) {
    const int code = CommandRunner::run(app, std::string("powercfg /setactive ") + plan, nullptr);
    if (code != 0) {
        app.notices.issue(format("%s could not be set (powercfg exit code %d).", name, code));
        return false;
    }
    if (undo == PlanUndo::Push) UndoStack::push(app, 2, back, "");
    app.notices.done(std::string(name) + ".");
    return true;
}

}  // namespace

bool setHighPerformance(App& app, PlanUndo undo) {
    if (app.sys.facts().onBattery) {
        app.notices.notice("On battery \u2014 High Performance blocked.");
        return false;
    }
    return switchPlan(app, kHighPerformancePlan, "bal", "High performance", undo);
}

bool setBalanced(App& app, PlanUndo undo) {
    return switchPlan(app, kBalancedPlan, "high", "Balanced", undo);
}

}  // namespace rgw::systools
