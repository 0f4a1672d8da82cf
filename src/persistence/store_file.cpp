#include "persistence/store_file.hpp"

#include <optional>
#include <vector>

#include "common/text.hpp"
#include "core/app.hpp"
#include "persistence/store_records.hpp"
#include "persistence/store_section.hpp"

namespace rgw {

using platform::PathType;

namespace {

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

std::string pathOf(App& app, const OlderFile& f) {
    return f.folder == OlderFile::ExeFolder ? app.exeFile(f.name) : app.dataFile(f.name);
}

// Hands each section its lines, every section even when it has none, so each
// replaces its records with what the file holds.
void readSections(StoreTarget& to, const StoreLines& lines) {
    static const std::vector<std::string> kNone;
    for (const StoreSection* section : storeSections()) {
        const auto it = lines.find(section->keyword);
        section->read(to, it == lines.end() ? kNone : it->second);
    }
}

// The texts of the older files that are taken in, in olderStoreFiles()
// order, all read before any is used, so a migration takes them all or none.
struct OlderText {
    const OlderFile* file;
    std::string text;
    bool present;
};

std::optional<std::vector<OlderText>> readOlderFiles(App& app, bool raiseIssue) {
    std::vector<OlderText> texts;
    const AnsiToUtf8 ansi = ansiOf(app);
    for (const OlderFile* f : olderStoreFiles()) {
        if (!f->takeIn) continue;
        const std::string path = pathOf(app, *f);
        const FileRead r = readFile(app, path);
        if (r.state == FileRead::Unreadable) {
            if (raiseIssue)
                app.notices.issue(fileName(path) + " could not be read (" + why(r) +
                                  "); the older files are kept and rgw.store is not written until they can be read.");
            return std::nullopt;
        }
        texts.push_back({f, fileText(r.text, ansi), r.state == FileRead::Read});
    }
    return texts;
}

// Takes the older files' records in; their settings text goes into target.
void takeInOlderFiles(App& app, const std::vector<OlderText>& texts, Settings& target) {
    StoreTarget to{app, target};
    for (const auto& t : texts) t.file->takeIn(to, t.text, t.present);
}

void removeOlderFiles(App& app) {
    for (const OlderFile* f : olderStoreFiles()) app.pc.files.removeFile(pathOf(app, *f));
}

enum class StoreRead { Loaded, Migrate, Held };

// Reads rgw.store into the App (its settings lines into target). A store that
// exists but cannot be read is held; one that cannot be understood is set
// aside and counts as missing, so the older files are migrated.
StoreRead readStore(App& app, Settings& target, bool raiseIssue, bool heldMeanwhile = false) {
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
    if (const auto lines = storeLines(r.text, ansiOf(app))) {
        StoreTarget to{app, target, heldMeanwhile};
        readSections(to, *lines);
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
    StoreRead r = readStore(app, scratch, false, true);
    if (r == StoreRead::Migrate) {
        auto older = readOlderFiles(app, false);
        if (!older) return false;
        takeInOlderFiles(app, *older, scratch);
        migrated = true;
        r = StoreRead::Loaded;
    }
    if (r != StoreRead::Loaded) return false;
    app.store.storeHeld = false;
    app.notices.plain("rgw.store could be read again; saving resumes.");
    return true;
}

}  // namespace

std::string StoreFile::render(App& app) {
    std::string out = "RGW1\n";
    for (const StoreSection* section : storeSections()) section->write(app, out);
    return out;
}

bool StoreFile::parse(App& app, const std::string& text) {
    const auto lines = storeLines(text, ansiOf(app));
    if (!lines) return false;
    StoreTarget to{app, app.settings};
    readSections(to, *lines);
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
    for (const StoreSection* section : storeSections())
        if (section->afterLoad) section->afterLoad(app);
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
