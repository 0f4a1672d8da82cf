/*
 * Turns the program's own records into lines of the store file and back. Each section pairs a
 * writer, which appends lines that begin with its keyword, with a reader, which gets the same
 * lines without the keyword. Readers put settings into the target's settings, which may be a
 * scratch copy, but other records go straight into the App's store. The takeIn functions do the
 * same job for the older text files, and the tables at the end tie functions to keywords and file
 * names.
 */
#include "persistence/program_store.hpp"

#include <cinttypes>
#include <cstdio>
#include <sstream>

#include "common/text.hpp"
#include "core/app.hpp"
#include "persistence/store_records.hpp"

namespace rgw::programStore {

namespace {

// The stream's default float form: six significant digits.
std::string streamFloat(float f) {
    // 0.123456789 is written as 0.123457, so a float may come back slightly rounded.
    std::ostringstream o;
    o << f;
    return o.str();
}

// The values have no names, only positions, so the order here must match readSetLine exactly. A
// new setting belongs at the end of both, or lines already on disk would be read into the wrong
// fields.
void writeSettings(App& app, std::string& out) {
    const Settings& s = app.settings;
    out += format("set %d %d %d %d %s %d %d %d %d %d %d %d %d %d %d %d %d %s %s %s %d %d\n", s.dryRun, s.confirmClean,
                  s.clearLogOnAction, s.rgbFadeEnabled, streamFloat(s.rgbFadeSpeed).c_str(), s.liveStats,
                  s.autoRestorePoint, s.explainMode, s.gameLock, s.toasts, s.firstRunDone, s.scheduleOn, s.scheduleHour,
                  s.scanChrome, s.scanEdge, s.scanBrave, s.scanFirefox, streamFloat(s.accentR).c_str(),
                  streamFloat(s.accentG).c_str(), streamFloat(s.accentB).c_str(), s.scanOperaGX, s.familyMode);
}

// Each value the line gives replaces the setting; those it lacks keep theirs.
void readSetLine(Settings& s, const std::string& rest) {
    std::istringstream in(rest);
    auto b = [&](bool& f) {
        int v;
        // After one failed read the stream stays failed, so the remaining settings are left alone
        // too. The line "1 0" sets dryRun and clears confirmClean, and changes nothing else.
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

void readSettings(StoreTarget& to, const std::vector<std::string>& lines) {
    for (const auto& l : lines) readSetLine(to.settings, l);
}

void writeSchedule(App& app, std::string& out) {
    out += format("sched %" PRId64 "\n", app.store.lastScheduledRun);
}

void readSchedule(StoreTarget& to, const std::vector<std::string>& lines) {
    // Starts from zero, so a store without this line clears the last run; with several lines the
    // last one counts.
    int64_t last = 0;
    for (const auto& l : lines) last = leadingInt(l);
    to.app.store.lastScheduledRun = last;
}

void writeWhitelist(App& app, std::string& out) {
    for (const auto& w : app.settings.whitelist) out += "white " + storeField(w) + "\n";
}

void readWhitelist(StoreTarget& to, const std::vector<std::string>& lines) {
    // Replaces the whole list, so no lines means an empty whitelist. An entry may contain spaces,
    // because a line is split only at the first one.
    to.settings.whitelist = lines;
}

// The oldest samples go first past the limit.
void keepNewestHealth(std::vector<HealthSample>& list) {
    // The size test must come first: with fewer samples, end() minus the limit would lie before
    // begin().
    if (list.size() > kMaxHealthSamples) list.erase(list.begin(), list.end() - kMaxHealthSamples);
}

void writeHealth(App& app, std::string& out) {
    for (const auto& h : app.store.health)
        out += format("health %" PRId64 " %d %d %d\n", h.time, h.ram, h.disk, h.ping);
}

void readHealth(StoreTarget& to, const std::vector<std::string>& lines) {
    std::vector<HealthSample> health;
    for (const auto& l : lines) {
        long long t = 0;
        int ram = 0, disk = 0, ping = 0;
        // Numbers missing from the line stay 0: "100 40" gives ram 40, with disk and ping 0.
        std::sscanf(l.c_str(), "%lld %d %d %d", &t, &ram, &disk, &ping);
        health.push_back({t, ram, disk, ping});
    }
    keepNewestHealth(health);
    to.app.store.health = std::move(health);
}

void writeRpc(App& app, std::string& out) {
    out += format("rpc %d\n", app.settings.rpc);
}

void readRpc(StoreTarget& to, const std::vector<std::string>& lines) {
    // Unlike the last run, this setting keeps its present value when the store has no such line.
    for (const auto& l : lines) to.settings.rpc = leadingInt(l) != 0;
}

void writeTray(App& app, std::string& out) {
    out += format("tray %d\n", app.settings.trayClose);
}

void readTray(StoreTarget& to, const std::vector<std::string>& lines) {
    for (const auto& l : lines) to.settings.trayClose = leadingInt(l) != 0;
}

void writeJunkUndo(App& app, std::string& out) {
    for (const auto& [k, v] : app.store.junkUndo) out += "junk " + storeField(k) + "=" + storeField(v) + "\n";
}

void readJunkUndo(StoreTarget& to, const std::vector<std::string>& lines) {
    to.app.store.junkUndo = nameValues(lines);
}

void takeInOlderSettings(StoreTarget& to, const std::string& text, bool present) {
    // A missing file arrives as empty text with present false, and then the settings stay as they
    // are.
    if (present) applyOlderSettingsText(to.settings, text);
}

void takeInOlderLastRun(StoreTarget& to, const std::string& text, bool) {
    to.app.store.lastScheduledRun = leadingInt(text);
}

void takeInOlderHealth(StoreTarget& to, const std::string& text, bool) {
    std::istringstream in(text);
    long long t;
    int r, d, p;
    // Appends to the samples already there, unlike readHealth, which replaces them. Reading stops
    // at the first incomplete group of four.
    auto& health = to.app.store.health;
    while (in >> t >> r >> d >> p) health.push_back({t, r, d, p});
    keepNewestHealth(health);
}

}  // namespace

// The keyword must equal the first word its writer puts on a line, since lines are grouped by that
// word and handed to the reader by it.
const StoreSection kSettings{"set", writeSettings, readSettings};
const StoreSection kSchedule{"sched", writeSchedule, readSchedule};
const StoreSection kWhitelist{"white", writeWhitelist, readWhitelist};
const StoreSection kHealth{"health", writeHealth, readHealth};
const StoreSection kRpc{"rpc", writeRpc, readRpc};
const StoreSection kTray{"tray", writeTray, readTray};
const StoreSection kJunkUndo{"junk", writeJunkUndo, readJunkUndo};

const OlderFile kOlderSettings{OlderFile::ExeFolder, "rigwarden_settings.txt", takeInOlderSettings};
const OlderFile kOlderLastRun{OlderFile::ExeFolder, "rigwarden_lastrun.txt", takeInOlderLastRun};
const OlderFile kOlderHealth{OlderFile::ExeFolder, "rigwarden_health.txt", takeInOlderHealth};
// Without a takeIn function a file is skipped when the older files are read, but still deleted
// with the others after a migration.
const OlderFile kOlderLog{OlderFile::ExeFolder, "rigwarden_log.txt"};
const OlderFile kOlderDna{OlderFile::DataFolder, "dna.txt"};
const OlderFile kOlderJunkUndo{OlderFile::DataFolder, "junk_undo.txt"};

}  // namespace rgw::programStore
