/*
 * Carries out the clean actions, from the temp folders to the Recycle Bin and the crash dumps. An
 * action that ends in a result card passes its gates, reads the free space on C:, does its work,
 * reads the free space again and puts both figures on the card. Ticked rows go through
 * cleanTicked, which works inside a quarantine session; OpenSession opens that session and closes
 * it on early returns too. Deep Clean only chooses the rows and then takes the same path as Clean
 * selected. The card and the dump list are shared state, read and replaced under app.clean.lock.
 */
#include "cleaning/clean_actions.hpp"

#include "cleaning/clean_targets.hpp"
#include "cleaning/quarantine.hpp"
#include "common/text.hpp"
#include "common/version.hpp"
#include "core/app.hpp"
#include "platform/file_tree.hpp"
#include "services/command_runner.hpp"
#include "services/remove_path.hpp"
#include "systools/systools.hpp"

namespace rgw {

using platform::FileError;
using platform::KnownFolder;

namespace {

// The gates of one action, checked in this order; a null text means the
// action has no such gate.
struct Gates {
    const char* familyMode = nullptr;  // refusal text while Family mode is on
    const char* gameLock = nullptr;    // refusal text while a game runs under the game lock
    const char* confirmTitle = nullptr;
    std::string confirmText = {};
    const char* restorePoint = nullptr;  // label of the restore point taken first
};

bool passGates(App& app, const Gates& g) {
    const Settings& s = app.settings;
    if (g.familyMode && s.familyMode) {
        app.notices.notice(g.familyMode);
        return false;
    }
    if (g.gameLock && app.gameLocked()) {
        app.notices.notice(g.gameLock);
        return false;
    }
    // With confirmClean off the question is skipped and counts as a yes. The restore point comes
    // last, so a refused or declined action does not create one.
    if (g.confirmTitle && s.confirmClean && !app.pc.shell.askYesNo(g.confirmTitle, g.confirmText)) return false;
    if (g.restorePoint) RestorePoint::create(app, g.restorePoint);
    return true;
}

// Total free bytes on C:, also refreshing the snapshot's disk figures.
uint64_t freeOnC(App& app) {
    return systools::readDiskFacts(app);
}

// Holds a quarantine session open for the cleans inside its scope.
class OpenSession {
public:
    explicit OpenSession(App& app) : app_(app) { app_.clean.openSession = CleanQuarantine::openSession(app); }
    ~OpenSession() { close(); }
    OpenSession(const OpenSession&) = delete;
    OpenSession& operator=(const OpenSession&) = delete;
    // The path is copied before the session closes, so the caller can still show it. After an
    // explicit close the destructor calls this again, so closeSession must accept a session that
    // is already closed.
    std::string close() {
        std::string path = app_.clean.openSession;
        CleanQuarantine::closeSession(app_);
        return path;
    }

private:
    App& app_;
};

// Cleans every ticked, existing row into the open session and adds up what
// each freed; a row whose folder no clean may take from is skipped, and says
// so. False when a row's folder status could not be read or the quarantine's
// drive ran short: the clean ends there, and says so.
bool cleanTicked(App& app, uint64_t& total, void (*freed)(App&, const CleanRow&, uint64_t, std::string&),
                 std::string& details) {
    // A copy of the list, so a tick changed during the clean has no effect on this run.
    const auto rows = CleanTargets::rows(app);
    for (size_t i = 0; i < rows.size(); ++i) {
        const auto& row = rows[i];
        TaskRunner::progress(i, rows.size());
        if (!row.selected || !row.exists) continue;
        // Asked again here although the scan leaves such rows unticked, because
        // CleanTargets::toggle and CleanTargets::select can tick a row without asking.
        if (const auto why = CleanTargets::refusal(app, row.path, row.userSet)) {
            app.notices.notice(row.name + " skipped: " + *why + ".");
            continue;
        }
        if (const FileError e = app.pc.files.status(row.path).error; e != FileError::None) {
            app.notices.issue("Clean stopped: " + row.path + " could not be read (" + platform::fileErrorText(e) +
                              ").");
            return false;
        }
        const uint64_t before = measurePath(app.pc.files, row.path);
        if (!clearFolder(app, row.path)) return false;  // files moved so far stay in the session
        const uint64_t after = measurePath(app.pc.files, row.path);
        // Programs may write into the folder during the clean. 500 bytes before and 120 after
        // count as 380; 100 before and 130 after count as 0, where the unsigned subtraction would
        // wrap to a huge number. When two rows name one folder, the second measures only what the
        // first left behind, so the same bytes are not added twice.
        const uint64_t bytes = after < before ? before - after : 0;
        total += bytes;
        if (freed && bytes > 0) freed(app, row, bytes, details);
    }
    return true;
}

void reportRow(App& app, const CleanRow& row, uint64_t bytes, std::string& details) {
    app.notices.done(row.name + " freed " + formatSize(bytes));
    details += "  " + row.name + "  " + formatSize(bytes) + "\n";
}

// Only the row's name is lower-cased, so part must be given in lower case.
bool nameHas(const CleanRow& row, const char* part) {
    return toLower(row.name).find(part) != std::string::npos;
}

// Clean selected; false only when a target's status could not be read.
bool runCleanSelected(App& app) {
    if (!passGates(app, {.gameLock = "Game running \u2014 clean paused."})) return true;
    if (CleanTargets::rows(app).empty()) {
        app.notices.notice("Run a scan first.");
        return true;
    }
    const uint64_t sum = CleanTargets::selectedBytes(app);
    if (sum == 0) {
        app.notices.notice("Nothing selected.");
        return true;
    }
    if (!passGates(app, {.confirmTitle = "Clean selected",
                         .confirmText = "Clean ~" + formatSize(sum) +
                                        "?\nFiles move to %LOCALAPPDATA%\\Rigwarden\\Quarantine (restoreable).\n"
                                        "Scope: this Windows account + selected system folders.",
                         .restorePoint = "clean"}))
        return true;
    // Read after the gates, so that space taken by the restore point is not charged to the clean.
    const uint64_t freeBefore = freeOnC(app);
    uint64_t total = 0;
    std::string details;
    OpenSession session(app);
    // On this early return the session's destructor closes the quarantine; no card is set and the
    // rows are not rebuilt.
    if (!cleanTicked(app, total, reportRow, details)) return false;
    const std::string sessionPath = session.close();
    const uint64_t freeAfter = freeOnC(app);
    setResultCard(app, "Clean finished",
                  "Scope: this Windows account.\nFreed about " + formatSize(total) + "\nQuarantine: " + sessionPath +
                      "\nC: free " + formatSize(freeBefore) + " \u2192 " + formatSize(freeAfter) + "\n\n" + details,
                  freeBefore, freeAfter);
    app.notices.done("Freed ~" + formatSize(total) + " (quarantined)");
    // Measures the folders anew, so the list does not keep the sizes from before the clean.
    CleanTargets::build(app);
    return true;
}

// The crash-dump extension test: the part from the last dot of the name, lower-cased.
bool isDumpName(const std::string& name) {
    // MEMORY.DMP passes; a.dmp.txt does not, as only .txt is compared; a name that is just .dmp
    // has its only dot at position 0 and is refused.
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return false;
    const std::string ext = toLower(name.substr(dot));
    return ext == ".dmp" || ext == ".mdmp";
}

}  // namespace

void setResultCard(App& app, const std::string& title, const std::string& body, uint64_t freeBefore,
                   uint64_t freeAfter) {
    // copyReport reads the card under this same lock. std::mutex is not recursive, so the caller
    // must not hold it already.
    std::lock_guard lock(app.clean.lock);
    app.clean.card = {title, body, freeBefore, freeAfter, true};
}

void cleanSelected(App& app) {
    runCleanSelected(app);
}

void quickOptimize(App& app) {
    if (!passGates(app, {.gameLock = "Game running \u2014 optimize paused.",
                         .confirmTitle = "Quick Optimize",
                         .confirmText = "Temps + thumbnails + DNS?\nThis account + Windows temp.",
                         .restorePoint = "Quick Optimize"}))
        return;
    const uint64_t freeBefore = freeOnC(app);
    if (!CleanTargets::build(app)) return;
    // Replaces the ticks the user had set. The names matched are User Temp, Windows Temp,
    // LocalAppData Temp and INetCache, plus a Firefox row whose profile folder happens to contain
    // either text.
    CleanTargets::select(app, [](const CleanRow& r) { return nameHas(r, "temp") || nameHas(r, "inet"); });
    uint64_t total = 0;
    std::string unused;
    {
        // The inner scope closes the session before the thumbnails are removed and DNS is flushed.
        OpenSession session(app);
        if (!cleanTicked(app, total, nullptr, unused)) return;
    }
    clearThumbnails(app);
    const bool flushed = CommandRunner::run(app, systools::kFlushDns, nullptr) == 0;  // the runner's 30-minute limit
    const uint64_t freeAfter = freeOnC(app);
    setResultCard(app, "Quick Optimize",
                  "Temps, thumbnails, DNS.\nAbout " + formatSize(total) + " cleaned.\nC: " + formatSize(freeBefore) +
                      " \u2192 " + formatSize(freeAfter),
                  freeBefore, freeAfter);
    // The outcome says what moved, as the result card does.
    app.notices.done("Quick Optimize done: ~" + formatSize(total) +
                     (app.settings.dryRun ? " would move to quarantine (dry run)" : " moved to quarantine") +
                     ", thumbnails cleared, DNS " + (flushed ? "flushed." : "not flushed."));
}

void deepClean(App& app) {
    // runCleanSelected below has gates of its own, so with confirmClean on a second question
    // follows, this time with the size.
    if (!passGates(app, {.familyMode = "Family mode \u2014 Deep Clean locked.",
                         .gameLock = "Game running \u2014 deep clean paused.",
                         .confirmTitle = "Deep Clean",
                         .confirmText = "Caches/logs/dumps. Can take a few minutes.",
                         .restorePoint = "Deep Clean"}))
        return;
    if (!CleanTargets::build(app)) return;
    // Also ticks existing rows that are off by default, such as Prefetch and Windows Logs; a
    // Windows.old row loses its tick.
    CleanTargets::select(app, [](const CleanRow& r) { return r.exists && !nameHas(r, "windows.old"); });
    if (!runCleanSelected(app)) return;
    app.notices.done("Deep Clean finished.");
}

void clearThumbnails(App& app) {
    const std::string dir =
        joinPath(app.pc.shell.knownFolder(KnownFolder::LocalAppData), "Microsoft\\Windows\\Explorer");
    std::vector<platform::DirEntry> entries;
    listFolder(app.pc.files, dir, entries);  // a listing error ends the loop
    for (const auto& e : entries)
        if (startsWith(e.name, "thumbcache_") || startsWith(e.name, "iconcache_"))
            removePath(app, joinPath(dir, e.name));  // files Explorer holds open simply stay
    app.notices.done("Thumbnails cleared.");
}

void emptyRecycleBin(App& app) {
    if (!passGates(app, {.confirmTitle = "Recycle Bin", .confirmText = "Empty Recycle Bin? Cannot undo."})) return;
    const uint64_t freeBefore = freeOnC(app);
    if (!app.settings.dryRun) app.pc.shell.emptyRecycleBin();
    const uint64_t freeAfter = freeOnC(app);
    setResultCard(app, "Recycle Bin", "Emptied.\nC: " + formatSize(freeBefore) + " \u2192 " + formatSize(freeAfter),
                  freeBefore, freeAfter);
    app.notices.done("Recycle Bin emptied.");
}

void CrashDumps::refresh(App& app) {
    // Filled without the lock, so that slow folder reads do not hold up other users of the clean
    // state; the finished list then replaces the old one in one step.
    std::vector<CrashDump> dumps;
    for (const std::string& dir : {std::string("C:\\Windows\\Minidump"),
                                   joinPath(app.pc.shell.knownFolder(KnownFolder::LocalAppData), "CrashDumps")}) {
        std::vector<platform::DirEntry> entries;
        listFolder(app.pc.files, dir, entries);  // an error ends this folder's listing
        for (const auto& e : entries) {
            if (!isDumpName(e.name)) continue;
            const auto t = app.pc.clock.local(e.modified);
            // A folder or link with a dump's name is listed too, with 0 bytes.
            dumps.push_back({joinPath(dir, e.name), format("%04d-%02d-%02d", t.year, t.month, t.day),
                             e.isDir || e.isLink ? 0 : e.size});
        }
    }
    std::lock_guard lock(app.clean.lock);
    app.clean.dumps = std::move(dumps);
}

void deleteCrashDumps(App& app) {
    if (!passGates(app, {.familyMode = "Family mode \u2014 dumps left alone."})) return;
    // Lists the folders again first, so the loop below works on the files present now rather than
    // on an earlier listing.
    CrashDumps::refresh(app);
    std::vector<CrashDump> dumps;
    {
        std::lock_guard lock(app.clean.lock);
        dumps = app.clean.dumps;
    }
    uint64_t total = 0;
    for (const auto& d : dumps)
        if (removePath(app, d.path)) total += d.bytes;
    app.notices.done("Removed dumps totaling " + formatSize(total));
    CrashDumps::refresh(app);
}

void showDriveSpace(App& app) {
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const std::string root = std::string(1, letter) + ":\\";
        // A letter that yields no disk figures is passed over without a notice.
        if (auto d = app.pc.files.diskSpace(root))
            app.notices.done(root + "  " + formatSize(d->available) + " / " + formatSize(d->total));
    }
}

void copyReport(App& app) {
    ResultCard card;
    {
        std::lock_guard lock(app.clean.lock);
        card = app.clean.card;
    }
    if (app.pc.shell.setClipboardText(card.title + "\n" + card.body + "\nRigwarden " + versionText() + "\n"))
        app.notices.done("Report copied.");
}

}  // namespace rgw
