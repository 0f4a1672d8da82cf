#include "app/app.hpp"
#include "games/game_library.hpp"
#include "games/tunes.hpp"
#include "webhost/dispatcher.hpp"

namespace rgw {

namespace {

// The selection is set on the dispatcher's thread; the task gets the id by value.
void gameTune(App& app, const PageMessage& m) {
    const std::string id = m.key.empty() ? "cod" : m.key;
    app.selectedGameId = id;
    app.tasks.start([&app, id] { tunes::applyTune(app, id); });
}

void gameTuneSet(App& app, const PageMessage& m) {
    tunes::setAutoTune(app, m.key, m.user == "1" || m.user == "true");
}

constexpr Command kGamesCommands[] = {
    {"scanGames", Runs::Task, [](App& app, const PageMessage&) { GameLibrary::scan(app); }},
    {"addGame", Runs::Inline,
     [](App& app, const PageMessage& m) { GameLibrary::addCustom(app, m.key, m.user, m.pass); }},
    {"delGame", Runs::Inline, [](App& app, const PageMessage& m) { GameLibrary::removeCustom(app, m.key); }},
    {"gameTune", Runs::Inline, gameTune},
    {"gameTuneSet", Runs::Inline, gameTuneSet},
    {"rollback", Runs::Task, [](App& app, const PageMessage&) { tunes::rollbackTune(app); }},
};

}  // namespace

std::span<const Command> gamesCommands() {
    return kGamesCommands;
}

}  // namespace rgw
