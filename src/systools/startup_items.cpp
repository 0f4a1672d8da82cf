#include "systools/startup_items.hpp"

#include <algorithm>
#include <set>

#include "common/text.hpp"
#include "core/app.hpp"
#include "games/games.hpp"
#include "protection/startup.hpp"
#include "services/command_runner.hpp"
#include "services/outside_text.hpp"
#include "services/power_plan.hpp"
#include "services/undo_stack.hpp"

namespace rgw {

using platform::Hive;
using platform::RegType;
using platform::RegValue;

namespace {

constexpr size_t kNameBuffer = 256;   // bytes for a value name with its terminating zero
constexpr size_t kDataBuffer = 1024;  // bytes for a value's data

Hive hiveOf(StartupSource s) {
    return s == StartupSource::HklmRun ? Hive::LocalMachine : Hive::CurrentUser;
}
const char* locationOf(StartupSource s) {
    return s == StartupSource::HklmRun ? "HKLM Run" : "HKCU Run";
}

// The size of the value's data as the registry hands it over.
size_t dataSize(const RegValue& v) {
    switch (v.type) {
        case RegType::String:
        case RegType::ExpandString: return v.text.size() + 1;
        case RegType::MultiString: {
            size_t n = 1;
            for (const auto& l : v.lines) n += l.size() + 1;
            return n;
        }
        case RegType::Dword: return 4;
        case RegType::Qword: return 8;
        case RegType::Binary: return v.bytes.size();
    }
    return 0;
}

// The data read as text: up to its first zero byte.
std::string dataText(const RegValue& v) {
    std::string raw;
    switch (v.type) {
        case RegType::String:
        case RegType::ExpandString: raw = v.text; break;
        case RegType::MultiString: raw = v.lines.empty() ? "" : v.lines.front(); break;
        case RegType::Dword:
        case RegType::Qword:
            for (int i = 0; i < (v.type == RegType::Dword ? 4 : 8); ++i)
                raw += static_cast<char>((v.number >> (8 * i)) & 0xff);
            break;
        case RegType::Binary: raw.assign(v.bytes.begin(), v.bytes.end()); break;
    }
    return raw.substr(0, raw.find('\0'));
}

// ---- the remembered Run entries that were turned off ------------------------------

struct Remembered {
    StartupSource source = StartupSource::HkcuRun;
    bool expandable = false;
    std::string name, command;
};

// Percent-escapes % and control bytes, so a field never holds a tab or a line break.
std::string escapeField(const std::string& s) {
    std::string out;
    for (unsigned char c : s) {
        if (c == '%' || c < 0x20 || c == 0x7f)
            out += format("%%%02X", c);
        else
            out += static_cast<char>(c);
    }
    return out;
}

std::string unescapeField(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
            out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// The older record file of the data folder. HKCU records are now kept in the
// one record of disabled entries that Discord protection's startup inventory
// shares (so an entry turned off in one tool shows in the other); those found
// here are moved over once. It is writable by every program of the user, so
// HKLM records found in it (an earlier release kept them there) are never
// listed nor turned on; they are written back as read.
std::vector<Remembered> loadFileRecords(App& app) {
    std::vector<Remembered> out;
    auto text = app.pc.files.read(app.dataFile(StartupItems::kDisabledFile));
    if (!text) return out;
    for (auto line : split(*text, '\n')) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const auto f = split(line, '\t');
        if (f.size() != 4 || (f[0] != "HKCU" && f[0] != "HKLM")) continue;
        out.push_back({f[0] == "HKLM" ? StartupSource::HklmRun : StartupSource::HkcuRun, f[1] == "expand",
                       unescapeField(f[2]), unescapeField(f[3])});
    }
    return out;
}

bool saveFileRecords(App& app, const std::vector<Remembered>& list) {
    std::string text;
    for (const auto& r : list)
        text += std::string(r.source == StartupSource::HklmRun ? "HKLM" : "HKCU") + "\t" +
                (r.expandable ? "expand" : "sz") + "\t" + escapeField(r.name) + "\t" + escapeField(r.command) + "\n";
    return platform::writeFileAtomic(app.pc.files, app.dataFile(StartupItems::kDisabledFile), text) ==
           platform::FileError::None;
}

protection::DisabledRecord sharedRecord(App& app, const std::string& name, const std::string& command,
                                        bool expandable) {
    protection::DisabledRecord r;
    r.id = protection::startupId(protection::kSourceHkcuRun, name);
    r.source = protection::kSourceHkcuRun;
    r.name = name;
    r.command = command;
    r.location = "HKCU\\...\\Run";
    r.when = protection::timeText(app.pc.clock, app.pc.clock.unixNow());
    r.expandable = expandable;
    return r;
}

// HKCU records of the older file move into the shared record; the file keeps
// the rest. A record that cannot be moved stays where it is.
void moveOlderRecords(App& app) {
    if (app.pc.files.type(app.dataFile(StartupItems::kDisabledFile)) == platform::PathType::None) return;
    auto list = loadFileRecords(app);
    const size_t before = list.size();
    std::erase_if(list, [&](const Remembered& r) {
        return r.source == StartupSource::HkcuRun &&
               app.protection.startup.addDisabled(sharedRecord(app, r.name, r.command, r.expandable));
    });
    if (list.size() != before) saveFileRecords(app, list);
}

// Records of HKLM entries: values under the program's own HKLM key, which
// only Administrators can write, named like the Run value and of its type.
std::vector<Remembered> loadMachineRecords(App& app) {
    std::vector<Remembered> out;
    auto& reg = app.pc.registry;
    if (!reg.keyExists(Hive::LocalMachine, StartupItems::kMachineRecordsKey)) return out;
    for (const auto& name : reg.valueNames(Hive::LocalMachine, StartupItems::kMachineRecordsKey)) {
        const auto v = reg.get(Hive::LocalMachine, StartupItems::kMachineRecordsKey, name);
        if (!v || (v->type != RegType::String && v->type != RegType::ExpandString)) continue;
        out.push_back({StartupSource::HklmRun, v->type == RegType::ExpandString, name, v->text});
    }
    return out;
}

// The records of one Run key that may be listed and turned on again.
std::vector<Remembered> loadRemembered(App& app, StartupSource source) {
    if (source == StartupSource::HklmRun) return loadMachineRecords(app);
    moveOlderRecords(app);
    std::vector<Remembered> out;
    for (const auto& r : app.protection.startup.disabledRecords())
        if (r.source == protection::kSourceHkcuRun)
            out.push_back({StartupSource::HkcuRun, r.expandable, r.name, r.command});
    return out;
}

bool forget(App& app, StartupSource source, const std::string& name) {
    if (source == StartupSource::HklmRun) {
        auto& reg = app.pc.registry;
        return !reg.get(Hive::LocalMachine, StartupItems::kMachineRecordsKey, name) ||
               reg.removeValue(Hive::LocalMachine, StartupItems::kMachineRecordsKey, name);
    }
    bool ok = true;
    for (const auto& r : app.protection.startup.disabledRecords())
        if (r.source == protection::kSourceHkcuRun && iequals(r.name, name))  // value names ignore case
            ok = app.protection.startup.removeDisabled(r.id) && ok;
    return ok;
}

bool remember(App& app, const StartupItem& item) {
    if (item.source == StartupSource::HklmRun) {
        RegValue v = RegValue::str(item.command);
        if (item.expandable) v.type = RegType::ExpandString;
        return app.pc.registry.set(Hive::LocalMachine, StartupItems::kMachineRecordsKey, item.name, v);
    }
    return app.protection.startup.addDisabled(sharedRecord(app, item.name, item.command, item.expandable));
}

// ---- listing ---------------------------------------------------------------------

void listFolder(App& app, bool allUsers, std::vector<StartupItem>& out) {
    const auto folder = app.pc.programs.startupFolder(allUsers);
    if (!folder || folder->empty()) return;
    // An error while listing ends this folder; what was listed stays.
    app.pc.files.list(*folder, [&](const platform::DirEntry& e) {
        StartupItem item;
        item.name = e.name;
        item.location = allUsers ? "All users folder" : "User folder";
        item.command = joinPath(*folder, e.name);
        if (e.modified != 0) {
            const auto t = app.pc.clock.local(e.modified);
            item.detail = format("%04d-%02d-%02d", t.year, t.month, t.day);
        }
        item.enabled = !endsWith(toLower(e.name), ".disabled");
        item.source = StartupSource::Folder;
        out.push_back(std::move(item));
    });
}

void listRunKey(App& app, StartupSource source, std::vector<StartupItem>& out) {
    auto& reg = app.pc.registry;
    const Hive hive = hiveOf(source);
    auto runItem = [&](const std::string& name, const std::string& command, bool enabled, bool expandable) {
        StartupItem item;
        item.name = name;
        item.location = locationOf(source);
        item.command = command;
        item.detail = app.pc.programs.companyName(systools::runCommandExecutable(command));
        item.enabled = enabled;
        item.source = source;
        item.expandable = expandable;
        out.push_back(std::move(item));
    };
    std::set<std::string> live;
    if (reg.keyExists(hive, StartupItems::kRunKey)) {
        const auto names = reg.valueNames(hive, StartupItems::kRunKey);
        for (const auto& n : names) live.insert(toLower(n));
        // Read as Windows enumerates: the first value whose name or data does
        // not fit the buffers ends the key.
        for (const auto& name : names) {
            const auto v = reg.get(hive, StartupItems::kRunKey, name);
            if (name.size() >= kNameBuffer || !v || dataSize(*v) > kDataBuffer) break;
            runItem(name, dataText(*v), true, v->type == RegType::ExpandString);
        }
    }
    // Entries turned off here: listed as disabled, unless their value is back.
    for (const auto& r : loadRemembered(app, source)) {
        if (live.count(toLower(r.name)))
            forget(app, source, r.name);
        else
            runItem(r.name, r.command, false, r.expandable);
    }
}

// ---- turning one item off or on ---------------------------------------------------------

// The path a Startup-folder file gets by the toggle; empty when it cannot be turned on.
std::string toggledPath(const StartupItem& item) {
    if (item.enabled) return item.command + ".disabled";
    if (item.command.size() >= 10 && endsWith(toLower(item.command), ".disabled"))
        return item.command.substr(0, item.command.size() - 9);
    return {};
}

void toggleRunItem(App& app, StartupItem& item) {
    if (item.source == StartupSource::HklmRun && !requireAdmin(app, "HKLM registry change")) return;
    auto& reg = app.pc.registry;
    const Hive hive = hiveOf(item.source);
    if (!reg.keyExists(hive, StartupItems::kRunKey)) {
        app.notices.issue("Open Run failed.");
        return;
    }
    if (item.enabled) {
        // Kept first, so the entry is never lost: without a record no value is deleted.
        if (!remember(app, item) || !reg.removeValue(hive, StartupItems::kRunKey, item.name)) {
            if (reg.get(hive, StartupItems::kRunKey, item.name)) forget(app, item.source, item.name);
            app.notices.issue("Failed " + item.name);
            return;
        }
        item.enabled = false;
        app.notices.notice("Disabled " + item.name);
        return;
    }
    RegValue v = RegValue::str(item.command);
    if (item.expandable) v.type = RegType::ExpandString;
    if (!reg.set(hive, StartupItems::kRunKey, item.name, v)) {
        app.notices.issue("Failed " + item.name);
        return;
    }
    forget(app, item.source, item.name);
    item.enabled = true;
    app.notices.done("Enabled " + item.name);
}

void toggleFolderItem(App& app, StartupItem& item) {
    const std::string target = toggledPath(item);
    const auto err = target.empty() ? platform::FileError::InvalidPath : app.pc.files.move(item.command, target, false);
    if (err != platform::FileError::None) {
        app.notices.issue("Failed " + item.name + " \u2014 " + platform::fileErrorText(err));
        return;
    }
    item.command = target;
    item.enabled = !item.enabled;
    if (item.enabled)
        app.notices.done("Enabled " + item.name);
    else
        app.notices.notice("Disabled " + item.name);
}

// Records the change, then makes it. The undo entry names the item as it is
// after the change (the renamed path of a Startup-folder file).
void toggleItem(App& app, StartupItem& item) {
    UndoEntry entry;
    entry.kind = 1, entry.text = item.name, entry.extra = item.enabled ? "on" : "off";
    entry.source = static_cast<int>(item.source);
    if (item.source == StartupSource::Folder) entry.path = toggledPath(item);
    UndoStack::push(app, entry);
    if (item.source == StartupSource::Folder)
        toggleFolderItem(app, item);
    else
        toggleRunItem(app, item);
}

bool matchesUndo(const StartupItem& item, const UndoEntry& e) {
    if (e.source < 0) return item.name == e.text;  // an entry that names the item only
    if (item.source != static_cast<StartupSource>(e.source)) return false;
    if (item.source == StartupSource::Folder && !e.path.empty()) return iequals(item.command, e.path);
    return item.name == e.text;
}

// Removes the newest entry that satisfies pred.
template <class Pred>
void removeNewest(App& app, Pred pred) {
    std::lock_guard lock(app.systools.lock);
    auto& u = app.systools.undo;
    for (auto it = u.rbegin(); it != u.rend(); ++it) {
        if (pred(*it)) {
            u.erase(std::next(it).base());
            break;
        }
    }
    app.systools.undoCount = static_cast<int>(u.size());
}

}  // namespace

// ---- startup items ----------------------------------------------------------------------------

void StartupItems::list(App& app) {
    std::vector<StartupItem> out;
    listFolder(app, false, out);
    listFolder(app, true, out);
    listRunKey(app, StartupSource::HkcuRun, out);
    listRunKey(app, StartupSource::HklmRun, out);
    std::lock_guard lock(app.systools.lock);
    app.systools.startup = std::move(out);
}

std::vector<StartupItem> StartupItems::items(App& app) {
    std::lock_guard lock(app.systools.lock);
    return app.systools.startup;
}

void StartupItems::toggle(App& app, size_t index) {
    StartupItem item;
    {
        std::lock_guard lock(app.systools.lock);
        if (index >= app.systools.startup.size()) return;
        item = app.systools.startup[index];
    }
    const std::string before = item.command;
    toggleItem(app, item);
    std::lock_guard lock(app.systools.lock);
    auto& list = app.systools.startup;
    // The list may have been rebuilt meanwhile: update the same entry only.
    if (index < list.size() && list[index].source == item.source && list[index].command == before) list[index] = item;
}

void StartupItems::undo(App& app, const UndoEntry& entry) {
    list(app);
    const auto all = items(app);
    const bool wasOn = entry.extra == "on";
    for (size_t i = 0; i < all.size(); ++i) {
        if (!matchesUndo(all[i], entry)) continue;
        // Only a change that happened is taken back (a refused or failed toggle left the item as it was).
        if (all[i].enabled == wasOn) return;
        toggle(app, i);
        removeNewest(app, [&](const UndoEntry& e) { return e.kind == 1 && e.text == all[i].name; });
        app.notices.done("Undid startup change: " + entry.text);
        return;
    }
}

// ---- undo ---------------------------------------------------------------------------------------

void undoLast(App& app) {
    UndoEntry e;
    if (!UndoStack::pop(app, e)) {
        app.notices.notice("Nothing to undo.");
        return;
    }
    switch (e.kind) {
        case 1: StartupItems::undo(app, e); break;
        case 2: {
            const bool high = e.text == "high";
            const bool refusedOnBattery = high && app.sys.facts().onBattery;
            const bool switched = high ? systools::setHighPerformance(app) : systools::setBalanced(app);
            if (switched) removeNewest(app, [](const UndoEntry& u) { return u.kind == 2; });
            if (switched || refusedOnBattery)
                app.notices.done("Undid power plan.");
            else
                UndoStack::push(app, e);  // powercfg failed: the plan is unchanged, so the way back stays
            break;
        }
        case 4:
            if (app.systools.rollbackTune)
                app.systools.rollbackTune(app);
            else
                tunes::undoTune(app);
            break;
        default: break;
    }
}

}  // namespace rgw
