/*
 * Lists what starts with Windows, judges each entry, turns entries off and on again, and watches
 * for new ones on a thread. collect gathers raw entries from the Run keys, Startup folders and
 * tasks; finish adds signatures, flags, the entries turned off earlier and the comparison with the
 * saved baseline. Ids built from source and name tie the live entries, the baseline and the
 * disabled records together. mutex_ guards the two files and shown_, and methods ending in Locked
 * expect it to be held; watchMutex_ guards the watch's own state, and the two are not held
 * together.
 */
#include "protection/startup.hpp"

#include <algorithm>
#include <cctype>

#include "common/text.hpp"
#include "protection/protect_common.hpp"
#include "protection/protect_json.hpp"
#include "protection/protection.hpp"
#include "protection/startup_paths.hpp"

namespace rgw::protection {

using platform::Hive;
using platform::RegType;
using platform::RegValue;

namespace {

constexpr uint64_t kFileCap = 1048576;
// Run values with a longer name are left out of the list, and so cannot be turned off by id
// either.
constexpr size_t kMaxValueName = 512;
// The check adds one to the text's size, so 8191 characters still pass and 8192 do not.
constexpr size_t kMaxValueData = 8192;

// One Run key to read. source goes into the entry's id and into the disabled records, so changing
// its text would orphan saved ids; location is only shown.
struct RunSource {
    const char* source;
    Hive hive;
    const char* key;
    const char* location;
    // False for the machine-wide keys: their entries are listed and judged, but disable refuses
    // them.
    bool canDisable;
};

constexpr RunSource kRunSources[] = {
    {kSourceHkcuRun, Hive::CurrentUser, kRunKeyPath, "HKCU\\...\\Run", true},
    {kSourceHkcuRunOnce, Hive::CurrentUser, "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce",
     "HKCU\\...\\RunOnce", true},
    {"HKLM Run", Hive::LocalMachine, kRunKeyPath, "HKLM\\...\\Run", false},
    {"HKLM RunOnce", Hive::LocalMachine, "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce", "HKLM\\...\\RunOnce",
     false},
    {"HKLM Run (32-bit)", Hive::LocalMachine, "Software\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Run",
     "HKLM\\WOW6432Node\\...\\Run", false},
};

// Null for Startup folders and tasks. disable relies on that to choose between removing a registry
// value and renaming a file. The pointer leads into the constant table, so it stays valid.
const RunSource* runSource(std::string_view source) {
    for (const auto& s : kRunSources)
        if (source == s.source) return &s;
    return nullptr;
}

bool isUserRunSource(std::string_view source) {
    return source == kSourceHkcuRun || source == kSourceHkcuRunOnce;
}

// Signed programs that run whatever they are given: their signature says
// nothing about what starts. The script and loader hosts, whose argument is
// judged as the program, and a few that start another program.
constexpr const char* kOtherProgramStarters[] = {"conhost.exe", "msiexec.exe", "explorer.exe"};

// Compares the file name alone, in lower case, so the folder does not matter. finish uses it to
// deny such a program the vouched mark even when it is signed.
bool isProgramHost(const std::string& path) {
    const std::string name = toLower(fileName(path));
    return isScriptHost(path) || std::any_of(std::begin(kOtherProgramStarters), std::end(kOtherProgramStarters),
                                             [&](const char* host) { return name == host; });
}

}  // namespace

// ---- single checks --------------------------------------------------------------------

bool StartupInventory::exists(const std::string& path) {
    // True for a folder as well as a file; callers that need a file ask for PathType::File
    // themselves.
    return !path.empty() && p_.pc.files.type(path) != platform::PathType::None;
}

// Splits a command line into its program and, in rest, everything after it with the leading space
// kept. Variables are expanded first, because their values may bring in spaces that matter for the
// split. Blank input gives an empty program and an empty rest.
std::string StartupInventory::splitProgram(const std::string& command, std::string& rest) {
    std::string text = p_.pc.programs.expandEnvironment(command);
    rest.clear();
    const size_t start = text.find_first_not_of(" \t");
    if (start == std::string::npos) return {};
    text.erase(0, start);
    if (text[0] == '"') {
        // "C:\A B\x.exe" /s, with its quotes, gives C:\A B\x.exe and a rest of " /s". Without a
        // closing quote there is no telling where the program ends, so the whole text is taken as
        // the program.
        const size_t close = text.find('"', 1);
        if (close != std::string::npos) {
            rest = text.substr(close + 1);
            return text.substr(1, close - 1);
        }
        std::string whole = text;
        while (!whole.empty() && (whole.back() == ' ' || whole.back() == '\t')) whole.pop_back();
        whole.erase(0, 1);
        if (!whole.empty() && whole.back() == '"') whole.pop_back();
        return whole;
    }
    const size_t firstSpace = text.find(' ');
    if (firstSpace == std::string::npos) return text;
    // Only a file ends the program: "C:\Program Files" of "C:\Program Files (x86)\…" is a folder.
    for (size_t space = firstSpace; space != std::string::npos; space = text.find(' ', space + 1)) {
        const std::string candidate = text.substr(0, space);
        if (p_.pc.files.type(candidate) == platform::PathType::File) {
            rest = text.substr(space);
            return candidate;
        }
    }
    // The loop only tests text that ends before a space, so the full text is tried here: a path
    // with spaces and no arguments. If that does not exist either, the first word counts as the
    // program.
    if (exists(text)) return text;
    rest = text.substr(firstSpace);
    return text.substr(0, firstSpace);
}

// Gives the program named in the command even when it is a script host; judgedProgramOf is the one
// that looks through the host to its script.
std::string StartupInventory::programOf(const std::string& command) {
    std::string rest;
    return collapseDots(splitProgram(command, rest));
}

// The form finish uses for registry and task entries: only the command text is needed, as the
// arguments are split off again here.
std::string StartupInventory::judgedProgramOf(const std::string& command) {
    std::string rest;
    const std::string program = collapseDots(splitProgram(command, rest));
    return judgedProgram(program, rest);
}

std::string StartupInventory::judgedProgram(const std::string& program, const std::string& arguments) {
    if (!isScriptHost(program)) return program;
    // A signed host in System32 says nothing; the script it is told to run is what starts.
    std::string target =
        hostedTarget(program, arguments, [this](const std::string& t) { return p_.pc.programs.expandEnvironment(t); });
    // When no target can be found in the arguments, the host itself is judged, so the result is
    // empty only if the program was.
    return target.empty() ? program : target;
}

// Narrower than isSuspiciousLocation: AppData does not count. A signed program installed under
// AppData can therefore still be vouched for, while one in Temp or Downloads cannot.
bool StartupInventory::isTransientLocation(const std::string& raw) {
    const std::string path = collapseDots(p_.pc.programs.expandEnvironment(raw));
    if (path.empty()) return false;
    auto& shell = p_.pc.shell;
    return isUnder(path, normalisePath(shell.tempFolder())) ||
           isUnder(path, shell.knownFolder(platform::KnownFolder::Downloads));
}

bool StartupInventory::isSuspiciousLocation(const std::string& raw) {
    // "…\Local\Microsoft\..\Temp\x.exe" lives in Temp, whatever its text begins with.
    const std::string path = collapseDots(p_.pc.programs.expandEnvironment(raw));
    if (path.empty()) return false;
    auto& shell = p_.pc.shell;
    const std::string downloads = shell.knownFolder(platform::KnownFolder::Downloads);
    const std::string local = p_.localAppData();
    // Temp and roaming AppData are tested before the local folder, because Temp normally lies
    // inside it and must count whatever the exceptions below say.
    if (isUnder(path, normalisePath(shell.tempFolder())) ||
        isUnder(path, shell.knownFolder(platform::KnownFolder::RoamingAppData)))
        return true;
    if (isUnder(path, local)) {
        // These folders under local AppData are where programs normally install, so
        // Local\Programs\x.exe is not suspicious while Local\Foo\x.exe is.
        for (const char* own : {"Discord", "DiscordPTB", "DiscordCanary", "Microsoft", "Programs"}) {
            std::string dir = local;
            dir += '\\';
            dir += own;
            // Even in one of these folders a path counts as suspicious if Downloads has been
            // placed there.
            if (isUnder(path, dir)) return isUnder(path, downloads);
        }
        return true;
    }
    return isUnder(path, downloads);
}

std::string StartupInventory::folderProgram(const std::string& file) {
    std::string name = toLower(fileName(file));
    // Only the copy used for the test loses the suffix, so a shortcut turned off by the older tool
    // is still recognised; the file is opened under its real name.
    if (endsWith(name, kOlderOffSuffix)) name.resize(name.size() - std::string_view(kOlderOffSuffix).size());
    if (!endsWith(name, ".lnk")) return file;
    const auto target = p_.pc.programs.shortcutTarget(file);
    // A shortcut that can't be read (or starts no file) is judged as the file it is.
    if (!target) return file;
    return p_.pc.programs.expandEnvironment(target->path);
}

// Returns the publisher and puts "yes", "no" or "unknown" in signedText. A missing file gives
// "no", so in finish such an entry is flagged both as unsigned and as missing its target.
std::string StartupInventory::signatureOf(const std::string& path, std::string& signedText) {
    if (path.empty() || !exists(path)) {
        signedText = "no";
        return {};
    }
    const platform::Signature sig = p_.pc.programs.signature(path);
    switch (sig.state) {
        case platform::SignState::Signed: signedText = "yes"; break;
        case platform::SignState::Unsigned: signedText = "no"; break;
        case platform::SignState::Unknown: signedText = "unknown"; break;
    }
    return sig.publisher;
}

// ---- the inventory ----------------------------------------------------------------------

std::vector<StartupEntry> StartupInventory::collect(bool withTasksAndSignatures) {
    // Reads the current state without judging it. The flag decides only whether scheduled tasks
    // are read; disable and enableOlderOff pass false because they act on Run values and Startup
    // files alone.
    std::vector<StartupEntry> out;
    auto& reg = p_.pc.registry;
    for (const auto& s : kRunSources) {
        if (!reg.keyExists(s.hive, s.key)) continue;
        for (const auto& name : reg.valueNames(s.hive, s.key)) {
            // An empty name is the key's default value, which is not listed.
            if (name.empty() || name.size() > kMaxValueName) continue;
            const auto v = reg.get(s.hive, s.key, name);
            // Only text values can hold a command. The type is kept in expandable, so that enable
            // can write back the same kind of value.
            if (!v || (v->type != RegType::String && v->type != RegType::ExpandString) ||
                v->text.size() + 1 > kMaxValueData)
                continue;
            StartupEntry e;
            e.name = name;
            e.source = s.source;
            e.location = s.location;
            e.command = v->text;
            e.canDisable = s.canDisable;
            e.expandable = v->type == RegType::ExpandString;
            out.push_back(std::move(e));
        }
    }
    for (const bool allUsers : {false, true}) {
        const auto folder = p_.pc.programs.startupFolder(allUsers);
        if (!folder || folder->empty()) continue;
        std::vector<StartupEntry> files;
        p_.pc.files.list(*folder, [&](const platform::DirEntry& d) {
            // Files with this program's own suffix are skipped because their disabled record
            // stands for them; finish adds that entry from the record.
            if (d.isDir || d.name.empty() || d.name[0] == '.' || iequals(d.name, "desktop.ini") ||
                endsWith(toLower(d.name), kOffSuffix))
                return;
            StartupEntry e;
            e.name = d.name;
            e.source = e.location = allUsers ? kSourceCommonFolder : kSourceUserFolder;
            // The full path on disk, suffix included. For a file the older tool turned off only
            // the name is shortened below, and enableOlderOff relies on command still ending in
            // the suffix.
            e.command = e.path = joinPath(*folder, d.name);
            // The all-users folder is the machine's: only the user's own one is offered.
            e.canDisable = !allUsers;
            // Turned off by the older startup tool: listed as off, under the
            // name (and id) it has when on, so turning it on there or here is one entry.
            const size_t older = std::string_view(kOlderOffSuffix).size();
            if (d.name.size() > older && endsWith(toLower(d.name), kOlderOffSuffix)) {
                e.name.resize(d.name.size() - older);
                e.enabled = false;
            }
            files.push_back(std::move(e));
        });
        for (auto& e : files) out.push_back(std::move(e));
    }
    if (withTasksAndSignatures) {
        // The list of tasks may be unavailable; the other sources are then still returned.
        if (auto tasks = p_.pc.programs.rootTasks()) {
            for (const auto& t : *tasks) {
                const std::string name = t.name.empty() ? "task" : t.name;
                // One entry per task (its id is the task's): the first action that runs something odd.
                for (const auto& a : t.actions) {
                    const std::string program = collapseDots(p_.pc.programs.expandEnvironment(a.path));
                    std::string command = program;
                    if (!a.arguments.empty()) {
                        command += ' ';
                        command += a.arguments;
                    }
                    // Judged once with the action's own split and once from the joined text. The
                    // second is how finish will judge the entry, since only the joined command is
                    // kept, and it also catches arguments written into the path field.
                    if (!isSuspiciousLocation(judgedProgram(program, a.arguments)) &&
                        !isSuspiciousLocation(judgedProgramOf(command)))
                        continue;
                    StartupEntry e;
                    e.name = name;
                    e.source = kSourceTask;
                    e.location = "Scheduled task \\";
                    e.location += name;
                    e.command = command;
                    out.push_back(std::move(e));
                    break;
                }
            }
        }
    }
    // The command is not part of the id: an entry whose command changes keeps its id, and with it
    // its place in the baseline and its disabled record.
    for (auto& e : out) e.id = startupId(e.source, e.name);
    return out;
}

// Needs mutex_ held, as it reads both files and may rewrite the baseline. Paths and signatures
// come first, because the flags at the end are worked out from them.
void StartupInventory::finish(std::vector<StartupEntry>& list) {
    for (auto& e : list) {
        const bool folderFile = e.source == kSourceUserFolder || e.source == kSourceCommonFolder;
        // A Startup folder entry's command is a bare file path, so it is not split at spaces; only
        // a shortcut is followed to its target.
        e.path = folderFile ? folderProgram(e.command) : judgedProgramOf(e.command);
        // A file the older tool turned off is still here to be judged.
        if (e.enabled || folderFile) e.publisher = signatureOf(e.path, e.signedText);
        // A Startup folder file is there; only a shortcut's target can be missing.
        e.targetMissing = !e.path.empty() && (!folderFile || e.path != e.command) && !exists(e.path);
    }
    std::vector<DisabledRecord> records;
    readDisabledLocked(records);
    // Matches the undo log against what is live. A record with a live entry marks that entry as
    // returned; a record without one becomes an entry of its own, listed as off.
    for (const auto& r : records) {
        bool live = false;
        for (auto& e : list) {
            if (e.id != r.id) continue;
            // Written again after it was turned off: it starts with Windows, so it is listed as live.
            live = true;
            e.returned = true;
        }
        if (live) continue;
        StartupEntry e;
        e.id = r.id;
        e.name = r.name;
        e.source = r.source;
        e.location = r.location;
        e.command = r.command;
        e.path = judgedProgramOf(r.command);
        e.enabled = false;
        e.canDisable = true;
        // The signature is not looked up for an entry that is off, so it gets neither the unsigned
        // flag nor the vouched mark.
        e.signedText = "unknown";
        e.publisher = "Unknown";
        e.expandable = r.expandable;
        list.push_back(std::move(e));
    }
    std::vector<std::string> baseline;
    const FileState state = readBaselineLocked(baseline);
    // One id of the older form is enough to replace the whole baseline; otherwise every entry
    // would be reported as new after the change of form.
    if (state == FileState::Read &&
        std::any_of(baseline.begin(), baseline.end(), [](const std::string& id) { return !isCurrentStartupId(id); })) {
        // A baseline of the older id form names nothing by its current id:
        // taken once as the user's view of what is there now.
        baseline.clear();
        for (const auto& e : list) baseline.push_back(e.id);
        writeBaselineLocked(baseline);
    }
    const std::set<std::string> seen(baseline.begin(), baseline.end());
    for (auto& e : list) {
        e.suspiciousPlace = isSuspiciousLocation(e.path);
        // Three conditions together: signed, not in Temp or Downloads, and not a program whose job
        // is to start another one.
        e.vouched = e.signedText == "yes" && !isTransientLocation(e.path) && !isProgramHost(e.path);
        if (e.signedText == "no") e.flags.push_back("Unsigned");
        if (e.targetMissing) e.flags.push_back("Target file is missing");
        if (e.suspiciousPlace) e.flags.push_back("Lives under AppData, Temp or Downloads");
        if (isOddName(e.name) && e.signedText != "yes") e.flags.push_back("Odd name for a startup program");
        // With an empty or missing baseline there is nothing to compare with, so no entry is
        // marked new.
        if (!seen.empty() && !seen.count(e.id)) {
            e.isNew = true;
            e.flags.push_back("New since last check");
        }
        if (e.returned) e.flags.push_back("Came back after it was turned off");
    }
}

std::vector<StartupEntry> StartupInventory::list() {
    std::lock_guard lock(mutex_);
    std::vector<StartupEntry> out = collect(true);
    finish(out);
    // Remembers the command last listed for each enabled Run entry. disable compares the registry
    // with it, so what is removed is what was listed. It is rebuilt on each call, so entries that
    // are gone drop out.
    shown_.clear();
    for (const auto& e : out)
        if (e.enabled && runSource(e.source)) shown_[e.id] = e.command;
    return out;
}

// ---- the two files ------------------------------------------------------------------------

// Read (Read: the text is there) or why not; the reader decides whether it parses.
static FileState readWhole(Protection& p, const char* name, std::string& text) {
    const std::string path = p.protectionFile(name);
    // Kept apart from Unreadable because the writers treat a missing file as an empty list, but
    // must not replace one that exists and could not be read.
    if (p.pc.files.type(path) == platform::PathType::None) return FileState::Missing;
    return readFileCapped(p.pc.files, path, kFileCap, text) ? FileState::Read : FileState::Unreadable;
}

// ids is emptied first, so after a failed read it holds nothing from the caller.
FileState StartupInventory::readBaselineLocked(std::vector<std::string>& ids) {
    ids.clear();
    std::string text;
    const FileState state = readWhole(p_, kBaselineFile, text);
    if (state != FileState::Read) return state;
    return parseBaseline(text, ids) ? FileState::Read : FileState::Unparseable;
}

FileState StartupInventory::readBaseline(std::vector<std::string>& ids) {
    std::lock_guard lock(mutex_);
    return readBaselineLocked(ids);
}

bool StartupInventory::writeBaselineLocked(std::vector<std::string> ids) {
    return writeProtectedFile(p_.pc.files, p_.protectionFile(kBaselineFile), baselineText(ids)) ==
           platform::FileError::None;
}

void StartupInventory::addToBaselineLocked(const std::string& id) {
    std::vector<std::string> ids;
    // An unreadable baseline is left alone rather than replaced by one id.
    if (readBaselineLocked(ids) == FileState::Unreadable) return;
    // No check for a duplicate: finish puts the ids into a set, so a repeated one changes nothing
    // there.
    ids.push_back(id);
    writeBaselineLocked(ids);
}

// Replaces the whole baseline with the given entries. It takes mutex_ itself, so it must not be
// called from a method that already holds it.
void StartupInventory::saveBaselineFromInventory(const std::vector<StartupEntry>& entries) {
    std::vector<std::string> ids;
    for (const auto& e : entries) ids.push_back(e.id);
    std::lock_guard lock(mutex_);
    writeBaselineLocked(ids);
}

void StartupInventory::allow(const std::string& id) {
    std::lock_guard lock(mutex_);
    addToBaselineLocked(id);
}

FileState StartupInventory::readDisabledLocked(std::vector<DisabledRecord>& records) {
    records.clear();
    std::string text;
    const FileState state = readWhole(p_, kDisabledFile, text);
    if (state != FileState::Read) return state;
    return parseDisabledLog(text, records) ? FileState::Read : FileState::Unparseable;
}

bool StartupInventory::writeDisabledLocked(const std::vector<DisabledRecord>& records) {
    return writeProtectedFile(p_.pc.files, p_.protectionFile(kDisabledFile), disabledLogText(records)) ==
           platform::FileError::None;
}

std::vector<DisabledRecord> StartupInventory::disabledRecords() {
    std::lock_guard lock(mutex_);
    std::vector<DisabledRecord> records;
    readDisabledLocked(records);
    return records;
}

bool StartupInventory::addDisabled(const DisabledRecord& r) {
    std::lock_guard lock(mutex_);
    std::vector<DisabledRecord> records;
    const FileState state = readDisabledLocked(records);
    // Records that exist but cannot be read are never written over.
    if (state == FileState::Unreadable || state == FileState::Unparseable) return false;
    // One record per id: an older one for the same entry gives way to the new one.
    std::erase_if(records, [&](const DisabledRecord& x) { return x.id == r.id; });
    records.push_back(r);
    return writeDisabledLocked(records);
}

bool StartupInventory::removeDisabled(const std::string& id) {
    std::lock_guard lock(mutex_);
    std::vector<DisabledRecord> records;
    // A missing log also gives false. An id that is not in a readable log is no failure: the same
    // records are written back.
    if (readDisabledLocked(records) != FileState::Read) return false;
    std::erase_if(records, [&](const DisabledRecord& x) { return x.id == id; });
    return writeDisabledLocked(records);
}

// ---- disable and enable ----------------------------------------------------------------------

bool StartupInventory::disable(const std::string& id, std::string& error) {
    std::lock_guard lock(mutex_);
    // Collected afresh instead of using the last list, so the decision rests on what is there now.
    const std::vector<StartupEntry> live = collect(false);
    const auto it = std::find_if(live.begin(), live.end(), [&](const StartupEntry& e) { return e.id == id; });
    if (it == live.end()) {
        // An entry this program already turned off (the watch paused it) stays off: what was asked is done.
        std::vector<DisabledRecord> records;
        if (readDisabledLocked(records) == FileState::Read &&
            std::any_of(records.begin(), records.end(), [&](const DisabledRecord& r) { return r.id == id; }))
            return true;
        error = "Startup entry not found.";
        return false;
    }
    const StartupEntry& e = *it;
    if (!e.enabled) return true;  // turned off by the older startup tool: already off
    if (e.source == kSourceCommonFolder) {
        error = "That startup source can't be disabled by RGW yet.";
        return false;
    }
    // Both the entry's own mark and its source must allow it, which leaves the two HKCU keys and
    // the user's Startup folder.
    if (!e.canDisable || (!isUserRunSource(e.source) && e.source != kSourceUserFolder)) {
        error = "RGW can only disable HKCU Run keys and your Startup folder (not HKLM or tasks).";
        return false;
    }
    DisabledRecord r;
    r.id = e.id, r.source = e.source, r.name = e.name, r.command = e.command, r.location = e.location;
    r.when = timeText(p_.pc.clock, p_.pc.clock.unixNow());
    r.expandable = e.expandable;

    auto& reg = p_.pc.registry;
    const RunSource* run = runSource(e.source);
    if (run) {
        if (!reg.keyExists(run->hive, run->key)) {
            error = "Could not open the Run key.";
            return false;
        }
        const auto v = reg.get(run->hive, run->key, e.name);
        const auto shown = shown_.find(e.id);
        // Falls back to the command just collected when the entry was not in the last list, for
        // instance when list has not run yet.
        const std::string& seen = shown != shown_.end() ? shown->second : e.command;
        if (!v || (v->type != RegType::String && v->type != RegType::ExpandString) || v->text != seen) {
            error = "The Run key changed since the scan; not modifying it.";
            return false;
        }
        r.expandable = v->type == RegType::ExpandString;
    } else {
        // For a file the record holds the name after the rename: C:\S\a.lnk is recorded as that
        // path plus the suffix. enable cuts the suffix off again to get the original name.
        r.command += kOffSuffix;
    }

    // The record is written first: without it nothing is deleted or renamed.
    std::vector<DisabledRecord> records;
    const FileState state = readDisabledLocked(records);
    if (state == FileState::Unreadable || state == FileState::Unparseable) {
        error = "Could not read the list of disabled entries; nothing was changed.";
        return false;
    }
    // The log as it was, kept to put back if the removal or the rename fails. Without it the log
    // would claim an entry is off that still starts.
    const std::vector<DisabledRecord> before = records;
    std::erase_if(records, [&](const DisabledRecord& x) { return x.id == r.id; });
    records.push_back(r);
    if (!writeDisabledLocked(records)) {
        error = "Could not save the list of disabled entries; nothing was changed.";
        return false;
    }
    bool done = false;
    if (run) {
        done = reg.removeValue(run->hive, run->key, e.name);
    } else {
        const platform::FileError err = p_.pc.files.move(e.command, r.command, false);
        done = err == platform::FileError::None;
        if (!done) {
            error = "Could not rename the Startup shortcut (error ";
            error += std::to_string(windowsErrorCode(err));
            error += ").";
        }
    }
    if (!done) writeDisabledLocked(before);  // the entry stays as it was, and so does its record
    return done;
}

bool StartupInventory::enable(const std::string& id, std::string& error) {
    std::lock_guard lock(mutex_);
    std::vector<DisabledRecord> records;
    readDisabledLocked(records);
    const auto it = std::find_if(records.begin(), records.end(), [&](const DisabledRecord& r) { return r.id == id; });
    // Without a record the entry may still be one the older tool turned off, which is known by its
    // file name and not by this log.
    if (it == records.end()) return enableOlderOff(id, error);
    // A copy, because removing the record from the vector below would leave the iterator pointing
    // at something else.
    const DisabledRecord r = *it;
    bool done = false;
    // A record naming an HKLM source passes the lookup but not the second test, and ends in the
    // unknown-source branch.
    if (const RunSource* run = runSource(r.source); run && isUserRunSource(r.source)) {
        if (r.name.empty()) {
            error = "Could not open the Run key.";
            return false;
        }
        RegValue v = RegValue::str(r.command);
        if (r.expandable) v.type = RegType::ExpandString;  // a %VAR% command keeps working
        done = p_.pc.registry.set(run->hive, run->key, r.name, v);
        if (!done) error = "Could not open the Run key.";
    } else if (r.source == kSourceUserFolder) {
        // Only a file this program renamed: in a Startup folder, ending in the suffix.
        const std::string parent = parentPath(r.command);
        bool inFolder = false;
        for (const bool allUsers : {false, true}) {
            const auto folder = p_.pc.programs.startupFolder(allUsers);
            inFolder = inFolder || (folder && !folder->empty() && samePath(parent, *folder));
        }
        const size_t suffix = std::string_view(kOffSuffix).size();
        if (inFolder && r.command.size() > suffix && endsWith(toLower(r.command), kOffSuffix) &&
            isPlainFullPath(r.command))
            done = p_.pc.files.move(r.command, r.command.substr(0, r.command.size() - suffix), false) ==
                   platform::FileError::None;
        if (!done) error = "Could not restore the Startup shortcut.";
    } else {
        error = "Unknown source in the undo log.";
    }
    if (!done) return false;
    // Only after the restore worked, so a failed attempt can be repeated. Adding the id to the
    // baseline keeps the restored entry from being reported as new.
    std::erase_if(records, [&](const DisabledRecord& x) { return x.id == id; });
    writeDisabledLocked(records);
    addToBaselineLocked(id);
    return true;
}

// A file of the user's Startup folder the older startup tool turned off: its name loses the suffix.
bool StartupInventory::enableOlderOff(const std::string& id, std::string& error) {
    const std::vector<StartupEntry> live = collect(false);
    // collect marks an entry as off only when its file name ends in the older suffix, so cutting
    // that many characters below always fits. No log record exists for it, so only the baseline is
    // updated.
    const auto it = std::find_if(live.begin(), live.end(), [&](const StartupEntry& e) {
        return e.id == id && !e.enabled && e.source == kSourceUserFolder;
    });
    if (it == live.end()) {
        error = "No RGW-disabled entry with that id.";
        return false;
    }
    const std::string on = it->command.substr(0, it->command.size() - std::string_view(kOlderOffSuffix).size());
    if (p_.pc.files.move(it->command, on, false) != platform::FileError::None) {
        error = "Could not restore the Startup shortcut.";
        return false;
    }
    addToBaselineLocked(id);
    return true;
}

// ---- the watch ------------------------------------------------------------------------------

void StartupInventory::watchStart(bool pauseNew) {
    pauseNew_ = pauseNew;
    std::lock_guard lock(watchMutex_);
    running_ = true;
    if (alive_) return;                      // running, or stopped but not yet ended: it goes on
    // Joined while watchMutex_ is held. This works because the loop does not take that lock after
    // clearing alive_; code added after that point must not take it either, or both threads would
    // wait forever.
    if (thread_.joinable()) thread_.join();  // it has decided to end and pushes nothing more
    alive_ = true;
    thread_ = std::thread([this] { watchLoop(); });
}

// Asks the watch to end but does not wait for it; a check in progress finishes first. The flag
// changes under the lock so that the loop cannot miss it between testing it and going to sleep.
void StartupInventory::watchStop() {
    {
        std::lock_guard lock(watchMutex_);
        running_ = false;
    }
    wake_.notify_all();
}

void StartupInventory::watchJoin() {
    watchStop();
    std::thread ending;
    {
        std::lock_guard lock(watchMutex_);
        // The thread is moved out and joined without the lock, since the loop needs watchMutex_ to
        // see that it should end. Must not be called from the watch thread, which cannot join
        // itself.
        ending = std::move(thread_);
    }
    if (ending.joinable()) ending.join();
}

// list runs first, so a baseline of the older id form has been converted before it is read here. A
// baseline with ids is left as it is, so entries added while the watch was off are still reported.
void StartupInventory::watchBegin() {
    const auto entries = list();
    std::vector<std::string> ids;
    const FileState state = readBaseline(ids);
    // Nothing present at the first start counts as new; a baseline that
    // exists but cannot be read is not replaced.
    if ((state == FileState::Missing || state == FileState::Read || state == FileState::Unparseable) && ids.empty())
        saveBaselineFromInventory(entries);
}

void StartupInventory::watchCheck() {
    for (const auto& e : list()) {
        // Each new entry once a run; one turned off already (by the user or
        // an earlier pause) has been acted on. One that came back after it was
        // turned off is a new event each time it comes back.
        if (!(e.isNew || e.returned) || !e.enabled) continue;
        {
            std::lock_guard lock(watchMutex_);
            // insert tells whether the id is new to the set, so testing and marking are one step
            // under the lock.
            if (!alerted_.insert(e.id).second) continue;
        }
        bool paused = false;
        std::string error;
        // Called with watchMutex_ released, because disable takes mutex_ and works on the registry
        // and files. If it fails, the alert is still sent and error goes along with it.
        if (pauseNew_ && e.canDisable) paused = disable(e.id, error);
        int returns = 0;
        {
            std::lock_guard lock(watchMutex_);
            // Counts only returns of an entry that has a disabled record. The first sighting
            // leaves returns at 0, which picks the plain wording below; the first comeback makes
            // it 1.
            if (e.returned) returns = ++returns_[e.id];
            // Paused: when it is written again, that is news again.
            if (paused) alerted_.erase(e.id);
        }
        std::string payload = startupEntryToJson(e);
        // Takes off the closing brace so that three more fields can be added to the same object. e
        // was listed before the pause, so the paused field is what tells the receiver about it.
        payload.pop_back();
        payload += ",\"returned\":" + std::to_string(returns) + ",\"paused\":" + jsonBool(paused) +
                   ",\"error\":" + dpQuote(error) + "}";
        p_.events.push("startupAlert", payload);
        std::string body = e.name;
        if (returns > 0)
            body += paused ? " was added to startup again after RGW turned it off. RGW paused it again (" +
                                 std::to_string(returns) + (returns == 1 ? " time" : " times") +
                                 "). Something on this PC keeps adding it: run a Defender scan."
                           : " was added to startup again after it was turned off. Open Discord Protection to "
                             "review it.";
        else
            body += paused ? " tried to start with Windows. RGW paused it until you decide."
                           : " was added to startup. Open Discord Protection to review it.";
        p_.alert("Startup watch", body);
    }
}

// The first check comes one full wait after watchBegin, and the running status is sent only once
// the baseline is in place.
void StartupInventory::watchLoop() {
    try {
        watchBegin();
        p_.events.push("startupWatchStatus", "{\"running\":true}");
        for (;;) {
            {
                std::unique_lock lock(watchMutex_);
                // The condition is tested before sleeping and after each wake-up, so a stop ends
                // the wait early and a stray wake-up does not cause an early check.
                wake_.wait_for(lock, std::chrono::milliseconds(kWatchStepMs * kWatchSteps),
                               [this] { return !running_; });
                if (!running_) {
                    // Cleared under the same lock that read running_, so watchStart finds either a
                    // loop that will go on or one that has ended for good, with nothing in
                    // between.
                    alive_ = false;
                    break;
                }
            }
            // Runs outside the lock, because watchCheck takes watchMutex_ itself for each entry.
            watchCheck();
        }
    } catch (...) {
        // A failed check ends the watch; the status below says it stopped.
        std::lock_guard lock(watchMutex_);
        // Both flags are cleared, so a later watchStart sees that no loop is left and creates a
        // new thread.
        running_ = false;
        alive_ = false;
    }
    p_.events.push("startupWatchStatus", "{\"running\":false}");
}

}  // namespace rgw::protection
