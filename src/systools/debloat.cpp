/*
 * Lists the Windows 11 extras and consumer apps still present, turns them off or removes them, and
 * puts changed registry values back. apply takes the tune snapshot and its own junkUndo records
 * before it writes, then removes packages through PowerShell and ends in scanApps. That stores the
 * names found in systools.debloatApps and calls scanRegistry, which rebuilds the rows in
 * edge.junk. restore works from junkUndo and drops the records it has used. Both apply and restore
 * hold lockChange while they change registry values.
 */
#include "systools/debloat.hpp"

#include <algorithm>
#include <map>
#include <optional>
#include <span>

#include "common/text.hpp"
#include "core/app.hpp"
#include "games/games.hpp"
#include "persistence/store_file.hpp"
#include "services/command_runner.hpp"
#include "systools/debloat_tables.hpp"

namespace rgw {

using platform::Hive;
using platform::RegType;
using platform::RegValue;

namespace Debloat {

namespace {

constexpr const char* kAppsTitle = "Consumer apps";

// The value Windows acts on: the DWORD, or the fallback when it is missing or not a DWORD.
uint32_t readDword(App& app, Hive hive, const char* key, const char* name, uint32_t fallback) {
    const auto v = app.pc.registry.get(hive, key, name);
    return v && v->type == RegType::Dword ? static_cast<uint32_t>(v->number) : fallback;
}

// Splits at CR and LF; each line without the blanks and tabs at its end
// (and, when both, at its start too).
std::vector<std::string> outputLines(const std::string& output, bool trimFront) {
    std::vector<std::string> out;
    size_t start = 0;
    // The test is <= so that the piece after the last break is kept too. "a\r\nb" gives "a", ""
    // and "b", and empty output gives one empty line, so callers must cope with empty lines.
    while (start <= output.size()) {
        size_t end = output.find_first_of("\r\n", start);
        if (end == std::string::npos) end = output.size();
        std::string line = output.substr(start, end - start);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
        if (trimFront) {
            const size_t first = line.find_first_not_of(" \t");
            line = first == std::string::npos ? std::string() : line.substr(first);
        }
        out.push_back(std::move(line));
        start = end + 1;
    }
    return out;
}

// An outside line as the log and the page may show it.
std::string shown(const std::string& line) {
    return validUtf8(flattenControls(line));
}

using Row = EdgeState::Junk;

std::vector<Row> appRows(App& app) {
    auto& apps = app.systools.debloatApps;
    // Held until the rows are built; scanRegistry takes edge.lock only after this function has
    // returned, so the two locks are not nested.
    std::lock_guard lock(apps.lock);
    std::vector<Row> rows;
    switch (apps.state) {
        case AppScan::NotRun:
            rows.push_back({"apps", kAppsTitle,
                            "Hit Scan to list Solitaire, Xbox overlays, Bing, Clipchamp, sponsored tiles.", true});
            return rows;
        case AppScan::Failed:
            rows.push_back({"apps", kAppsTitle, "App scan failed. Hit Scan to try again.", true});
            return rows;
        case AppScan::Found:
        case AppScan::Unfinished: break;
    }
    if (apps.names.empty()) {
        rows.push_back({"apps", kAppsTitle, "None of the debloat list is installed", false});
    } else {
        // With 20 names this gives 18 app rows and then the one "appsmore" row.
        for (size_t i = 0; i < apps.names.size() && i < debloat::kMaxAppRows; ++i)
            rows.push_back({"app", shown(apps.names[i]), "Installed for this user", true});
        // The 18 in the text is typed out, so it has to change together with kMaxAppRows.
        if (apps.names.size() > debloat::kMaxAppRows)
            rows.push_back(
                {"appsmore", "More apps", "Scan found more than 18. Debloat still removes the full list.", true});
    }
    // scanApps sets Unfinished only when it has at least one name, so after such a scan this row
    // follows the app rows and warns that they may not be all.
    if (apps.state == AppScan::Unfinished)
        rows.push_back({"appsscan", "App scan", "The scan did not finish. More apps may be installed.", true});
    return rows;
}

// Every value the apply writes on this run: the user's, and the machine's when elevated.
std::vector<const debloat::Write*> writesFor(bool admin) {
    std::vector<const debloat::Write*> out;
    // The pointers refer to the constant tables, so they stay valid after the vector is gone.
    for (const auto& w : debloat::kUserWrites) out.push_back(&w);
    if (admin)
        for (const auto& w : debloat::kMachineWrites) out.push_back(&w);
    return out;
}

std::string valueLabel(const debloat::Write& w) {
    // The suffix tells apart names that are in both tables, such as TurnOffWindowsCopilot and
    // DisableAIDataAnalysis.
    return std::string(w.name) + (w.hive == Hive::LocalMachine ? " (machine policy)" : "");
}

// Records each value before it is written, "absent" included, in the `junk`
// entries; a value already recorded keeps its first record until a restore
// has used it, so a second apply never records its own changes.
void recordJunk(App& app, const std::vector<const debloat::Write*>& writes) {
    std::vector<TuneSnapshot::RegRef> refs;
    for (const auto* w : writes) refs.push_back({w->hive, w->key, w->name});
    // The registry is read before store.lock is taken, so the lock covers only the merge of the
    // records.
    auto records = TuneSnapshot::recordsOf(app, refs);
    for (const auto& r : debloat::kWordRecords)
        records.emplace(r.word, std::to_string(readDword(app, Hive::CurrentUser, r.key, r.name, r.fallback)));
    {
        std::lock_guard lock(app.store.lock);
        auto& held = app.store.junkUndo;
        // An older release's one-word record held alone stands for the user's
        // value; the registry holds what that older debloat wrote.
        for (const auto& r : debloat::kWordRecords) {
            const std::string exact = TuneSnapshot::keyOf({Hive::CurrentUser, r.key, r.name});
            // For example, "widgets" is held as 1 with no exact record, and TaskbarDa now reads 0.
            // Keeping the new exact record would make restore put back 0; without it, restore
            // builds the value 1 from the word. This has to come before the merge, which would add
            // the exact record.
            if (held.count(r.word) && !held.count(exact)) records.erase(exact);
        }
        // try_emplace leaves a held record untouched, which is what keeps the first record through
        // a second apply.
        for (auto& [k, v] : records) held.try_emplace(k, std::move(v));
    }
    // apply calls recordJunk before writeValues, so the save is attempted before this run's first
    // debloat write.
    StoreFile::save(app);
}

// Whether the value needs writing: AllowTelemetry is left alone when it is 0 or 1 already.
bool needsWrite(App& app, const debloat::Write& w) {
    if (!w.onlyLowers) return true;
    const auto v = app.pc.registry.get(w.hive, w.key, w.name);
    // A missing value or one of another type is written as well. With data 1, AllowTelemetry 3 is
    // lowered to 1.
    return !v || v->type != RegType::Dword || v->number > w.data;
}

// Writes each value, then reads it back: the names of those that did not stick.
std::vector<std::string> writeValues(App& app, const std::vector<const debloat::Write*>& writes) {
    std::vector<std::string> failed;
    for (const auto* w : writes) {
        if (!needsWrite(app, *w)) continue;
        app.pc.registry.set(w->hive, w->key, w->name, RegValue::dword(w->data));
        // The read-back alone decides, so a write that was refused or changed at once is caught
        // whatever set reported.
        if (app.pc.registry.get(w->hive, w->key, w->name) != RegValue::dword(w->data)) failed.push_back(valueLabel(*w));
    }
    return failed;
}

std::string joined(const std::vector<std::string>& names) {
    std::string out;
    for (size_t i = 0; i < names.size(); ++i) {
        if (i) out += ", ";
        out += names[i];
    }
    return out;
}

// Reads the removal script's answer; the number of removals.
int reportRemovals(App& app, const std::string& output) {
    int removed = 0;
    for (const auto& line : outputLines(output, false)) {
        // An app removed for this user and also unprovisioned prints two lines and counts as 2.
        // The plain "FAIL" test below covers both the FAIL and the FAILPROV lines of applyCommand.
        if (startsWith(line, "REMOVED ") || startsWith(line, "UNPROVISIONED ")) {
            app.notices.done(shown(line));
            ++removed;
        } else if (startsWith(line, "FAIL")) {
            app.notices.notice(shown(line));
        }
    }
    return removed;
}

}  // namespace

// Gives @('Microsoft.BingNews','Microsoft.BingWeather',...) in table order. Nothing is escaped, so
// a pattern must hold no single quote, and no double quote either because withPatterns puts the
// array inside a double-quoted argument.
std::string patternArray() {
    std::string out = "@(";
    bool first = true;
    for (const char* p : debloat::kAppPatterns) {
        if (!first) out += ',';
        first = false;
        out += '\'';
        out += p;
        out += '\'';
    }
    out += ')';
    return out;
}

namespace {

// PowerShell running script after $names is set to the pattern array.
std::string withPatterns(const std::string& script) {
    // The script lands inside this double-quoted argument, so it must use single quotes only, and
    // it must begin with ";" to end the $names assignment. Because the line starts with
    // powershell, CommandRunner runs it without cmd.exe.
    std::string cmd = "powershell -NoProfile -WindowStyle Hidden -NonInteractive -Command \"$names=";
    cmd += patternArray();
    cmd += script;
    cmd += '"';
    return cmd;
}

}  // namespace

// The break after the first match prints a package's name once even when several patterns fit it.
std::string scanCommand() {
    return withPatterns(
        "; Get-AppxPackage | ForEach-Object { $n=$_.Name; foreach($p in $names){ if($n -like $p){ Write-Output $n; "
        "break } } }");
}

std::string applyCommand() {
    // Each removal has its own try, and -ErrorAction Stop turns a cmdlet error into one that catch
    // sees. One app that fails therefore gives a FAIL line and the loop goes on to the next.
    std::string script =
        "; Get-AppxPackage | ForEach-Object { $n=$_.Name; $hit=$false; foreach($p in $names){ if($n -like $p){ "
        "$hit=$true; break } }; if($hit){ try { Remove-AppxPackage -Package $_.PackageFullName -ErrorAction Stop; "
        "Write-Output ('REMOVED '+$n) } catch { Write-Output ('FAIL '+$n) } } }; ";
    // Provisioned packages are what Windows installs for new accounts, and removing them needs
    // elevation. The script tests for that itself, so the same command serves both cases.
    script +=
        "if (([Security.Principal.WindowsPrincipal][Security.Principal.WindowsIdentity]::GetCurrent()).IsInRole("
        "[Security.Principal.WindowsBuiltInRole]::Administrator)) { Get-AppxProvisionedPackage -Online | "
        "ForEach-Object { $n=$_.DisplayName; $hit=$false; foreach($p in $names){ if($n -like $p){ $hit=$true; break } "
        "}; if($hit){ try { Remove-AppxProvisionedPackage -Online -PackageName $_.PackageName -ErrorAction Stop | "
        "Out-Null; Write-Output ('UNPROVISIONED '+$n) } catch { Write-Output ('FAILPROV '+$n) } } } }";
    return withPatterns(script);
}

// Lines with a blank inside are dropped, so a message such as "Access is denied" in the output is
// not taken for a package.
std::vector<std::string> packageNamesIn(const std::string& output) {
    std::vector<std::string> names;
    for (auto& line : outputLines(output, true))
        if (!line.empty() && line.find(' ') == std::string::npos && line.find('\t') == std::string::npos)
            names.push_back(std::move(line));
    return names;
}

void scanRegistry(App& app) {
    std::vector<Row> rows;
    for (const auto& item : debloat::kItems) {
        bool on = false;
        for (const auto& r : item.reads) {
            // An item with a single read leaves its second slot without a key.
            if (!r.key) continue;
            const uint32_t v = readDword(app, Hive::CurrentUser, r.key, r.name, r.fallback);
            // One read that is on is enough. Copilot with its button at 0 but no policy value
            // still shows "Allowed": the missing policy reads as its fallback 0, and onWhenZero
            // makes that count as on.
            on = on || (r.onWhenZero ? v == 0 : v != 0);
        }
        rows.push_back({item.id, item.label, on ? item.statusOn : item.statusOff, on});
    }
    for (auto& r : appRows(app)) rows.push_back(std::move(r));
    // Counted before rows is moved into edge.junk below.
    const auto stillOn = std::count_if(rows.begin(), rows.end(), [](const Row& r) { return r.bad; });
    {
        std::lock_guard lock(app.edge.lock);
        app.edge.junk = std::move(rows);
    }
    app.notices.plain("Win11 debloat: " + std::to_string(stillOn) + " still on.");
}

void scanApps(App& app) {
    app.notices.plain("Scanning installed consumer apps...");
    std::string output;
    const int rc = CommandRunner::run(app, scanCommand(), &output, debloat::kScanLimitMs);
    auto names = packageNamesIn(output);
    // Taken now because names is moved away before the count is reported.
    const size_t count = names.size();
    // A scan that did not run to its end has not shown that nothing is installed.
    const AppScan state = rc == 0 ? AppScan::Found : count == 0 ? AppScan::Failed : AppScan::Unfinished;
    {
        auto& apps = app.systools.debloatApps;
        std::lock_guard lock(apps.lock);
        apps.names = std::move(names);
        apps.state = state;
    }
    if (state == AppScan::Failed)
        app.notices.notice("App scan failed. Registry list still works.");
    else
        app.notices.plain("Consumer apps installed: " + std::to_string(count));
    // appRows takes apps.lock itself and reads the names and state stored above, so this has to
    // follow that block.
    scanRegistry(app);
}

void apply(App& app) {
    // Read once, so the values recorded, the values written and the notice below agree on the
    // rights.
    const bool admin = app.sys.facts().admin;
    const auto writes = writesFor(admin);
    std::vector<std::string> failed;
    bool saved = false;
    {
        // Covers snapshot, records and writes as one change, and ends before the package removal,
        // which can take minutes.
        auto hold = TuneSnapshot::lockChange(app);
        std::vector<TuneSnapshot::RegRef> refs;
        for (const auto* w : writes) refs.push_back({w->hive, w->key, w->name});
        // Rollback and Undo put these back too.
        saved = takeTuneSnapshot(app, refs);
        // Both sets of records must be taken before writeValues, or they would hold the debloat's
        // own values.
        recordJunk(app, writes);
        failed = writeValues(app, writes);
    }
    if (!admin)
        app.notices.notice(
            "Not admin. This user is debloated. Machine policies and new-account apps need Administrator.");
    app.notices.plain("Removing consumer apps for this user. Store, Photos, Calculator, Terminal, and Notepad stay.");
    std::string output;
    const int rc = CommandRunner::run(app, applyCommand(), &output, debloat::kApplyLimitMs);
    const int removed = reportRemovals(app, output);
    // A nonzero code after at least one reported removal gets no notice here, as the lines already
    // logged show what was done.
    if (rc != 0 && removed == 0) app.notices.notice("App removal did not finish cleanly. Check Activity.");
    // The closing notice depends on the registry writes alone; app failures were reported by
    // reportRemovals.
    if (failed.empty()) {
        app.notices.done(
            "Debloat applied. Restart Explorer or sign out so the taskbar updates. Reinstall any app you miss from "
            "the Microsoft Store.");
    } else if (failed.size() < writes.size()) {
        app.notices.done(
            "Debloat applied, except the settings listed next. Restart Explorer or sign out so the taskbar updates. "
            "Reinstall any app you miss from the Microsoft Store.");
        app.notices.issue("Debloat could not change " + joined(failed) + ".");
    } else {
        app.notices.issue("Debloat could not change any Windows setting: " + joined(failed) + ".");
    }
    // Scans again after the removal, so the page shows what is really left.
    scanApps(app);
    if (!saved) TuneSnapshot::reportUnsaved(app);
}

void restore(App& app) {
    auto hold = TuneSnapshot::lockChange(app);
    std::map<std::string, std::string> records;
    {
        std::lock_guard lock(app.store.lock);
        // Works on a copy, so store.lock is not held during the registry writes.
        records = app.store.junkUndo;
    }
    if (records.empty()) {
        app.notices.notice("Debloat has not changed anything to put back.");
        return;
    }
    // An older release's one-word records stand for a value without an exact record.
    for (const auto& r : debloat::kWordRecords) {
        const auto it = records.find(r.word);
        if (it == records.end()) continue;
        const std::string exact = TuneSnapshot::keyOf({Hive::CurrentUser, r.key, r.name});
        // An exact record wins, since it also knows absence and type. Otherwise the word's decimal
        // text becomes a DWORD record, clamped to what 32 bits can hold: "1" gives DWORD 1.
        if (!records.count(exact))
            records.emplace(exact, TuneSnapshot::valueText(RegValue::dword(static_cast<uint32_t>(
                                       std::clamp<long long>(leadingInt(it->second), 0, 0xffffffffLL)))));
    }
    TuneSnapshot::LeftOver left;
    TuneSnapshot::restoreValues(app, records, left);
    // What was put back is used up; what was not stays for the next restore.
    {
        std::lock_guard lock(app.store.lock);
        for (const auto& r : debloat::kWordRecords) {
            const std::string exact = TuneSnapshot::keyOf({Hive::CurrentUser, r.key, r.name});
            // The exact record may have been built above from the word and not be in junkUndo at
            // all. Keeping the word too means that a failed value can be tried again.
            if (left.keys.count(exact)) left.keys.insert(r.word);
        }
        // erase returns the next entry, so the loop steps on only when a record stays. lockChange,
        // held since the copy was made, keeps apply from adding records in between.
        for (auto it = app.store.junkUndo.begin(); it != app.store.junkUndo.end();)
            it = left.keys.count(it->first) ? std::next(it) : app.store.junkUndo.erase(it);
    }
    StoreFile::save(app);
    if (left.names.empty()) {
        app.notices.done(
            "Windows settings the debloat changed are back as they were. Removed apps come back only from the "
            "Microsoft Store.");
        return;
    }
    app.notices.issue("Put back the Windows settings the debloat changed, except " + joined(left.names) +
                      "; kept for the next restore.");
}

}  // namespace Debloat

// Compares key and name without regard to case, as the registry does. The hive must match too,
// because some value names are in both tables.
bool Debloat::writesValue(platform::Hive hive, const std::string& key, const std::string& name) {
    // Spans let one loop walk two arrays of different lengths.
    for (const auto table : {std::span<const debloat::Write>(debloat::kUserWrites),
                             std::span<const debloat::Write>(debloat::kMachineWrites)})
        for (const auto& w : table)
            if (hive == w.hive && iequals(key, w.key) && iequals(name, w.name)) return true;
    return false;
}

// Here key is the ancestor: a parent such as SOFTWARE\Policies\Microsoft\Windows gives true
// because written keys lie below it, while a subkey below a written key does not match through
// that key.
bool Debloat::writesMachineValueAtOrBelow(const std::string& key) {
    for (const auto& w : debloat::kMachineWrites)
        if (TuneSnapshot::isAtOrBelow(w.key, key)) return true;
    return false;
}

}  // namespace rgw
