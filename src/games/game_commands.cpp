#include "core/app.hpp"
#include "core/command.hpp"
#include "games/game_library.hpp"
#include "games/tunes.hpp"

namespace rgw {

namespace {

// A task command, so its start line and its outcome are its own; the task
// gets the game's id by value from its message, and the id becomes the
// selection the later game actions work on.
void gameTune(App& app, const PageMessage& m) {
    const std::string id = m.key.empty() ? "cod" : m.key;
    tunes::selectGame(app, id);
    tunes::applyTune(app, id);
}

void gameTuneSet(App& app, const PageMessage& m) {
    tunes::setAutoTune(app, m.key, m.user == "1" || m.user == "true");
}

constexpr Command kGamesCommands[] = {
    {"scanGames", Runs::Task, [](App& app, const PageMessage&) { GameLibrary::scan(app); }, "Scan games"},
    {"addGame", Runs::Inline,
     [](App& app, const PageMessage& m) { GameLibrary::addCustom(app, m.key, m.user, m.pass); }, "Add game"},
    {"delGame", Runs::Inline, [](App& app, const PageMessage& m) { GameLibrary::removeCustom(app, m.key); },
     "Remove game"},
    {"gameTune", Runs::Task, gameTune, "Tune game"},
    {"gameTuneSet", Runs::Inline, gameTuneSet, "Auto-tune"},
    {"rollback", Runs::Task, [](App& app, const PageMessage&) { tunes::rollbackTune(app); }, "Rollback"},
};

}  // namespace

std::span<const Command> gamesCommands() {
    return kGamesCommands;
}

}  // namespace rgw
