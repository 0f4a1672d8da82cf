#include "cleaning/clean_targets.hpp"

#include <algorithm>

#include "cleaning/manifest.hpp"
#include "common/text.hpp"
#include "core/app.hpp"
#include "core/task_runner.hpp"
#include "persistence/store_file.hpp"
#include "platform/file_tree.hpp"

namespace rgw {

using platform::FileError;
using platform::KnownFolder;
using platform::PathType;

namespace {

// Where a row's path starts.
enum class Base { Temp, Literal, LocalAppData };

struct TargetSpec {
    const char* name;
    const char* description;
    Base base;
    const char* path;                // below the base (the whole path for Literal)
    bool on;                         // ticked by default when the folder exists
    bool Settings::*flag = nullptr;  // browser rows: only while this setting is on
    // Firefox: one row per profile folder directly in `path`, named `name` + the
    // profile's folder name and pointing at this sub-folder of it.
    const char* perProfile = nullptr;
};

constexpr TargetSpec kTargets[] = {
    {"User Temp", "This account only. Safe leftovers.", Base::Temp, "", true},
    {"Windows Temp", "OS temp. May need admin for some files.", Base::Literal, "C:\\Windows\\Temp", true},
    {"Prefetch", "Launch cache. First opens may be slower.", Base::Literal, "C:\\Windows\\Prefetch", false},
    {"LocalAppData Temp", "This account only.", Base::LocalAppData, "Temp", true},
    {"INetCache", "Old web cache. This account.", Base::LocalAppData, "Microsoft\\Windows\\INetCache", true},
    {"CrashDumps", "Crash dumps.", Base::LocalAppData, "CrashDumps", true},
    {"Delivery Optimization", "Update peer cache.", Base::LocalAppData,
     "Microsoft\\Windows\\DeliveryOptimization\\Cache", true},
    {"Windows Update Download", "Update payloads. Admin.", Base::Literal, "C:\\Windows\\SoftwareDistribution\\Download",
     false},
    {"Windows Logs", "Log files.", Base::Literal, "C:\\Windows\\Logs", false},
    {"Minidump", "Blue-screen dumps.", Base::Literal, "C:\\Windows\\Minidump", false},
    {"Windows.old", "Old Windows install. Risky.", Base::Literal, "C:\\Windows.old", false},
    {"Chrome Cache", "Cache only, not profiles.", Base::LocalAppData, "Google\\Chrome\\User Data\\Default\\Cache", true,
     &Settings::scanChrome},
    {"Chrome Code Cache", "Compiled page cache.", Base::LocalAppData, "Google\\Chrome\\User Data\\Default\\Code Cache",
     true, &Settings::scanChrome},
    {"Edge Cache", "Cache only.", Base::LocalAppData, "Microsoft\\Edge\\User Data\\Default\\Cache", true,
     &Settings::scanEdge},
    {"Brave Cache", "Cache only.", Base::LocalAppData, "BraveSoftware\\Brave-Browser\\User Data\\Default\\Cache", true,
     &Settings::scanBrave},
    {"Firefox Cache ", "cache2 only.", Base::LocalAppData, "Mozilla\\Firefox\\Profiles", true, &Settings::scanFirefox,
     "cache2"},
    {"Opera GX Cache", "GX cache only, not account.", Base::LocalAppData,
     "Opera Software\\Opera GX\\User Data\\Default\\Cache", true, &Settings::scanOperaGX},
    {"Opera GX Code Cache", "Compiled page cache.", Base::LocalAppData,
     "Opera Software\\Opera GX\\User Data\\Default\\Code Cache", true, &Settings::scanOperaGX},
    {"Opera GX GPUCache", "GPU cache.", Base::LocalAppData, "Opera Software\\Opera GX\\User Data\\Default\\GPUCache",
     true, &Settings::scanOperaGX},
};

std::string basePath(App& app, const TargetSpec& t) {
    switch (t.base) {
        case Base::Temp: return app.pc.shell.tempFolder();
        case Base::Literal: return t.path;
        case Base::LocalAppData: break;
    }
    return joinPath(app.pc.shell.knownFolder(KnownFolder::LocalAppData), t.path);
}

// The user's own folders, which no clean target may hold.
constexpr struct {
    KnownFolder folder;
    const char* name;
} kUserFolders[] = {
    {KnownFolder::Documents, "Documents"},
    {KnownFolder::Desktop, "Desktop"},
    {KnownFolder::Pictures, "Pictures"},
    {KnownFolder::Downloads, "Downloads"},
};

// "/" as "\" and no trailing "\" (GetTempPath ends in one), but a drive root keeps its own.
std::string trimmed(std::string path) {
    for (char& c : path)
        if (c == '/') c = '\\';
    while (path.size() > 3 && path.back() == '\\') path.pop_back();
    return path;
}

// Whether the plain path `inner` is `outer` or lies below it: one name more lies below both.
bool atOrBelow(const std::string& inner, const std::string& outer) {
    return CleanQuarantine::liesBelow(inner + "\\x", outer);
}

// One row: measured when its path exists, ticked when on by default and existing.
bool addRow(App& app, std::vector<CleanRow>& rows, const std::string& name, const std::string& description,
            const std::string& path, bool on, bool userSet = false) {
    const auto st = app.pc.files.status(path);
    if (st.error != FileError::None) {
        app.notices.issue("Scan stopped: " + path + " could not be read (" + platform::fileErrorText(st.error) + ").");
        return false;
    }
    CleanRow row{name, 0, description, false, path, st.type != PathType::None, userSet};
    if (row.exists) row.bytes = measurePath(app.pc.files, path, &app.quitRequested);
    if (app.quitRequested) return false;  // the total is short: Exit stopped the scan
    // A folder no clean may take from is not ticked for one either, so the
    // scan's "Clean ~N?" does not count it.
    row.selected = on && row.exists && !CleanTargets::refusal(app, path, userSet);
    rows.push_back(std::move(row));
    return true;
}

bool addProfileRows(App& app, std::vector<CleanRow>& rows, const TargetSpec& t) {
    const std::string profiles = basePath(app, t);
    if (app.pc.files.type(profiles) != PathType::Directory) return true;
    std::vector<platform::DirEntry> entries;
    listFolder(app.pc.files, profiles, entries);  // a listing error just ends the profile rows
    for (const auto& e : entries)
        if (e.isDir && !addRow(app, rows, t.name + e.name, t.description,
                               joinPath(joinPath(profiles, e.name), t.perProfile), t.on))
            return false;
    return true;
}

}  // namespace

std::optional<std::string> CleanTargets::refusal(App& app, const std::string& folder, bool userSet) {
    using CleanQuarantine::plainPath;
    const std::string path = trimmed(folder);
    if (path.size() >= 2 && path.size() <= 3 && path[1] == ':') return path + " is a whole drive";
    const auto plain = plainPath(path);
    if (!plain) return path + " is not a plain folder path";
    // "is" for the folder itself, "holds" for one above it.
    auto holds = [&](const std::string& inside) { return atOrBelow(*plain, inside) ? " is " : " holds "; };
    auto& shell = app.pc.shell;
    const auto profile = plainPath(trimmed(shell.knownFolder(KnownFolder::Profile)));
    if (profile && atOrBelow(*profile, *plain)) return path + holds(*profile) + "the profile folder";
    if (const auto data = plainPath(trimmed(app.dataFolder()))) {
        if (atOrBelow(*data, *plain)) return path + holds(*data) + "Rigwarden's data folder";
        if (atOrBelow(*plain, *data)) return path + " lies inside Rigwarden's data folder";
    }
    for (const auto& u : kUserFolders)
        if (const auto f = plainPath(trimmed(shell.knownFolder(u.folder))); f && atOrBelow(*f, *plain))
            return path + holds(*f) + "the " + u.name + " folder";
    // TEMP is the user's own setting, which any program of theirs can point
    // at C:\Windows\System32 or a game: it is cleaned, and restored into,
    // only where Windows puts it, inside the profile.
    if (userSet && !(profile && CleanQuarantine::liesBelow(*plain, *profile)))
        return path + " lies outside the profile, and TEMP is cleaned only inside it";
    return std::nullopt;
}

std::vector<std::string> CleanTargets::restoreRoots(App& app) {
    std::vector<std::string> roots;
    for (const auto& t : kTargets) {  // every row, whatever the browser settings say now
        const std::string path = basePath(app, t);
        if (refusal(app, path, t.base == Base::Temp)) continue;  // a clean takes nothing from there either
        const auto plain = CleanQuarantine::plainPath(trimmed(path));
        if (plain) roots.push_back(t.perProfile ? *plain + "\\*\\" + t.perProfile : *plain);
    }
    return roots;
}

bool CleanTargets::build(App& app) {
    std::vector<CleanRow> rows;
    bool complete = true;
    const size_t targets = std::size(kTargets);
    for (size_t i = 0; i < targets; ++i) {
        const auto& t = kTargets[i];
        TaskRunner::progress(i, targets);
        if (t.flag && !(app.settings.*t.flag)) continue;
        complete = t.perProfile
                       ? addProfileRows(app, rows, t)
                       : addRow(app, rows, t.name, t.description, basePath(app, t), t.on, t.base == Base::Temp);
        if (!complete) break;
    }
    std::lock_guard lock(app.clean.lock);
    app.clean.rows = std::move(rows);
    app.clean.stale = false;
    return complete;
}

void CleanTargets::toggle(App& app, long long index) {
    std::lock_guard lock(app.clean.lock);
    auto& rows = app.clean.rows;
    if (index >= 0 && static_cast<unsigned long long>(index) < rows.size())
        rows[index].selected = !rows[index].selected;
}

namespace {

// Two rows may name one folder (User Temp is LocalAppData\\Temp): it is counted once.
uint64_t folderBytes(const std::vector<CleanRow>& rows, bool selectedOnly) {
    uint64_t sum = 0;
    std::vector<std::string> counted;
    for (const auto& r : rows) {
        if (selectedOnly && !r.selected) continue;
        const std::string folder = toLower(r.path);
        if (std::find(counted.begin(), counted.end(), folder) != counted.end()) continue;
        counted.push_back(folder);
        sum += r.bytes;
    }
    return sum;
}

}  // namespace

uint64_t CleanTargets::selectedBytes(App& app) {
    std::lock_guard lock(app.clean.lock);
    return folderBytes(app.clean.rows, true);
}

std::vector<CleanRow> CleanTargets::rows(App& app) {
    std::lock_guard lock(app.clean.lock);
    return app.clean.rows;
}

void CleanTargets::select(App& app, bool (*pick)(const CleanRow& row)) {
    std::lock_guard lock(app.clean.lock);
    for (auto& r : app.clean.rows) r.selected = pick(r);
}

void ScanHistory::record(App& app, int64_t time, uint64_t bytes) {
    std::lock_guard lock(app.clean.lock);
    auto& h = app.clean.history;
    h.push_back({time, bytes});
    if (h.size() > kMaxEntries) h.erase(h.begin(), h.end() - kMaxEntries);
}

void StorageScan::run(App& app) {
    {
        std::lock_guard lock(app.clean.lock);
        app.clean.folders.clear();
    }
    std::vector<platform::DirEntry> entries;
    listFolder(app.pc.files, "C:\\", entries);  // the first listing error ends the list
    std::vector<std::string> paths;
    for (const auto& e : entries)
        // A junction at the top (such as "Documents and Settings") would count its target twice.
        if (e.isDir && !e.isLink) paths.push_back(joinPath("C:\\", e.name));
    entries = {};
    // All on one pool, so the small folders are measured beside the large ones.
    const std::vector<uint64_t> totals = measurePaths(app.pc.files, paths, &app.quitRequested);
    if (app.quitRequested) return;  // the totals are short: Exit stopped the scan
    std::vector<StorageFolder> folders;
    for (size_t i = 0; i < paths.size(); ++i) folders.push_back({paths[i], totals[i]});
    std::stable_sort(folders.begin(), folders.end(),
                     [](const StorageFolder& a, const StorageFolder& b) { return a.bytes > b.bytes; });
    if (folders.size() > kMaxFolders) folders.resize(kMaxFolders);
    for (const auto& f : folders) app.notices.plain(formatSize(f.bytes) + "  " + f.path);
    {
        std::lock_guard lock(app.clean.lock);
        app.clean.folders = std::move(folders);
    }
    app.notices.done("Storage scan complete.");
}

void scanTargets(App& app) {
    if (app.settings.clearLogOnAction) app.log.clear();
    app.notices.plain("Scanning this Windows account...");
    if (!CleanTargets::build(app)) return;
    const uint64_t total = folderBytes(CleanTargets::rows(app), false);
    ScanHistory::record(app, app.pc.clock.unixNow(), total);
    StoreFile::save(app);
    app.notices.done("Scan complete. ~" + formatSize(total) + " (this account)");
    std::lock_guard lock(app.clean.lock);
    app.clean.status = "Scan complete";
}

}  // namespace rgw
