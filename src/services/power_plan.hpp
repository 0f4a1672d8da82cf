#pragma once
// The power-plan switch the performance tools, the tunes and the pre-queue
// ritual share, with its way back on the undo stack.
namespace rgw {

struct App;

namespace systools {

inline constexpr const char* kHighPerformancePlan = "8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c";
inline constexpr const char* kBalancedPlan = "381b4222-f694-41f0-9685-ff5bb260df2e";

// Each returns whether it switched and pushed its undo entry (false when the
// battery check refused or powercfg failed, after saying so). A switch that
// itself puts a plan back (a rollback) pushes none: undoing it would redo
// what was rolled back.
enum class PlanUndo { Push, None };
bool setHighPerformance(App& app, PlanUndo undo = PlanUndo::Push);
bool setBalanced(App& app, PlanUndo undo = PlanUndo::Push);

}  // namespace systools
}  // namespace rgw
