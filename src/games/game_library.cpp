#include "games/game_library.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <deque>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "common/text.hpp"
#include "core/app.hpp"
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

bool samePath(std::string_view a, std::string_view b) {
    return !a.empty() && !b.empty() && trimmedPath(a) == trimmedPath(b);
}

bool sameGame(const GameEntry& a, const GameEntry& b) {
    return a.id == b.id || samePath(a.path, b.path);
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

std::string bestExe(platform::Files& files, const std::string& folder, std::initializer_list<std::string_view> hints) {
    constexpr int kDepth = 5;
    constexpr size_t kMaxFolders = 400;  // a game's own tree, not the drive
    std::vector<std::string> keys;
    for (auto h : hints)
        if (std::string k = alnumLower(h); k.size() >= 3) keys.push_back(std::move(k));
    // How well a file name fits the game: its title or folder, then an Unreal "…-Shipping" build.
    auto fit = [&](std::string_view name) {
        const std::string stem = alnumLower(name.substr(0, name.size() - 4));
        int best = endsWith(stem, "shipping") ? 1 : 0;
        for (const auto& k : keys) {
            if (stem == k) return 3;
            if (stem.size() >= 4 && (k.find(stem) != std::string::npos || stem.find(k) != std::string::npos)) best = 2;
        }
        return best;
    };
    struct Pick {
        std::string path;
        int fit = -1, depth = 0;
        uint64_t size = 0;
    } pick;
    std::deque<std::pair<std::string, int>> queue{{folder, 0}};
    size_t visited = 0;
    while (!queue.empty() && visited++ < kMaxFolders) {
        // Plain names, not a structured binding: older compilers can't capture those.
        const std::string dir = std::move(queue.front().first);
        const int depth = queue.front().second;
        queue.pop_front();
        files.list(dir, [&](const platform::DirEntry& e) {
            if (e.isDir) {
                if (!e.isLink && depth < kDepth && !holdsNoGameExe(e.name))
                    queue.emplace_back(joinPath(dir, e.name), depth + 1);
                return;
            }
            if (e.isLink || e.size == 0 || !endsWith(toLower(e.name), ".exe") || isHelperExe(e.name)) return;
            const int f = fit(e.name);
            // Better fit first, then nearer the top, then larger.
            if (f > pick.fit || (f == pick.fit && (depth < pick.depth || (depth == pick.depth && e.size > pick.size))))
                pick = {joinPath(dir, e.name), f, depth, e.size};
        });
    }
    return pick.path;
}

std::string gameExe(platform::Files& files, const std::string& folder, std::string_view knownId,
                    std::initializer_list<std::string_view> hints) {
    for (const auto& name : knownExeNames(knownId))
        if (std::string hit = findExe(files, folder, name, 5); !hit.empty()) return hit;
    return bestExe(files, folder, hints);
}

std::string realCase(platform::Files& files, const std::string& path) {
    if (path.size() < 3 || path[1] != ':' || path[2] != '\\') return path;
    std::string out = std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])))) + ":\\";
    bool listing = true;
    for (const auto& part : split(std::string_view(path).substr(3), '\\')) {
        if (part.empty()) continue;
        std::string found;
        if (listing)
            files.list(out, [&](const platform::DirEntry& e) {
                if (found.empty() && iequals(e.name, part)) found = e.name;
            });
        // Below a name the listing did not show, the rest stays as written.
        if (found.empty()) listing = false;
        out = joinPath(out, found.empty() ? part : found);
    }
    return out;
}

std::string shortHash(std::string_view text) {
    uint32_t h = 2166136261u;  // FNV-1a
    for (unsigned char c : text) h = (h ^ c) * 16777619u;
    char buf[9];
    std::snprintf(buf, sizeof buf, "%08x", h);
    return std::string(buf, 6);
}

std::string alnumLower(std::string_view s) {
    std::string out;
    for (char c : s)
        if (isAlnum(c)) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string generatedId(std::string_view prefix, std::string_view key) {
    constexpr size_t kWhole = 15;  // longer keys share their start too often ("Microsoft Flight Simulator …")
    const std::string slug = alnumLower(key);
    if (!slug.empty() && slug.size() <= kWhole) return std::string(prefix) + slug;
    return std::string(prefix) + slug.substr(0, 8) + (slug.empty() ? "" : "_") + shortHash(toLower(key));
}

bool isDrivePath(std::string_view p) {
    if (p.size() < 3 || !std::isalpha(static_cast<unsigned char>(p[0])) || p[1] != ':' || p[2] != '\\') return false;
    for (unsigned char c : p)
        if (c < 0x20) return false;
    for (const auto& part : split(p, '\\'))
        if (part == "..") return false;
    return true;
}

std::vector<std::string> gamingRootFolders(std::string_view data) {
    std::vector<std::string> out;
    if (data.size() < 8 || data.substr(0, 4) != "RGBX") return out;
    auto byte = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(data[i])); };
    const uint32_t count = byte(4) | byte(5) << 8 | byte(6) << 16 | byte(7) << 24;
    size_t i = 8;
    for (uint32_t n = 0; n < std::min<uint32_t>(std::max<uint32_t>(count, 1), 16) && i + 1 < data.size(); ++n) {
        std::string folder;
        bool ended = false;
        for (; i + 1 < data.size(); i += 2) {
            uint32_t u = byte(i) | byte(i + 1) << 8;
            if (u == 0) {
                i += 2, ended = true;
                break;
            }
            if (u >= 0xD800 && u < 0xDC00 && i + 3 < data.size()) {
                const uint32_t lo = byte(i + 2) | byte(i + 3) << 8;
                if (lo >= 0xDC00 && lo < 0xE000) u = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00), i += 2;
            }
            appendUtf8(folder, u == '/' ? '\\' : u);
        }
        if (!ended) break;
        while (!folder.empty() && folder.front() == '\\') folder.erase(0, 1);
        // A folder on that same drive: no drive letter, no way up.
        if (!folder.empty() && folder.find(':') == std::string::npos && isDrivePath("C:\\" + folder))
            out.push_back(folder);
    }
    return out;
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

std::string steamPath(App& app) {
    auto v = app.pc.registry.get(platform::Hive::CurrentUser, "Software\\Valve\\Steam", "SteamPath");
    if (!v || (v->type != platform::RegType::String && v->type != platform::RegType::ExpandString) || v->text.empty())
        return "C:\\Program Files (x86)\\Steam";
    std::string p = v->text.substr(0, 259);
    for (char& c : p)
        if (c == '/') c = '\\';
    return p;
}

std::string backslashed(std::string p) {
    std::replace(p.begin(), p.end(), '/', '\\');
    while (p.size() > 3 && p.back() == '\\') p.pop_back();
    return p;
}

// A JSON file's object, or an empty one when it is missing or not JSON.
nlohmann::json readJson(App& app, const std::string& path) {
    auto text = app.pc.files.readCapped(path, 1 << 20, nullptr);
    if (!text) return nlohmann::json::object();
    auto j = nlohmann::json::parse(*text, nullptr, false);
    return j.is_object() ? j : nlohmann::json::object();
}

std::string jsonText(const nlohmann::json& j, const char* key) {
    auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// A line "key: value" of a flat YAML file, without its quotes.
std::string yamlValue(std::string_view text, std::string_view key) {
    for (auto line : split(text, '\n')) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        if (!startsWith(line, std::string(key) + ":")) continue;
        std::string_view v = std::string_view(line).substr(key.size() + 1);
        while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
        if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
            v = v.substr(1, v.size() - 2);
        return std::string(v);
    }
    return {};
}

class Scan {
public:
    explicit Scan(App& app) : app_(app), files_(app.pc.files) {}
    std::vector<GameEntry> list;

    // knownId: the fixed id the title or executable names; ownId: the launcher's
    // own id, taken when the fixed one already stands for another install.
    void add(const std::string& knownId, const std::string& ownId, std::string name, std::string cover,
             std::string path, std::string exe) {
        GameEntry e{"", flattenControls(name), std::move(cover), "", std::move(path), std::move(exe)};
        for (const auto& g : list)
            if (games::samePath(g.path, e.path)) return;
        auto taken = [&](const std::string& id) {
            return std::any_of(list.begin(), list.end(), [&](const GameEntry& g) { return g.id == id; });
        };
        for (const auto& id : {knownId, ownId})
            if (!id.empty() && !taken(id)) {
                e.id = id;
                break;
            }
        if (e.id.empty()) e.id = ownId + "_" + games::shortHash(toLower(e.path));
        addTo(app_, list, std::move(e));
    }

    void steam() {
        const std::string base = games::realCase(files_, steamPath(app_));
        std::vector<std::string> roots = {joinPath(base, "steamapps")};
        // Steam keeps the list in steamapps and, since 2021, also in config.
        for (const char* at : {"steamapps\\libraryfolders.vdf", "config\\libraryfolders.vdf"})
            if (auto vdf = files_.readCapped(joinPath(base, at), 1 << 20, nullptr))
                for (const auto& r : games::libraryRoots(*vdf)) {
                    const std::string real = games::realCase(files_, r);
                    if (std::none_of(roots.begin(), roots.end(),
                                     [&](const std::string& x) { return iequals(x, real); }))
                        roots.push_back(real);
                }
        // A library that cannot be read (its folder included: the list names any path) ends that library only.
        for (const auto& root : roots) oneSource([&] { steamRoot(root); });
    }

    void steamRoot(const std::string& root) {
        if (!folderExists(app_, root)) return;
        for (const auto& e : listFolder(app_, root)) {
            const std::string lower = toLower(e.name);
            if (e.isDir || !startsWith(lower, "appmanifest_") || !endsWith(lower, ".acf")) continue;
            const auto text = files_.readCapped(joinPath(root, e.name), 1 << 20, nullptr);
            if (!text) continue;
            const auto m = games::readManifest(*text);
            if (m.appId.empty() || m.installDir.empty() || isNonGameFolder(m.name) || games::isSteamTool(m.appId))
                continue;
            const std::string folder = joinPath(joinPath(root, "common"), m.installDir);
            if (!folderExists(app_, folder)) continue;
            std::string known = games::knownIdForTitle(m.name);
            const std::string exe = games::gameExe(files_, folder, known, {m.name, m.installDir});
            if (known.empty()) known = games::knownIdForExe(fileName(exe));
            add(known, "st" + m.appId, m.name, games::steamCoverFor(app_.settings.steamImageHost, m.appId),
                games::realCase(files_, folder), exe);
        }
    }

    std::string epicManifests() {
        auto v =
            app_.pc.registry.get(platform::Hive::CurrentUser, "Software\\Epic Games\\EpicGamesLauncher", "AppDataPath");
        if (v && v->type == platform::RegType::String && games::isDrivePath(backslashed(v->text)))
            return joinPath(backslashed(v->text), "Manifests");
        const std::string data = app_.pc.shell.knownFolder(KnownFolder::ProgramData);
        return data.empty() ? "" : joinPath(data, "Epic\\EpicGamesLauncher\\Data\\Manifests");
    }

    void epic() {
        const std::string dir = epicManifests();
        if (dir.empty() || !sourceFolderExists(app_, dir)) return;
        oneSource([&] {
            for (const auto& f : listFolder(app_, dir))
                if (!f.isDir && endsWith(toLower(f.name), ".item")) epicGame(readJson(app_, joinPath(dir, f.name)));
        });
    }

    void epicGame(const nlohmann::json& m) {
        if (auto partial = m.find("bIsIncompleteInstall"); partial != m.end() && partial->is_boolean() && *partial)
            return;
        const std::string appName = jsonText(m, "AppName");
        const std::string mainGame = jsonText(m, "MainGameAppName");
        if (appName.empty() || startsWith(appName, "UE_") || (!mainGame.empty() && mainGame != appName)) return;
        // The launcher files engines, plugins and other add-ons under their own categories.
        if (auto cats = m.find("AppCategories"); cats != m.end() && cats->is_array()) {
            bool game = false;
            for (const auto& c : *cats)
                if (c.is_string()) {
                    const std::string cat = toLower(c.get<std::string>());
                    if (cat == "engines" || cat == "plugins") return;
                    game = game || cat == "games";
                }
            if (!game) return;
        }
        const std::string install = backslashed(jsonText(m, "InstallLocation"));
        if (!games::isDrivePath(install) || !folderExists(app_, install)) return;
        const std::string folder = games::realCase(files_, install);
        std::string name = jsonText(m, "DisplayName");
        if (name.empty()) name = fileName(folder);
        std::string known = games::knownIdForTitle(name);
        std::string exe;
        // The launcher starts this file; a path that leaves the install folder is not taken.
        const std::string launch = backslashed(jsonText(m, "LaunchExecutable"));
        if (!launch.empty() && !games::isDrivePath(launch) && launch.find(':') == std::string::npos &&
            games::isDrivePath(joinPath(folder, launch)) && files_.type(joinPath(folder, launch)) == PathType::File)
            exe = games::realCase(files_, joinPath(folder, launch));
        if (exe.empty()) exe = games::gameExe(files_, folder, known, {name, fileName(folder)});
        if (known.empty()) known = games::knownIdForExe(fileName(exe));
        add(known, games::generatedId("ep_", appName), name, "", folder, exe);
    }

    // Every place the Xbox app installs to: the .GamingRoot at each fixed drive's root.
    std::vector<std::string> xboxRoots() {
        std::vector<std::string> roots;
        for (const auto& drive : files_.fixedDrives())
            if (auto data = files_.readCapped(joinPath(drive, ".GamingRoot"), 64 * 1024, nullptr))
                for (const auto& f : games::gamingRootFolders(*data)) roots.push_back(joinPath(drive, f));
        const std::string older = "C:\\XboxGames";
        if (std::none_of(roots.begin(), roots.end(), [&](const std::string& r) { return iequals(r, older); }))
            roots.push_back(older);
        return roots;
    }

    void xbox() {
        for (const auto& root : xboxRoots())
            if (sourceFolderExists(app_, root)) oneSource([&] { xboxGames(games::realCase(files_, root)); });
    }

    // The package name the Xbox app installed the game as, from its manifest.
    std::string packageName(const std::string& content) {
        auto xml = files_.readCapped(joinPath(content, "appxmanifest.xml"), 1 << 20, nullptr);
        if (!xml) return {};
        const size_t at = xml->find("<Identity");
        if (at == std::string::npos) return {};
        const std::string tag = xml->substr(at, xml->find('>', at) - at);
        const size_t n = tag.find(" Name=\"");
        if (n == std::string::npos) return {};
        const size_t end = tag.find('"', n + 7);
        return end == std::string::npos ? "" : tag.substr(n + 7, end - n - 7);
    }

    void xboxGames(const std::string& root) {
        for (const auto& e : listFolder(app_, root)) {
            // A game moved behind a junction is read through it.
            if (!e.isDir || isNonGameFolder(e.name)) continue;
            const std::string folder = joinPath(root, e.name);
            const std::string content = joinPath(folder, "Content");
            const std::string top = folderExists(app_, content) ? content : folder;
            std::string known = games::knownIdForTitle(e.name);
            const std::string exe = games::gameExe(files_, top, known, {e.name});
            if (exe.empty()) continue;
            if (known.empty()) known = games::knownIdForExe(fileName(exe));
            const std::string package = packageName(top);
            add(known, games::generatedId("xb_", package.empty() ? e.name : package), e.name, "", folder, exe);
        }
    }

    // Riot's own record of each product it installed.
    void riot() {
        const std::string data = app_.pc.shell.knownFolder(KnownFolder::ProgramData);
        if (data.empty()) return;
        const std::string meta = joinPath(data, "Riot Games\\Metadata");
        if (!sourceFolderExists(app_, meta)) return;
        oneSource([&] {
            for (const auto& e : listFolder(app_, meta)) {
                const std::string product = e.name.substr(0, e.name.find('.'));
                if (!e.isDir || iequals(product, "riot_client")) continue;
                auto yaml = files_.readCapped(joinPath(joinPath(meta, e.name), e.name + ".product_settings.yaml"),
                                              1 << 20, nullptr);
                if (!yaml) continue;
                const std::string install = backslashed(yamlValue(*yaml, "product_install_full_path"));
                if (!games::isDrivePath(install) || !folderExists(app_, install)) continue;
                const std::string folder = games::realCase(files_, install);
                std::string name = yamlValue(*yaml, "shortcut_name");
                if (endsWith(toLower(name), ".lnk")) name.resize(name.size() - 4);
                if (name.empty()) name = product;
                std::string known = games::knownIdForTitle(name);
                const std::string exe = games::gameExe(files_, folder, known, {name, product});
                if (known.empty()) known = games::knownIdForExe(fileName(exe));
                add(known, games::generatedId("riot_", product), name, "", folder, exe);
            }
        });
    }

    void minecraft() {
        auto& shell = app_.pc.shell;
        const std::string roaming = shell.knownFolder(KnownFolder::RoamingAppData);
        const std::string local = shell.knownFolder(KnownFolder::LocalAppData);
        if (!roaming.empty()) {
            const std::string mc = joinPath(roaming, ".minecraft");
            if (sourceFolderExists(app_, mc)) {
                // The launcher starts the game with the Java it keeps in its runtime folder.
                std::string exe = findExe(files_, joinPath(mc, "runtime"), "javaw.exe", 5);
                if (exe.empty() && !local.empty())
                    exe = findExe(
                        files_,
                        joinPath(local, "Packages\\Microsoft.4297127D64EC6_8wekyb3d8bbwe\\LocalCache\\Local\\runtime"),
                        "javaw.exe", 5);
                if (const std::string x86 = shell.knownFolder(KnownFolder::ProgramFilesX86);
                    exe.empty() && !x86.empty())
                    exe = findExe(files_, joinPath(x86, "Minecraft Launcher"), "MinecraftLauncher.exe", 1);
                if (!exe.empty()) add("mc", "mc_java", "Minecraft", "", mc, exe);
            }
        }
        // CurseForge keeps its Minecraft folder in its settings; the default is in the profile.
        std::string cf;
        if (!roaming.empty()) {
            const auto settings = readJson(app_, joinPath(roaming, "CurseForge\\settings.json"));
            if (auto m = settings.find("minecraft"); m != settings.end() && m->is_object())
                cf = backslashed(jsonText(*m, "moddingFolder"));
        }
        const std::string profile = shell.knownFolder(KnownFolder::Profile);
        if (!games::isDrivePath(cf)) cf = profile.empty() ? "" : joinPath(profile, "curseforge\\minecraft");
        if (cf.empty() || !sourceFolderExists(app_, cf)) return;
        cf = games::realCase(files_, cf);
        std::string exe = findExe(files_, joinPath(cf, "Install\\runtime"), "javaw.exe", 5);
        if (exe.empty()) exe = findExe(files_, cf, "javaw.exe", 5);
        if (!exe.empty()) add("mc", "cf_minecraft", "Minecraft (CurseForge)", "", cf, exe);
    }

    void roblox() {
        const std::string local = app_.pc.shell.knownFolder(KnownFolder::LocalAppData);
        if (local.empty()) return;
        const std::string roblox = joinPath(local, "Roblox");
        if (!sourceFolderExists(app_, roblox)) return;
        std::string exe = findExe(files_, roblox, "RobloxPlayerBeta.exe", 3);
        if (!exe.empty()) add("", "stroblox", "Roblox", "", roblox, exe);
    }

private:
    App& app_;
    platform::Files& files_;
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
    const std::string letters = games::alnumLower(name).substr(0, 18);
    // A name with no ASCII letter or digit ("Мор (Утопия)") is told apart by its hash.
    return "usr_" + (letters.empty() ? games::shortHash(name) : letters);
}

namespace {

// Blanks and control characters at both ends; the quotes Explorer's "Copy as path" adds.
std::string_view trimmed(std::string_view s, bool quotes) {
    auto trim = [](std::string_view& v) {
        while (!v.empty() && static_cast<unsigned char>(v.front()) <= 32) v.remove_prefix(1);
        while (!v.empty() && static_cast<unsigned char>(v.back()) <= 32) v.remove_suffix(1);
    };
    trim(s);
    if (quotes && s.size() >= 2 && s.front() == '"' && s.back() == '"') {
        s = s.substr(1, s.size() - 2);
        trim(s);
    }
    return s;
}

size_t characters(std::string_view utf8) {
    return static_cast<size_t>(
        std::count_if(utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

}  // namespace

void addCustom(App& app, const std::string& rawName, const std::string& rawFolder, const std::string& cover) {
    const std::string name = flattenControls(trimmed(rawName, false));
    const std::string folder(trimmed(rawFolder, true));
    if (characters(name) < 2) {
        app.notices.issue("Enter a game name.");
        return;
    }
    GameEntry e{customId(name), name, cover, "", folder, ""};
    if (folder.empty())
        e.path = "custom:" + e.name;
    else if (app.pc.files.type(folder) == PathType::Directory)
        e.exe = games::bestExe(app.pc.files, folder, {name, fileName(folder)});
    AddResult result;
    {
        std::lock_guard lock(app.games.libraryLock);
        // Another name with the same letters ("Halo: 2" beside "Halo 2") gets an id of its own.
        for (const auto& g : app.games.library)
            if (g.id == e.id && g.name != e.name) {
                e.id = "usr_" + games::alnumLower(name).substr(0, 11) + "_" + games::shortHash(name);
                break;
            }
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
        s.riot();
        s.minecraft();
        s.roblox();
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
