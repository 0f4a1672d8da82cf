#include "persistence/store_file.hpp"

#include <cinttypes>
#include <cstdio>
#include <sstream>

#include "app/app.hpp"
#include "common/text.hpp"
#include "discord/discord_config.hpp"
#include "games/game_library.hpp"
#include "games/tune_snapshot.hpp"
#include "persistence/store_records.hpp"

namespace rgw {

using platform::PathType;

namespace {

std::string field(std::string_view s) {
    return flattenControls(s);
}

// The stream's default float form: six significant digits.
std::string streamFloat(float f) {
    std::ostringstream o;
    o << f;
    return o.str();
}

AnsiToUtf8 ansiOf(App& app) {
    return [&app](std::string_view t) { return app.pc.system.ansiToUtf8(t); };
}

// One file read that tells a missing file from one that exists but cannot be read.
struct FileRead {
    enum State { Read, Missing, Unreadable } state = Missing;
    std::string text;
    platform::FileError error = platform::FileError::None;
};

FileRead readFile(App& app, const std::string& path) {
    platform::FileError err = platform::FileError::None;
    auto text = app.pc.files.read(path, &err);
    if (text) return {FileRead::Read, std::move(*text), err};
    if (err == platform::FileError::NotFound) return {FileRead::Missing, {}, err};
    return {FileRead::Unreadable, {}, err == platform::FileError::None ? platform::FileError::Other : err};
}

std::string why(const FileRead& r) {
    return platform::fileErrorText(r.error);
}

// Moves a file that could not be understood out of the way, keeping it beside
// its old name with the local time; empty when it could not be moved.
std::string setAside(App& app, const std::string& path) {
    const auto t = app.pc.clock.localNow();
    const std::string kept =
        path + format(".corrupt-%04d%02d%02d-%02d%02d%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
    if (app.pc.files.move(path, kept, false) != platform::FileError::None) return {};
    return fileName(kept);
}

// Replaces the in-memory records with those read; the live settings only when asked.
void applyRecords(App& app, StoreRecords&& r, bool withSettings) {
    if (withSettings) app.settings = std::move(r.settings);
    app.store.lastScheduledRun = r.lastScheduledRun;
    app.store.health = std::move(r.health);
    app.games.autoTune = std::move(r.autoTune);
    app.games.tuneSnapshot = std::move(r.tuneSnapshot);
    app.store.junkUndo = std::move(r.junkUndo);
    {
        std::lock_guard lock(app.clean.lock);
        app.clean.history = std::move(r.history);
    }
    {
        std::lock_guard lock(app.games.libraryLock);
        app.games.library = std::move(r.library);
    }
    {
        std::lock_guard lock(app.audio.lock);
        app.audio.profiles = std::move(r.profiles);
    }
    auto& d = app.discord;
    std::lock_guard lock(d.cardLock);
    d.linked = r.linked;
    d.linkName = std::move(r.linkName);
    d.linkId = std::move(r.linkId);
    d.linkAvatar = std::move(r.linkAvatar);
}

constexpr const char* kOlderExeFiles[] = {"rigwarden_settings.txt", "rigwarden_history.txt", "rigwarden_lastrun.txt",
                                          "rigwarden_health.txt", "rigwarden_log.txt"};
constexpr const char* kOlderDataFiles[] = {"installed.txt", "tunes.txt",     "audio_profiles.txt", "discord-link.txt",
                                           "dna.txt",       "tune_undo.txt", "junk_undo.txt"};

// The older files' texts, all read before any is used, so a migration takes
// them all or none.
struct OlderFiles {
    std::string settings, lastRun, tunes, installed, history, health, audio, link;
    bool hasSettings = false;
};

std::optional<OlderFiles> readOlderFiles(App& app, bool raiseIssue) {
    OlderFiles o;
    const AnsiToUtf8 ansi = ansiOf(app);
    const struct {
        std::string path;
        std::string* text;
    } files[] = {
        {app.exeFile("rigwarden_settings.txt"), &o.settings},
        {app.exeFile("rigwarden_lastrun.txt"), &o.lastRun},
        {app.dataFile("tunes.txt"), &o.tunes},
        {app.dataFile("installed.txt"), &o.installed},
        {app.exeFile("rigwarden_history.txt"), &o.history},
        {app.exeFile("rigwarden_health.txt"), &o.health},
        {app.dataFile("audio_profiles.txt"), &o.audio},
        {app.dataFile("discord-link.txt"), &o.link},
    };
    for (const auto& f : files) {
        const FileRead r = readFile(app, f.path);
        if (r.state == FileRead::Unreadable) {
            if (raiseIssue)
                app.notices.issue(fileName(f.path) + " could not be read (" + why(r) +
                                  "); the older files are kept and rgw.store is not written until they can be read.");
            return std::nullopt;
        }
        *f.text = fileText(r.text, ansi);
        if (f.text == &o.settings) o.hasSettings = r.state == FileRead::Read;
    }
    return o;
}

// Takes the older files' records in; their settings text goes into target.
void takeInOlderFiles(App& app, const OlderFiles& o, Settings& target) {
    if (o.hasSettings) applyOlderSettingsText(target, o.settings);
    app.store.lastScheduledRun = leadingInt(o.lastRun);

    for (const auto& id : split(o.tunes, '\n')) {
        std::istringstream words(id);
        for (std::string w; words >> w;) app.games.autoTune.insert(w);
    }
    // Older game list: through the library's own add, with its duplicate test.
    for (auto line : split(o.installed, '\n')) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        auto f = split(line, '\t');
        f.resize(5);
        if (f[0].empty() || f[1].empty()) continue;
        GameLibrary::addOlder(app, {f[0], f[1], f[2], "", f[3], f[4]});
    }
    {
        std::istringstream in(o.history);
        long long t;
        unsigned long long b;
        std::lock_guard lock(app.clean.lock);
        while (in >> t >> b) app.clean.history.push_back({t, b});
    }
    {
        std::istringstream in(o.health);
        long long t;
        int r, d, p;
        while (in >> t >> r >> d >> p) app.store.health.push_back({t, r, d, p});
        if (app.store.health.size() > kMaxHealthSamples)
            app.store.health.erase(app.store.health.begin(), app.store.health.end() - kMaxHealthSamples);
    }
    for (auto line : split(o.audio, '\n')) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        auto p = audioProfileFrom(line);
        if (!p) continue;
        std::lock_guard lock(app.audio.lock);
        app.audio.profiles.push_back(std::move(*p));
    }
    {
        auto lines = split(o.link, '\n');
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
}

void removeOlderFiles(App& app) {
    for (const char* f : kOlderExeFiles) app.pc.files.removeFile(app.exeFile(f));
    for (const char* f : kOlderDataFiles) app.pc.files.removeFile(app.dataFile(f));
}

enum class StoreRead { Loaded, Migrate, Held };

// Reads rgw.store into the App (its settings lines into target). A store that
// exists but cannot be read is held; one that cannot be understood is set
// aside and counts as missing, so the older files are migrated.
StoreRead readStore(App& app, Settings& target, bool raiseIssue) {
    const std::string path = app.dataFile("rgw.store");
    const FileRead r = readFile(app, path);
    if (r.state == FileRead::Unreadable) {
        if (raiseIssue)
            app.notices.issue("rgw.store could not be read (" + why(r) +
                              "); your games, audio profiles and history in it are kept, and nothing is saved over it "
                              "until it can be read.");
        return StoreRead::Held;
    }
    if (r.state == FileRead::Missing) return StoreRead::Migrate;
    if (auto records = parseStoreText(r.text, target, ansiOf(app))) {
        target = records->settings;
        applyRecords(app, std::move(*records), false);
        return StoreRead::Loaded;
    }
    const std::string kept = setAside(app, path);
    if (kept.empty()) {
        app.notices.issue("rgw.store could not be understood and could not be set aside; nothing is saved over it.");
        return StoreRead::Held;
    }
    app.notices.issue("rgw.store could not be understood and was kept as " + kept +
                      "; Rigwarden goes on without its records.");
    return StoreRead::Migrate;
}

bool writeStore(App& app) {
    // Written beside and moved over, so a full disk or a crash mid-save keeps the old file.
    return platform::writeFileAtomic(app.pc.files, app.dataFile("rgw.store"), StoreFile::render(app)) ==
           platform::FileError::None;
}

// A save point while the store is held: read it (or the older files) again
// first, taking in what it holds but keeping the live settings, which the user
// has seen and may have changed. True when the save may go on.
bool retakeHeldStore(App& app, bool& migrated) {
    Settings scratch = app.settings;
    // A snapshot taken while the store was held joins the one the store kept,
    // whose values are older and so the user's.
    std::map<std::string, std::string> taken;
    {
        std::lock_guard lock(app.games.tuneLock);
        taken = app.games.tuneSnapshot;
    }
    StoreRead r = readStore(app, scratch, false);
    if (r == StoreRead::Migrate) {
        auto older = readOlderFiles(app, false);
        if (!older) return false;
        takeInOlderFiles(app, *older, scratch);
        migrated = true;
        r = StoreRead::Loaded;
    }
    if (r != StoreRead::Loaded) return false;
    {
        std::lock_guard lock(app.games.tuneLock);
        TuneSnapshot::addLater(app.games.tuneSnapshot, taken);
    }
    app.store.storeHeld = false;
    app.notices.plain("rgw.store could be read again; saving resumes.");
    return true;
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
    std::set<std::string> autoTune;
    std::map<std::string, std::string> tuneSnapshot;
    {
        std::lock_guard lock(app.games.tuneLock);
        autoTune = app.games.autoTune;
        tuneSnapshot = app.games.tuneSnapshot;
    }
    for (const auto& id : autoTune) out += "tune " + field(id) + "\n";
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
    auto& d = app.discord;
    std::lock_guard lock(d.cardLock);
    out += std::string("duser ") + (d.linked ? "1" : "0") + "\t" + field(d.linkName) + "\t" + field(d.linkId) + "\t" +
           field(d.linkAvatar) + "\n";
    out += format("rpc %d\ntray %d\n", s.rpc, s.trayClose);
    for (const auto& [k, v] : tuneSnapshot) out += "snap " + field(k) + "=" + field(v) + "\n";
    for (const auto& [k, v] : app.store.junkUndo) out += "junk " + field(k) + "=" + field(v) + "\n";
    return out;
}

bool StoreFile::parse(App& app, const std::string& text) {
    auto records = parseStoreText(text, app.settings, ansiOf(app));
    if (!records) return false;
    applyRecords(app, std::move(*records), true);
    app.store.loaded = true;
    return true;
}

bool StoreFile::save(App& app) {
    try {
        std::lock_guard lock(app.store.lock);
        bool migrated = false;
        if (app.store.storeHeld && !retakeHeldStore(app, migrated)) return false;
        const bool written = writeStore(app);
        if (migrated) removeOlderFiles(app);
        return written;
    } catch (...) {
        // A save never ends the program; the next save point tries again.
        return false;
    }
}

bool StoreFile::load(App& app) {
    auto text = app.pc.files.read(app.dataFile("rgw.store"));
    return text && parse(app, *text);
}

bool saveSettingsJson(App& app) {
    try {
        const std::string path = app.dataFile("settings.json");
        if (!app.store.settingsHeld.empty()) {
            // Held until the file that could not be read at start can be read.
            if (readFile(app, app.store.settingsHeld).state == FileRead::Unreadable) return false;
            app.store.settingsHeld.clear();
        }
        return platform::writeFileAtomic(app.pc.files, path, settingsToJson(app.settings)) == platform::FileError::None;
    } catch (...) {
        return false;
    }
}

void saveSettingsAndStore(App& app) {
    saveSettingsJson(app);
    StoreFile::save(app);
}

bool loadSettingsJson(App& app, Settings& s) {
    const std::string path = app.dataFile("settings.json");
    const AnsiToUtf8 ansi = ansiOf(app);
    const FileRead r = readFile(app, path);
    if (r.state == FileRead::Missing) {
        const std::string olderPath = app.exeFile("rigwarden_settings.txt");
        const FileRead older = readFile(app, olderPath);
        if (older.state == FileRead::Unreadable) {
            // Writing settings.json now would end its migration for good.
            app.store.settingsHeld = olderPath;
            app.notices.issue("rigwarden_settings.txt could not be read (" + why(older) +
                              "); it is kept, and built-in settings are used.");
            return false;
        }
        if (older.state == FileRead::Missing || !applyOlderSettingsText(s, fileText(older.text, ansi))) return false;
        return platform::writeFileAtomic(app.pc.files, path, settingsToJson(s)) == platform::FileError::None;
    }
    if (r.state == FileRead::Unreadable) {
        app.store.settingsHeld = path;
        app.notices.issue("settings.json could not be read (" + why(r) +
                          "); the settings kept in rgw.store are used, and settings.json is not saved over until it "
                          "can be read.");
        return false;
    }
    // A hand edit saved in the ANSI code page is taken as such.
    if (applySettingsJson(s, fileText(r.text, ansi))) return true;
    const std::string kept = setAside(app, path);
    if (kept.empty()) {
        app.store.settingsHeld = path;
        app.notices.issue(
            "settings.json could not be understood and could not be set aside; nothing is saved over it.");
        return false;
    }
    app.notices.issue("settings.json could not be understood and was kept as " + kept +
                      "; the settings kept in rgw.store are used.");
    return false;
}

void migrateOlderFiles(App& app) {
    if (app.store.loaded) return;
    std::lock_guard lock(app.store.lock);
    auto older = readOlderFiles(app, true);
    if (!older) {
        app.store.storeHeld = true;
        return;
    }
    takeInOlderFiles(app, *older, app.settings);
    writeStore(app);
    removeOlderFiles(app);
}

void loadPersistedState(App& app) {
    try {
        app.store.storeHeld = false;
        app.store.settingsHeld.clear();
        Settings fromJson = app.factoryDefaults;
        const bool jsonLoaded = loadSettingsJson(app, fromJson);
        const StoreRead store = readStore(app, app.settings, true);
        if (store == StoreRead::Held) app.store.storeHeld = true;
        if (store == StoreRead::Migrate) migrateOlderFiles(app);
        if (jsonLoaded)
            app.settings = fromJson;
        else if (app.store.settingsHeld.empty())
            saveSettingsJson(app);
    } catch (...) {
        // Whatever was not read stays on disk untouched until a save point reads it.
        app.store.storeHeld = true;
        app.store.settingsHeld = app.dataFile("settings.json");
        app.notices.issue(
            "Saved settings could not be loaded; built-in settings are used and nothing is saved over "
            "the files until they can be read.");
    }
    discord::loadConfig(app);
    app.store.loaded = true;
}

void exportProfile(App& app) {
    try {
        // Without the settings that stay on this PC (where updates and
        // installers come from, whose key is trusted).
        const auto text = app.pc.files.read(app.dataFile("settings.json"));
        const auto profile = text ? sharedProfile(fileText(*text, ansiOf(app))) : std::nullopt;
        if (!profile || app.pc.files.write(app.exeFile("rgw.profile"), *profile) != platform::FileError::None) {
            app.notices.issue("Could not write rgw.profile");
            return;
        }
        app.notices.done("Profile exported to rgw.profile \u2014 copy that file to another PC.");
    } catch (...) {
        app.notices.issue("Could not write rgw.profile");
    }
}

void importProfile(App& app) {
    try {
        const std::string profile = app.exeFile("rgw.profile");
        if (app.pc.files.type(profile) == PathType::None) {
            app.notices.notice("Put rgw.profile next to the exe first.");
            return;
        }
        const auto text = app.pc.files.read(profile);
        // A shared file never decides what code runs here: those settings keep this PC's values.
        std::vector<std::string> leftOut;
        const auto settings =
            text ? settingsFromProfile(fileText(*text, ansiOf(app)), app.settings, leftOut) : std::nullopt;
        // The user's own choice replaces settings.json, held or not.
        if (!settings || platform::writeFileAtomic(app.pc.files, app.dataFile("settings.json"), *settings) !=
                             platform::FileError::None) {
            app.notices.issue("Import failed.");
            return;
        }
        app.store.loaded = false;
        loadPersistedState(app);
        if (leftOut.empty()) {
            app.notices.done("Profile imported.");
            return;
        }
        std::string keys;
        for (const auto& k : leftOut) keys += (keys.empty() ? "" : ", ") + k;
        app.notices.notice("Profile imported without " + keys +
                           ": where updates and installers come from and whose key is trusted are never taken from "
                           "a shared profile, so this PC keeps its own.");
    } catch (...) {
        app.notices.issue("Import failed.");
    }
}

}  // namespace rgw
