/*
 * Turns the auto-tune ids, the game library and the tune snapshot into store lines and back, and
 * takes in two older files. Each StoreSection pairs a tag with its writer and reader, so a change
 * to a line's layout has to be made in both. Readers replace what is in memory, while the
 * older-file functions add to it. tuneLock guards the ids and the snapshot, libraryLock the
 * library.
 */
#include "games/games_store.hpp"

#include <sstream>

#include "common/text.hpp"
#include "core/app.hpp"
#include "games/game_library.hpp"
#include "games/tune_snapshot.hpp"

namespace rgw::gamesStore {

namespace {

// The ids are copied under the lock and formatted after it is released.
void writeAutoTune(App& app, std::string& out) {
    std::set<std::string> ids;
    {
        std::lock_guard lock(app.games.tuneLock);
        ids = app.games.autoTune;
    }
    for (const auto& id : ids) out += "tune " + storeField(id) + "\n";
}

void readAutoTune(StoreTarget& to, const std::vector<std::string>& lines) {
    std::set<std::string> ids(lines.begin(), lines.end());
    std::lock_guard lock(to.app.games.tuneLock);
    to.app.games.autoTune = std::move(ids);
}

// The field order is id, name, cover, path, exe, and readLibrary takes them by position. The
// entry's fourth member is not stored and comes back empty.
void writeLibrary(App& app, std::string& out) {
    std::lock_guard lock(app.games.libraryLock);
    for (const auto& g : app.games.library)
        out += "game " + storeField(g.id) + "\t" + storeField(g.name) + "\t" + storeField(g.cover) + "\t" +
               storeField(g.path) + "\t" + storeField(g.exe) + "\n";
}

void readLibrary(StoreTarget& to, const std::vector<std::string>& lines) {
    std::vector<GameEntry> library;
    for (const auto& l : lines) {
        auto f = split(l, '\t');
        // Pads a short line, so f[4] always exists: a line with just id and name gives three empty
        // fields. Surplus fields are dropped.
        f.resize(5);
        // No duplicate test: the store holds what the library held.
        if (!f[0].empty() && !f[1].empty() && library.size() < GamesState::kMaxGames)
            library.push_back({f[0], f[1], f[2], "", f[3], f[4]});
    }
    std::lock_guard lock(to.app.games.libraryLock);
    to.app.games.library = std::move(library);
}

void writeSnapshot(App& app, std::string& out) {
    std::map<std::string, std::string> snapshot;
    {
        std::lock_guard lock(app.games.tuneLock);
        snapshot = app.games.tuneSnapshot;
    }
    for (const auto& [k, v] : snapshot) out += "snap " + storeField(k) + "=" + storeField(v) + "\n";
}

void readSnapshot(StoreTarget& to, const std::vector<std::string>& lines) {
    auto held = nameValues(lines);
    std::lock_guard lock(to.app.games.tuneLock);
    // A snapshot taken while the store was held joins the one the store kept,
    // whose values are older and so the user's.
    if (to.heldMeanwhile) TuneSnapshot::addLater(held, to.app.games.tuneSnapshot);
    // Comes after the merge, as it overwrites the snapshot in memory that addLater has just read.
    to.app.games.tuneSnapshot = std::move(held);
}

void takeInOlderAutoTune(StoreTarget& to, const std::string& text, bool) {
    std::lock_guard lock(to.app.games.tuneLock);
    for (const auto& id : split(text, '\n')) {
        // Ids may be parted by blanks as well as line ends; a carriage return counts as a blank
        // and never becomes part of an id.
        std::istringstream words(id);
        for (std::string w; words >> w;) to.app.games.autoTune.insert(w);
    }
}

// Older game list: through the library's own add, with its duplicate test.
void takeInOlderLibrary(StoreTarget& to, const std::string& text, bool) {
    for (const auto& line : split(text, '\n')) {
        // Without this, the carriage return of a Windows line end would stick to the last field,
        // the exe name.
        auto f = split(withoutCr(line), '\t');
        f.resize(5);
        if (f[0].empty() || f[1].empty()) continue;
        GameLibrary::addOlder(to.app, {f[0], f[1], f[2], "", f[3], f[4]});
    }
}

}  // namespace

const StoreSection kAutoTune{"tune", writeAutoTune, readAutoTune};
const StoreSection kLibrary{"game", writeLibrary, readLibrary};
const StoreSection kSnapshot{"snap", writeSnapshot, readSnapshot};

const OlderFile kOlderAutoTune{OlderFile::DataFolder, "tunes.txt", takeInOlderAutoTune};
const OlderFile kOlderLibrary{OlderFile::DataFolder, "installed.txt", takeInOlderLibrary};
const OlderFile kOlderSnapshot{OlderFile::DataFolder, "tune_undo.txt"};

}  // namespace rgw::gamesStore
