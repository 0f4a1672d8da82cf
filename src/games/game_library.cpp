#include "games/game_library.hpp"

#include <cctype>
#include <limits>
#include <stdexcept>

#include "app/app.hpp"
#include "common/text.hpp"
#include "games/game_tables.hpp"
#include "persistence/store_file.hpp"

namespace rgw {

using platform::FileError;
using platform::KnownFolder;
using platform::PathType;

namespace games {

namespace {

std::string trimmedPath(std::string_view p) {
    while (!p.empty() && p.back() == '\\') p.remove_suffix(1);
    return toLower(p);
}

bool isAlnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

}  // namespace

bool pathWithin(std::string_view path, std::string_view folder) {
    const std::string f = trimmedPath(folder);
    if (f.empty()) return false;
    const std::string p = toLower(path);
    return p == f || startsWith(p, f + "\\");
}

bool sameGame(const GameEntry& a, const GameEntry& b) {
    return a.id == b.id || (!a.path.empty() && !b.path.empty() && trimmedPath(a.path) == trimmedPath(b.path));
}

std::string findExe(platform::Files& files, const std::string& folder, const std::string& exeName, int depth) {
    if (depth < 0 || folder.empty() || files.type(folder) != PathType::Directory) return {};
    std::vector<platform::DirEntry> entries;
    const FileError err = files.list(folder, [&](const platform::DirEntry& e) { entries.push_back(e); });
    if (err != FileError::None) return {};
    for (const auto& e : entries)
        if (!e.isDir && !e.isLink && iequals(e.name, exeName)) return joinPath(folder, e.name);
    if (depth == 0) return {};
    for (const auto& e : entries) {
        if (!e.isDir || e.isLink) continue;
        const std::string lower = toLower(e.name);
        if (lower == "engine" || lower == "saved" || lower == "intermediate") continue;
        // The depth is the caller's constant, never the folder's, so the recursion stays shallow.
        std::string hit = findExe(files, joinPath(folder, e.name), exeName, depth - 1);
        if (!hit.empty()) return hit;
    }
    return {};
}

std::string largestExe(platform::Files& files, const std::string& folder) {
    if (folder.empty() || files.type(folder) != PathType::Directory) return {};
    std::string best;
    uint64_t bestSize = 0;
    const FileError err = files.list(folder, [&](const platform::DirEntry& e) {
        if (e.isDir || e.isLink || !endsWith(toLower(e.name), ".exe") || isAuxiliaryExe(e.name)) return;
        if (e.size > bestSize) {
            bestSize = e.size;
            best = joinPath(folder, e.name);
        }
    });
    return err == FileError::None ? best : std::string();
}

std::string locateKnownExe(App& app, const std::vector<std::string>& names) {
    auto& shell = app.pc.shell;
    const std::string local = shell.knownFolder(KnownFolder::LocalAppData);
    const std::string profile = shell.knownFolder(KnownFolder::Profile);
    const std::string roaming = shell.knownFolder(KnownFolder::RoamingAppData);
    std::vector<std::string> roots = {
        "C:\\Program Files (x86)\\Steam\\steamapps\\common",
        "C:\\Program Files\\Steam\\steamapps\\common",
        "D:\\SteamLibrary\\steamapps\\common",
        "D:\\Steam\\steamapps\\common",
        "C:\\Program Files\\Epic Games",
        "C:\\Program Files (x86)\\Epic Games",
    };
    if (!local.empty()) roots.push_back(joinPath(local, "Riot Games")), roots.push_back(joinPath(local, "Packages"));
    if (!profile.empty())
        roots.push_back(joinPath(profile, "curseforge\\minecraft")), roots.push_back(joinPath(profile, "curseforge"));
    if (!roaming.empty()) roots.push_back(joinPath(roaming, ".minecraft"));
    for (auto f : {KnownFolder::ProgramFiles, KnownFolder::ProgramFilesX86})
        if (std::string p = shell.knownFolder(f); !p.empty()) roots.push_back(p);
    for (const auto& name : names)
        for (const auto& root : roots)
            if (std::string hit = findExe(app.pc.files, root, name, 5); !hit.empty()) return hit;
    return {};
}

}  // namespace games

namespace GameLibrary {

namespace {

using games::findExe;
using games::isNonGameFolder;
using games::knownGameId;
using games::largestExe;

// A source's own folder exists but its status cannot be read: the scan stops.
struct BadFolder : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A folder inside one source's walk cannot be read: that source ends, the scan goes on.
struct SourceEnded {};

// Whether a source's own folder exists; a status that cannot be read is not "missing".
bool sourceFolderExists(App& app, const std::string& path) {
    const auto st = app.pc.files.status(path);
    if (st.error != FileError::None && st.error != FileError::NotFound) throw BadFolder(path);
    return st.type == PathType::Directory;
}

// Whether a folder met during a source's walk exists.
bool folderExists(App& app, const std::string& path) {
    const auto st = app.pc.files.status(path);
    if (st.error != FileError::None && st.error != FileError::NotFound) throw SourceEnded{};
    return st.type == PathType::Directory;
}

std::vector<platform::DirEntry> listFolder(App& app, const std::string& path) {
    std::vector<platform::DirEntry> out;
    if (app.pc.files.list(path, [&](const platform::DirEntry& e) { out.push_back(e); }) != FileError::None)
        throw SourceEnded{};
    return out;
}

// Runs one source (a Steam library, Epic's or Xbox's games); an error inside it ends that source only.
template <typename Walk>
void oneSource(Walk&& walk) {
    try {
        walk();
    } catch (const SourceEnded&) {
    }
}

std::string slug(std::string prefix, std::string_view name, size_t maxLength) {
    for (char c : name) {
        if (prefix.size() >= maxLength) break;
        if (games::isAlnum(c)) prefix += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return prefix;
}

std::string steamPath(App& app) {
    auto v = app.pc.registry.get(platform::Hive::CurrentUser, "Software\\Valve\\Steam", "SteamPath");
    if (!v || (v->type != platform::RegType::String && v->type != platform::RegType::ExpandString) || v->text.empty())
        return "C:\\Program Files (x86)\\Steam";
    std::string p = v->text.substr(0, 259);
    for (char& c : p)
        if (c == '/') c = '\\';
    return p;
}

class Scan {
public:
    explicit Scan(App& app) : app_(app) {}
    std::vector<GameEntry> list;

    void add(std::string id, std::string name, std::string cover, std::string path, std::string exe) {
        addTo(app_, list, {std::move(id), std::move(name), std::move(cover), "", std::move(path), std::move(exe)});
    }

    void steam() {
        const std::string base = steamPath(app_);
        std::vector<std::string> roots = {joinPath(base, "steamapps")};
        const std::string vdfPath = joinPath(base, "steamapps\\libraryfolders.vdf");
        if (auto vdf = app_.pc.files.read(vdfPath)) {
            auto more = games::libraryRoots(*vdf);
            roots.insert(roots.end(), more.begin(), more.end());
        }
        // A library that cannot be read (its folder included: the list names any path) ends that library only.
        for (const auto& root : roots) oneSource([&] { steamRoot(root); });
    }

    void steamRoot(const std::string& root) {
        if (!folderExists(app_, root)) return;
        for (const auto& e : listFolder(app_, root)) {
            const std::string lower = toLower(e.name);
            if (e.isDir || !startsWith(lower, "appmanifest_") || !endsWith(lower, ".acf")) continue;
            const auto text = app_.pc.files.read(joinPath(root, e.name));
            if (!text) continue;
            const auto m = games::readManifest(*text);
            if (m.appId.empty() || isNonGameFolder(m.name) || m.installDir.empty()) continue;
            const std::string folder = joinPath(joinPath(root, "common"), m.installDir);
            if (!folderExists(app_, folder)) continue;
            const std::string exe = largestExe(app_.pc.files, folder);
            std::string id = knownGameId(m.name, fileName(exe));
            if (id.empty()) id = "st" + m.appId;
            add(id, m.name, games::steamCoverFor(app_.settings.steamImageHost, m.appId), folder, exe);
        }
    }

    void epic() {
        const std::string fortnite = "C:\\Program Files\\Epic Games\\Fortnite";
        if (sourceFolderExists(app_, fortnite))
            add("fn", "Fortnite", "", fortnite,
                findExe(app_.pc.files, fortnite, "FortniteClient-Win64-Shipping.exe", 3));
        const std::string root = "C:\\Program Files\\Epic Games";
        if (sourceFolderExists(app_, root)) oneSource([&] { epicGames(root); });
    }

    void epicGames(const std::string& root) {
        for (const auto& e : listFolder(app_, root)) {
            const std::string lower = toLower(e.name);
            if (!e.isDir || e.isLink || lower.find("launcher") != std::string::npos || lower == "directxredist")
                continue;
            std::string id = knownGameId(e.name, "");
            if (id.empty()) id = slug("ep_", e.name, 18);
            const std::string folder = joinPath(root, e.name);
            add(id, e.name, "", folder, largestExe(app_.pc.files, folder));
        }
    }

    void xbox() {
        const std::string root = "C:\\XboxGames";
        if (sourceFolderExists(app_, root)) oneSource([&] { xboxGames(root); });
    }

    void xboxGames(const std::string& root) {
        for (const auto& e : listFolder(app_, root)) {
            if (!e.isDir || e.isLink || isNonGameFolder(e.name)) continue;
            const std::string folder = joinPath(root, e.name);
            const std::string content = joinPath(folder, "Content");
            const std::string exe = largestExe(app_.pc.files, folderExists(app_, content) ? content : folder);
            if (exe.empty()) continue;
            std::string id = knownGameId(e.name, fileName(exe));
            if (id.empty()) id = slug("xb_", e.name, 18);
            add(id, e.name, "", folder, exe);
        }
    }

    void launchers() {
        auto& files = app_.pc.files;
        const std::string local = app_.pc.shell.knownFolder(KnownFolder::LocalAppData);
        if (!local.empty()) {
            const std::string riot = joinPath(local, "Riot Games"), roblox = joinPath(local, "Roblox");
            if (sourceFolderExists(app_, riot))
                add("val", "Valorant", "", riot, findExe(files, riot, "VALORANT-Win64-Shipping.exe", 3));
            if (sourceFolderExists(app_, roblox))
                add("stroblox", "Roblox", "", roblox, findExe(files, roblox, "RobloxPlayerBeta.exe", 3));
        }
        const std::string profile = app_.pc.shell.knownFolder(KnownFolder::Profile);
        if (!profile.empty()) {
            const std::string cf = joinPath(profile, "curseforge\\minecraft");
            if (sourceFolderExists(app_, cf))
                add("mc", "Minecraft (CurseForge)", "", cf, findExe(files, cf, "javaw.exe", 3));
        }
    }

private:
    App& app_;
};

// The scanned games, then the hand-added ones in their old order. A hand-added
// game gives way only to a scanned entry of the same game; when the list is
// full, scanned games are the ones left out.
std::vector<GameEntry> withHandAdded(std::vector<GameEntry> scanned, const std::vector<GameEntry>& handAdded) {
    std::vector<GameEntry> hand;
    for (const auto& g : handAdded) appendUnique(hand, g);
    std::vector<bool> shadowed(hand.size(), false);  // a scanned entry already stands for it
    size_t handLeft = hand.size();
    std::vector<GameEntry> out;
    for (auto& g : scanned) {
        size_t nowShadowed = 0;
        for (size_t i = 0; i < hand.size(); ++i) nowShadowed += !shadowed[i] && games::sameGame(g, hand[i]);
        if (out.size() + 1 + handLeft - nowShadowed > GamesState::kMaxGames) continue;
        if (appendUnique(out, std::move(g)) != AddResult::Added) continue;
        for (size_t i = 0; i < hand.size(); ++i)
            if (!shadowed[i] && games::sameGame(out.back(), hand[i])) shadowed[i] = true;
        handLeft -= nowShadowed;
    }
    for (auto& g : hand) appendUnique(out, std::move(g));
    return out;
}

}  // namespace

AddResult addTo(App& app, std::vector<GameEntry>& list, GameEntry e) {
    if (e.name.empty() || e.path.empty()) return AddResult::Empty;
    if (e.cover.empty()) e.cover = games::localCover(e.name);
    if (e.cover.empty()) e.cover = games::steamCoverUrl(app.settings.steamImageHost, e.name);
    return appendUnique(list, std::move(e));
}

AddResult appendUnique(std::vector<GameEntry>& list, GameEntry e) {
    e.icon.clear();
    for (const auto& g : list)
        if (games::sameGame(g, e)) return AddResult::Duplicate;
    if (list.size() >= GamesState::kMaxGames) return AddResult::Full;
    list.push_back(std::move(e));
    return AddResult::Added;
}

bool addOlder(App& app, GameEntry entry) {
    if (entry.id.empty() || entry.name.empty()) return false;
    std::lock_guard lock(app.games.libraryLock);
    return appendUnique(app.games.library, std::move(entry)) == AddResult::Added;
}

bool add(App& app, GameEntry entry) {
    std::lock_guard lock(app.games.libraryLock);
    return addTo(app, app.games.library, std::move(entry)) == AddResult::Added;
}

std::string customId(std::string_view name) {
    std::string id = slug("usr_", name, 22);
    return id == "usr_" ? "usr_game" : id;
}

void addCustom(App& app, const std::string& rawName, const std::string& folder, const std::string& cover) {
    std::string_view name = rawName;
    while (!name.empty() && static_cast<unsigned char>(name.front()) <= 32) name.remove_prefix(1);
    while (!name.empty() && static_cast<unsigned char>(name.back()) <= 32) name.remove_suffix(1);
    if (name.size() < 2) {
        app.notices.issue("Enter a game name.");
        return;
    }
    GameEntry e{customId(name), std::string(name), cover, "", folder, ""};
    if (folder.empty())
        e.path = "custom:" + e.name;
    else if (app.pc.files.type(folder) == PathType::Directory)
        e.exe = largestExe(app.pc.files, folder);
    AddResult result;
    {
        std::lock_guard lock(app.games.libraryLock);
        result = addTo(app, app.games.library, e);
    }
    if (result != AddResult::Added) {
        // Say why, rather than claim it was added.
        if (result == AddResult::Duplicate)
            app.notices.notice(e.name + " is already in your games.");
        else
            app.notices.notice("Your games list is full (" + std::to_string(GamesState::kMaxGames) +
                               "). Remove one first.");
        return;
    }
    StoreFile::save(app);
    app.notices.done("Added " + e.name + " \u2014 shows in Games and Audio.");
}

void removeCustom(App& app, const std::string& id) {
    if (!startsWith(id, "usr_")) {
        app.notices.notice("Only games you added can be removed.");
        return;
    }
    size_t removed = 0;
    {
        std::lock_guard lock(app.games.libraryLock);
        auto& l = app.games.library;
        const size_t before = l.size();
        std::erase_if(l, [&](const GameEntry& g) { return g.id == id; });
        removed = before - l.size();
    }
    if (removed == 0) {
        app.notices.notice("Game not found.");
        return;
    }
    StoreFile::save(app);
    app.notices.done("Removed custom game.");
}

void scan(App& app) {
    app.notices.plain("Scanning Steam, Epic, Riot, Xbox, CurseForge...");
    Scan s(app);
    try {
        s.steam();
        s.epic();
        s.xbox();
        s.launchers();
    } catch (const std::exception&) {
        // The list and the store stay as they were: nothing is lost.
        app.notices.issue("Game scan hit a bad folder and stopped. Try again.");
        return;
    }
    size_t count = 0;
    {
        std::lock_guard lock(app.games.libraryLock);
        std::vector<GameEntry> handAdded;
        for (const auto& g : app.games.library)
            if (startsWith(g.id, "usr_")) handAdded.push_back(g);
        app.games.library = withHandAdded(std::move(s.list), handAdded);
        count = app.games.library.size();
    }
    StoreFile::save(app);
    app.notices.done("Found " + std::to_string(count) + " games. Saved to Games and Audio.");
}

GameEntry find(App& app, const std::string& id) {
    std::lock_guard lock(app.games.libraryLock);
    for (const auto& g : app.games.library)
        if (g.id == id) return g;
    return {};
}

std::vector<GameEntry> entries(App& app) {
    std::lock_guard lock(app.games.libraryLock);
    return app.games.library;
}

}  // namespace GameLibrary

}  // namespace rgw
