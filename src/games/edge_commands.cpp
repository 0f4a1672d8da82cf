#include "core/app.hpp"
#include "core/command.hpp"
#include "games/edge_tools.hpp"
#include "games/tunes.hpp"

namespace rgw {

namespace {

using M = const PageMessage&;

// The game id of the message becomes the selection, so the tune code's tag and
// the checklist's vault row follow it; the ritual applies no per-game tune.
void preQueueCommand(App& app, M m) {
    tunes::selectGame(app, m.key.empty() ? "cod" : m.key);
    edge::preQueue(app);
}

// The tune code and the checklist read the power plan through powercfg, so
// they run beside the task slot. An import is a tune: a task, refused while
// another tune-like change runs rather than waiting for it.
constexpr Command kEdgeCommands[] = {
    {"edgeRefresh", Runs::Task, [](App& app, M) { edge::edgeRefresh(app); }, "Refresh Edge"},
    {"copyCode", Runs::Side, [](App& app, M) { edge::copyTuneCode(app); }, "Copy tune code"},
    {"importTune", Runs::Task, [](App& app, M m) { edge::importTuneCode(app, m.key); }, "Import tune code"},
    {"preQueue", Runs::Task, preQueueCommand, "Pre-queue ritual"},
    {"latencyScan", Runs::Task, [](App& app, M) { edge::latencyScore(app); }, "Latency score"},
    {"latencyApply", Runs::Task, [](App& app, M) { edge::latencyKit(app); }, "Apply latency kit"},
    {"dna", Runs::Inline, [](App& app, M) { edge::pcDna(app); }, "Copy PC DNA"},
    {"copyDna", Runs::Inline, [](App& app, M) { edge::copyDna(app); }, "Copy PC DNA"},
    {"streamer", Runs::Task, [](App& app, M) { edge::streamerMode(app); }, "Streamer / focus mode"},
    {"bootStory", Runs::Task, [](App& app, M) { edge::bootStory(app); }, "Boot story"},
    {"routes", Runs::Task, [](App& app, M) { edge::pingRoutes(app); }, "Game server ping"},
    {"queueCheck", Runs::Side, [](App& app, M) { edge::queueChecklist(app); }, "Queue readiness check"},
};

}  // namespace

std::span<const Command> edgeCommands() {
    return kEdgeCommands;
}

}  // namespace rgw
