#include "core/app.hpp"
#include "core/command.hpp"
#include "games/edge_radar.hpp"
#include "games/tunes.hpp"

namespace rgw {

namespace {

// The vault commands make their game the selection, as the game actions do,
// and work on the id of their own message.
template <bool (*Action)(App&, const std::string&)>
void vaultCommand(App& app, const PageMessage& m) {
    const std::string id = m.key.empty() ? "mc" : m.key;
    tunes::selectGame(app, id);
    Action(app, id);
}

constexpr Command kRadarCommands[] = {
    {"overlayScan", Runs::Task, [](App& app, const PageMessage&) { scanOverlays(app); }, "Overlay radar"},
    {"closeOverlays", Runs::Task, [](App& app, const PageMessage&) { closeOverlays(app); }, "Close overlays"},
    {"shaderScan", Runs::Task, [](App& app, const PageMessage&) { measureShaderCaches(app); }, "Shader caches"},
    {"shaderClear", Runs::Task, [](App& app, const PageMessage&) { clearShaderCaches(app); }, "Clear shader caches"},
    {"vaultBackup", Runs::Task, vaultCommand<vaultBackup>, "Back up configs"},
    {"vaultRestore", Runs::Task, vaultCommand<vaultRestore>, "Restore configs"},
    {"vaultTakeBack", Runs::Task, vaultCommand<vaultTakeBack>, "Take back restore"},
};

}  // namespace

std::span<const Command> radarCommands() {
    return kRadarCommands;
}

}  // namespace rgw
