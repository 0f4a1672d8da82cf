#include "persistence/store_file.hpp"

#include <cinttypes>
#include <cstdio>
#include <sstream>

#include "app/app.hpp"
#include "common/text.hpp"

namespace rgw {

using platform::PathType;

namespace {

constexpr size_t kMaxHealth = 56;

std::string field(std::string_view s) {
    return flattenControls(s);
}

// The stream's default float form: six significant digits.
std::string streamFloat(float f) {
    std::ostringstream o;
    o << f;
    return o.str();
}

void addGameUnchecked(App& app, GameEntry e) {
    std::lock_guard lock(app.games.libraryLock);
    if (app.games.library.size() < GamesState::kMaxGames) app.games.library.push_back(std::move(e));
}

std::string readOrEmpty(App& app, const std::string& path) {
    return app.pc.files.read(path).value_or(std::string());
}

void readSetLine(Settings& s, const std::string& rest) {
    std::istringstream in(rest);
    auto b = [&](bool& f) {
        int v;
        if (in >> v) f = v != 0;
    };
    auto fl = [&](float& f) {
        float v;
        if (in >> v) f = v;
    };
    b(s.dryRun), b(s.confirmClean), b(s.clearLogOnAction), b(s.rgbFadeEnabled), fl(s.rgbFadeSpeed);
    b(s.liveStats), b(s.autoRestorePoint), b(s.explainMode), b(s.gameLock), b(s.toasts), b(s.firstRunDone);
    b(s.scheduleOn);
    int hour;
    if (in >> hour) s.scheduleHour = hour;
    b(s.scanChrome), b(s.scanEdge), b(s.scanBrave), b(s.scanFirefox);
    fl(s.accentR), fl(s.accentG), fl(s.accentB);
    b(s.scanOperaGX), b(s.familyMode);
}

// Splits "name=value" after the section word; false without an "=".
bool nameValue(const std::string& rest, std::string& name, std::string& value) {
    const size_t eq = rest.find('=');
    if (eq == std::string::npos) return false;
    name = rest.substr(0, eq);
    value = rest.substr(eq + 1);
    return true;
}

AudioProfile profileFrom(const std::vector<std::string>& f) {
    AudioProfile p;
    p.id = f[0], p.name = f[1], p.game = f[2], p.style = f[3];
    p.loudness = f[4] == "1", p.sonic = f[5] == "1", p.raw = f[6] == "1";
    p.duck = static_cast<int>(leadingInt(f[7]));
    return p;
}

}  // namespace

std::string StoreFile::render(App& app) {
    const Settings& s = app.settings;
    std::string out = "RGW1\n";
    out += format("set %d %d %d %d %s %d %d %d %d %d %d %d %d %d %d %d %d %s %s %s %d %d\n", s.dryRun, s.confirmClean,
                  s.clearLogOnAction, s.rgbFadeEnabled, streamFloat(s.rgbFadeSpeed).c_str(), s.liveStats,
                  s.autoRestorePoint, s.explainMode, s.gameLock, s.toasts, s.firstRunDone, s.scheduleOn, s.scheduleHour,
                  s.scanChrome, s.scanEdge, s.scanBrave, s.scanFirefox, streamFloat(s.accentR).c_str(),
                  streamFloat(s.accentG).c_str(), streamFloat(s.accentB).c_str(), s.scanOperaGX, s.familyMode);
    out += format("sched %" PRId64 "\n", app.store.lastScheduledRun);
    for (const auto& w : s.whitelist) out += "white " + field(w) + "\n";
    {
        std::lock_guard lock(app.clean.lock);
        for (const auto& w : app.clean.history) out += format("week %" PRId64 " %" PRIu64 "\n", w.time, w.bytes);
    }
    for (const auto& h : app.store.health)
        out += format("health %" PRId64 " %d %d %d\n", h.time, h.ram, h.disk, h.ping);
    for (const auto& id : app.games.autoTune) out += "tune " + field(id) + "\n";
    {
        std::lock_guard lock(app.games.libraryLock);
        for (const auto& g : app.games.library)
            out += "game " + field(g.id) + "\t" + field(g.name) + "\t" + field(g.cover) + "\t" + field(g.path) + "\t" +
                   field(g.exe) + "\n";
    }
    {
        std::lock_guard lock(app.audio.lock);
        for (const auto& p : app.audio.profiles)
            out += "audio " + field(p.id) + "\t" + field(p.name) + "\t" + field(p.game) + "\t" + field(p.style) + "\t" +
                   (p.loudness ? "1" : "0") + "\t" + (p.sonic ? "1" : "0") + "\t" + (p.raw ? "1" : "0") + "\t" +
                   std::to_string(p.duck) + "\n";
    }
    const auto& d = app.discord;
    out += std::string("duser ") + (d.linked ? "1" : "0") + "\t" + field(d.linkName) + "\t" + field(d.linkId) + "\t" +
           field(d.linkAvatar) + "\n";
    out += format("rpc %d\ntray %d\n", s.rpc, s.trayClose);
    for (const auto& [k, v] : app.games.tuneSnapshot) out += "snap " + field(k) + "=" + field(v) + "\n";
    for (const auto& [k, v] : app.store.junkUndo) out += "junk " + field(k) + "=" + field(v) + "\n";
    return out;
}

bool StoreFile::parse(App& app, const std::string& text) {
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line.size() < 4 || !startsWith(line, "RGW1")) return false;

    Settings& s = app.settings;
    s.whitelist.clear();
    app.store.health.clear();
    app.games.autoTune.clear();
    app.games.tuneSnapshot.clear();
    app.store.junkUndo.clear();
    {
        std::lock_guard lock(app.clean.lock);
        app.clean.history.clear();
    }
    {
        std::lock_guard lock(app.games.libraryLock);
        app.games.library.clear();
    }
    {
        std::lock_guard lock(app.audio.lock);
        app.audio.profiles.clear();
    }

    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t sp = line.find(' ');
        if (sp == std::string::npos) continue;
        const std::string word = line.substr(0, sp);
        const std::string rest = line.substr(sp + 1);
        if (word == "set") {
            readSetLine(s, rest);
        } else if (word == "sched") {
            app.store.lastScheduledRun = leadingInt(rest);
        } else if (word == "white") {
            s.whitelist.push_back(rest);
        } else if (word == "week") {
            long long t = 0;
            unsigned long long b = 0;
            std::sscanf(rest.c_str(), "%lld %llu", &t, &b);
            std::lock_guard lock(app.clean.lock);
            app.clean.history.push_back({t, b});
        } else if (word == "health") {
            long long t = 0;
            int r = 0, dk = 0, p = 0;
            std::sscanf(rest.c_str(), "%lld %d %d %d", &t, &r, &dk, &p);
            app.store.health.push_back({t, r, dk, p});
        } else if (word == "tune") {
            app.games.autoTune.insert(rest);
        } else if (word == "game") {
            auto f = split(rest, '\t');
            f.resize(5);
            if (!f[0].empty() && !f[1].empty()) addGameUnchecked(app, {f[0], f[1], f[2], "", f[3], f[4]});
        } else if (word == "audio") {
            auto f = split(rest, '\t');
            if (f.size() < 8) continue;
            std::lock_guard lock(app.audio.lock);
            app.audio.profiles.push_back(profileFrom(f));
        } else if (word == "rpc") {
            s.rpc = leadingInt(rest) != 0;
        } else if (word == "tray") {
            s.trayClose = leadingInt(rest) != 0;
        } else if (word == "duser") {
            auto f = split(rest, '\t');
            f.resize(4);
            auto& d = app.discord;
            d.linked = f[0] == "1" && !f[1].empty();
            d.linkName = d.linked ? f[1] : "";
            d.linkId = d.linked ? f[2] : "";
            d.linkAvatar = d.linked ? f[3] : "";
        } else if (word == "snap" || word == "junk") {
            std::string name, value;
            if (!nameValue(rest, name, value)) continue;
            (word == "snap" ? app.games.tuneSnapshot : app.store.junkUndo)[name] = value;
        }
    }
    if (app.store.health.size() > kMaxHealth)
        app.store.health.erase(app.store.health.begin(), app.store.health.end() - kMaxHealth);
    app.store.loaded = true;
    return true;
}

void StoreFile::save(App& app) {
    std::lock_guard lock(app.store.lock);
    // Written beside and moved over, so a full disk or a crash mid-save keeps the old file.
    platform::writeFileAtomic(app.pc.files, app.dataFile("rgw.store"), render(app));
}

bool StoreFile::load(App& app) {
    auto text = app.pc.files.read(app.dataFile("rgw.store"));
    return text && parse(app, *text);
}

bool saveSettingsJson(App& app) {
    return platform::writeFileAtomic(app.pc.files, app.dataFile("settings.json"), settingsToJson(app.settings)) ==
           platform::FileError::None;
}

void saveSettingsAndStore(App& app) {
    saveSettingsJson(app);
    StoreFile::save(app);
}

bool loadSettingsJson(App& app, Settings& s) {
    const std::string path = app.dataFile("settings.json");
    if (app.pc.files.type(path) == PathType::None) {
        auto older = app.pc.files.read(app.exeFile("rigwarden_settings.txt"));
        if (!older || !applyOlderSettingsText(s, *older)) return false;
        return platform::writeFileAtomic(app.pc.files, path, settingsToJson(s)) == platform::FileError::None;
    }
    auto text = app.pc.files.read(path);
    return text && applySettingsJson(s, *text);
}

void migrateOlderFiles(App& app) {
    if (app.store.loaded) return;
    auto& files = app.pc.files;
    if (auto t = files.read(app.exeFile("rigwarden_settings.txt"))) applyOlderSettingsText(app.settings, *t);
    app.store.lastScheduledRun = leadingInt(readOrEmpty(app, app.exeFile("rigwarden_lastrun.txt")));

    for (const auto& id : split(readOrEmpty(app, app.dataFile("tunes.txt")), '\n')) {
        std::istringstream words(id);
        for (std::string w; words >> w;) app.games.autoTune.insert(w);
    }
    // Older game list: the duplicate test applies (same id, or same path ignoring case).
    for (auto line : split(readOrEmpty(app, app.dataFile("installed.txt")), '\n')) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        auto f = split(line, '\t');
        f.resize(5);
        if (f[0].empty() || f[1].empty()) continue;
        std::lock_guard lock(app.games.libraryLock);
        bool dup = false;
        for (const auto& g : app.games.library) dup = dup || g.id == f[0] || (!f[3].empty() && iequals(g.path, f[3]));
        if (!dup && app.games.library.size() < GamesState::kMaxGames)
            app.games.library.push_back({f[0], f[1], f[2], "", f[3], f[4]});
    }
    {
        std::istringstream in(readOrEmpty(app, app.exeFile("rigwarden_history.txt")));
        long long t;
        unsigned long long b;
        std::lock_guard lock(app.clean.lock);
        while (in >> t >> b) app.clean.history.push_back({t, b});
    }
    {
        std::istringstream in(readOrEmpty(app, app.exeFile("rigwarden_health.txt")));
        long long t;
        int r, d, p;
        while (in >> t >> r >> d >> p) app.store.health.push_back({t, r, d, p});
        if (app.store.health.size() > kMaxHealth)
            app.store.health.erase(app.store.health.begin(), app.store.health.end() - kMaxHealth);
    }
    for (auto line : split(readOrEmpty(app, app.dataFile("audio_profiles.txt")), '\n')) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        auto f = split(line, '\t');
        if (f.size() < 8) continue;
        std::lock_guard lock(app.audio.lock);
        app.audio.profiles.push_back(profileFrom(f));
    }
    {
        auto lines = split(readOrEmpty(app, app.dataFile("discord-link.txt")), '\n');
        lines.resize(4);
        for (auto& l : lines)
            if (!l.empty() && l.back() == '\r') l.pop_back();
        if (leadingInt(lines[0]) != 0 && !lines[1].empty()) {
            app.discord.linked = true;
            app.discord.linkId = lines[1];
            app.discord.linkName = lines[2];
            app.discord.linkAvatar = lines[3];
        }
    }

    StoreFile::save(app);
    for (const char* f : {"rigwarden_settings.txt", "rigwarden_history.txt", "rigwarden_lastrun.txt",
                          "rigwarden_health.txt", "rigwarden_log.txt"})
        files.removeFile(app.exeFile(f));
    for (const char* f : {"installed.txt", "tunes.txt", "audio_profiles.txt", "discord-link.txt", "dna.txt",
                          "tune_undo.txt", "junk_undo.txt"})
        files.removeFile(app.dataFile(f));
}

void loadPersistedState(App& app) {
    Settings fromJson = app.factoryDefaults;
    const bool jsonLoaded = loadSettingsJson(app, fromJson);
    if (!StoreFile::load(app)) migrateOlderFiles(app);
    if (jsonLoaded)
        app.settings = fromJson;
    else
        saveSettingsJson(app);
    // discord.json (account link configuration) is read by the Discord feature once it exists.
    app.store.loaded = true;
}

void exportProfile(App& app) {
    auto text = app.pc.files.read(app.dataFile("settings.json"));
    if (!text || app.pc.files.write(app.exeFile("rgw.profile"), *text) != platform::FileError::None) {
        app.notices.issue("Could not write rgw.profile");
        return;
    }
    app.notices.done("Profile exported to rgw.profile \u2014 copy that file to another PC.");
}

void importProfile(App& app) {
    const std::string profile = app.exeFile("rgw.profile");
    if (app.pc.files.type(profile) == PathType::None) {
        app.notices.notice("Put rgw.profile next to the exe first.");
        return;
    }
    auto text = app.pc.files.read(profile);
    if (!text ||
        platform::writeFileAtomic(app.pc.files, app.dataFile("settings.json"), *text) != platform::FileError::None) {
        app.notices.issue("Import failed.");
        return;
    }
    app.store.loaded = false;
    loadPersistedState(app);
    app.notices.done("Profile imported.");
}

}  // namespace rgw
