#include "cleaning/quarantine.hpp"

#include <algorithm>
#include <cctype>

#include "cleaning/clean_targets.hpp"
#include "common/name_compare.hpp"
#include "common/text.hpp"
#include "core/app.hpp"
#include "platform/file_tree.hpp"

namespace rgw {

using CleanQuarantine::kManifest;
using platform::DirEntry;
using platform::FileError;
using platform::PathType;

namespace {

const char* text(FileError e) {
    return platform::fileErrorText(e);
}

// Errors a move or copy gives before it writes anything, which a copy in
// its place cannot mend: the source (or the target's folder) is missing, the
// name is taken, a link is on the way, the path is no path.
bool refusedBeforeWriting(FileError e) {
    return e == FileError::NotFound || e == FileError::AlreadyExists || e == FileError::LinkOnTheWay ||
           e == FileError::InvalidPath;
}

// Moves a file with a rename, else copies it and deletes the original.
// Without `replace`, a target that exists is an error (AlreadyExists) and the
// copy never overwrites. When the delete after a copy fails and keepCopy is
// off, the copy is taken back, so the file stays in one place only.
FileError moveFile(platform::Files& files, const std::string& from, const std::string& to, bool replace,
                   bool keepCopy) {
    // A file the user made read-only is put back over, or taken, all the same.
    // A move that left its source is reported by the files layer as a failed one;
    // one whose source is gone says so itself (NotFound).
    const FileError moved = platform::moveClearing(files, from, to, replace);
    if (moved == FileError::None || refusedBeforeWriting(moved)) return moved;
    if (FileError e = replace ? platform::copyClearing(files, from, to) : files.copyNew(from, to);
        e != FileError::None) {
        // A partial copy goes; a file already at the target (a stored one) is never the copy's.
        if (!replace && !refusedBeforeWriting(e)) files.removeFile(to);
        return e;
    }
    const FileError e = platform::removeFileClearing(files, from);
    if (e != FileError::None && !keepCopy) platform::removeFileClearing(files, to);
    return e;
}

// The open session's state: the names known to be taken (folded) and its
// manifest, open for appending. Nothing is kept per stored file, so a clean
// of a million files holds what one of a hundred does: whether a name is free
// is asked of the move itself, which never replaces (AlreadyExists).
CleanState& sessionCache(App& app, const std::string& session) {
    auto& c = app.clean;
    if (c.namesOf != session) {
        c.storedNames.clear();
        c.nextNumber.clear();
        c.manifest.reset();
        c.namesOf = session;
        // The manifest's own name is never a stored name.
        c.storedNames.insert(foldName(kManifest));
    }
    return c;
}

constexpr unsigned kMaxNumber = 1'000'000;  // stored names go up to "999999_" + the name

// Where the next search for a free stored name of this (folded) name starts.
// Only names that needed a number are kept: a name seen once costs nothing.
void rememberNext(CleanState& c, const std::string& folded, unsigned next) {
    if (next > 1) c.nextNumber[folded] = next;
}

FileError openManifest(App& app, CleanState& c, const std::string& session) {
    if (c.manifest) return FileError::None;
    auto& files = app.pc.files;
    const std::string manifest = joinPath(session, kManifest);
    FileError e = FileError::None;
    c.manifest = files.openAppend(manifest, &e);
    if (e == FileError::NotFound) {  // the session folder is missing
        files.createDirectories(session);
        c.manifest = files.openAppend(manifest, &e);
    }
    return c.manifest ? FileError::None : e;
}

// A move from another drive takes the file's bytes on the session's drive: it
// goes only while that drive keeps kKeepFree free after it. Otherwise the
// clean stops, and says why.
bool roomForMove(App& app, const std::string& path, const std::string& session, uint64_t bytes) {
    auto drive = [](const std::string& p) { return toLower(p.substr(0, 2)); };
    if (drive(path) == drive(session)) return true;  // a rename: nothing more on the disk
    const std::string root = session.substr(0, 3);
    const auto space = app.pc.files.diskSpace(root);
    if (space && space->available >= bytes && space->available - bytes >= CleanQuarantine::kKeepFree) return true;
    app.clean.stopped = "Clean stopped: moving " + path + " would leave less than " +
                        formatSize(CleanQuarantine::kKeepFree) + " free on " + root.substr(0, 2) +
                        ". It and the files after it stay where they are.";
    return false;
}

}  // namespace

std::string CleanQuarantine::root(App& app) {
    const std::string dir = joinPath(app.dataFolder(), "Quarantine");
    app.pc.files.createDirectories(dir);
    return dir;
}

std::string CleanQuarantine::openSession(App& app) {
    const auto t = app.pc.clock.localNow();
    const std::string dir =
        joinPath(root(app), format("%04d%02d%02d-%02d%02d%02d", t.year, t.month, t.day, t.hour, t.minute, t.second));
    app.pc.files.createDirectories(dir);
    return dir;
}

bool CleanQuarantine::isSessionName(std::string_view name) {
    if (name.size() != 15 || name[8] != '-') return false;
    for (size_t i = 0; i < name.size(); ++i)
        if (i != 8 && !std::isdigit(static_cast<unsigned char>(name[i]))) return false;
    return true;
}

namespace {

// storeFile for a file (or link) whose size is known, from its status or its
// folder's listing: a walk reads no status per file.
bool storeEntry(App& app, const std::string& path, uint64_t size, bool dryRun, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    auto& files = app.pc.files;
    if (dryRun) return true;
    const std::string session = app.clean.openSession;
    if (session.empty()) return fail("no quarantine session is open");
    if (!roomForMove(app, path, session, size)) return fail(app.clean.stopped);
    const std::string name = fileName(path);
    auto& c = sessionCache(app, session);
    // The file's own name, else "1_" + it, "2_" + it, ...: the first one free in
    // the session. Numbers below the one remembered for the name are all taken
    // (names only come, never go, while a session is open), so the search goes
    // on from there: many files of one name cost what as many names do. A name
    // stored once is not remembered: the next file of that name finds it taken
    // by its move, once, and from then on its number is remembered.
    const std::string folded = foldName(name);
    const auto known = c.nextNumber.find(folded);
    for (unsigned n = known == c.nextNumber.end() ? 0 : known->second; n < kMaxNumber; ++n) {
        const std::string stored = n == 0 ? name : std::to_string(n) + "_" + name;
        const std::string key = n == 0 ? folded : std::to_string(n) + "_" + folded;
        if (c.storedNames.contains(key)) continue;
        // The way back is written before the file moves: a file never sits in a
        // session without its manifest line.
        FileError e = openManifest(app, c, session);
        const std::string line = CleanQuarantine::manifestLine(stored, path);
        if (e == FileError::None) e = c.manifest->write(line);
        if (e != FileError::None) {
            if (c.manifest) c.manifest->takeBack();  // no half line
            rememberNext(c, folded, n);
            return fail(std::string("not moved, the quarantine manifest cannot be written (") + text(e) + ")");
        }
        e = moveFile(files, path, joinPath(session, stored), false, false);
        // Only this line goes with a move that failed: lines written before
        // it, or after it by another writer, stay.
        if (e != FileError::None) c.manifest->takeBack();
        if (e != FileError::AlreadyExists) {
            rememberNext(c, folded, e == FileError::None ? n + 1 : n);
            // A file gone since its folder was read needed no move.
            if (e == FileError::NotFound && files.type(path) == PathType::None) return true;
            if (e != FileError::None) return fail(text(e));
            return true;
        }
        // A file of that name is there already: the next number.
    }
    rememberNext(c, folded, kMaxNumber);
    return fail("no free name in the quarantine");
}

}  // namespace

bool CleanQuarantine::storeFile(App& app, const std::string& path, bool dryRun, std::string* error) {
    const auto st = app.pc.files.status(path);
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    if (st.error != FileError::None) return fail(text(st.error));
    if (st.type == PathType::None) return true;
    if (st.type == PathType::Directory && !st.link) return fail("not a file");
    return storeEntry(app, path, st.size, dryRun, error);
}

void CleanQuarantine::closeSession(App& app) {
    auto& c = app.clean;
    c.openSession.clear();
    c.stopped.clear();
    c.namesOf.clear();
    c.storedNames.clear();
    c.nextNumber.clear();
    c.manifest.reset();
}

size_t CleanQuarantine::storeTree(App& app, const std::string& folder, bool dryRun, std::vector<std::string>* messages,
                                  int depth) {
    if (depth > kMaxDepth) return 0;
    auto& files = app.pc.files;
    if (files.type(folder) == PathType::None) return 0;
    size_t count = 0;
    auto skipped = [&](const TreeWalk::Frame& f) {
        if (f.listed != FileError::None && messages)
            messages->push_back(std::string("skip: ") + text(f.listed) + " [" + f.dir + "]");
    };
    // The walk is on the heap; the frame at walk depth d is the folder at depth + d - 1.
    TreeWalk walk(files);
    walk.enter(folder);
    while (!walk.done()) {
        auto& f = walk.top();
        // Exit stops a clean between two files: every file moved so far has its line.
        if (f.next == f.entries.size() || app.quitRequested || !app.clean.stopped.empty()) {
            skipped(f);
            const std::string dir = f.dir;
            walk.leave();
            // An emptied folder goes; one still holding something stays.
            if (!walk.done() && !dryRun && !app.quitRequested) files.removeEmptyDirectory(dir);
            continue;
        }
        const DirEntry e = f.entries[f.next++];
        const std::string child = joinPath(f.dir, e.name);
        if (e.isDir && !e.isLink) {
            const int childDepth = depth + static_cast<int>(walk.depth());
            if (childDepth <= kMaxDepth && files.type(child) != PathType::None)
                walk.enter(child);
            else if (!dryRun)
                files.removeEmptyDirectory(child);  // left where it is, unless it is empty
            continue;
        }
        std::string why;
        if (storeEntry(app, child, e.size, dryRun, &why))
            ++count;
        else if (messages && app.clean.stopped.empty())  // a stop is reported once, by the clean
            messages->push_back(e.name + ": " + why);
    }
    return count;
}

std::vector<std::string> CleanQuarantine::listSessions(App& app) {
    std::vector<DirEntry> entries;
    listFolder(app.pc.files, root(app), entries);  // a listing error ends the list early
    std::vector<std::string> names;
    for (const auto& e : entries)
        if (e.isDir && !e.isLink && isSessionName(e.name)) names.push_back(e.name);
    std::sort(names.rbegin(), names.rend());
    return names;
}

bool CleanQuarantine::restoreSession(App& app, const std::string& sessionPath, std::string& error) {
    auto& files = app.pc.files;
    const std::string manifest = joinPath(sessionPath, kManifest);
    if (files.type(manifest) == PathType::None) {
        error = "No manifest in session";
        return false;
    }
    // A manifest is a file any program of the user can write: a line goes back
    // only into a folder a clean takes files from (and, with Administrator
    // rights, the files layer never follows a link planted on the way).
    const auto roots = CleanTargets::restoreRoots(app);
    auto allowed = [&](const std::string& source) {
        return std::any_of(roots.begin(), roots.end(), [&](const std::string& r) { return liesBelow(source, r); });
    };
    size_t failed = 0;
    // Line by line as the manifest is read: a session of a million files takes
    // the memory of one part of its manifest.
    bool unreadable = false;
    std::string madeFolder;
    // The bar follows the manifest's bytes: its lines are not counted before they are read.
    const uint64_t manifestBytes = files.status(manifest).size;
    uint64_t readBytes = 0;
    forEachManifestLine(
        files, manifest,
        [&](const ManifestLine& line) {
            readBytes += line.stored.size() + line.source.size() + 2;
            TaskRunner::progress(static_cast<size_t>(std::min(readBytes, manifestBytes)),
                                 static_cast<size_t>(manifestBytes));
            if (app.quitRequested) return false;  // exit stops a restore between two files
            const std::string stored = joinPath(sessionPath, line.stored);
            const auto source = usableLine(line) ? plainPath(line.source) : std::nullopt;
            if (!source || !allowed(*source)) {
                ++failed;
                return true;
            }
            // A folder is made once for its run of lines, not checked again for
            // each file; the stored file is looked for first, so a line whose
            // file is gone makes no folder. After that the move tells a stored
            // file gone (NotFound) without a look of its own.
            if (const std::string parent = parentPath(*source); parent != madeFolder) {
                if (files.type(stored) == PathType::None) {
                    ++failed;
                    return true;
                }
                files.createDirectories(parent);
                madeFolder = parent;
            }
            if (moveFile(files, stored, *source, true, true) != FileError::None) ++failed;
            return true;
        },
        &unreadable);
    if (unreadable) {
        error = "Cannot read manifest";
        return false;
    }
    // A line left where it is, refused or failed, is never reported as restored.
    if (failed > 0) error = "Restored some files with failures: " + std::to_string(failed);
    return failed == 0;
}

size_t CleanQuarantine::emptyAll(App& app, std::string& error) {
    const std::string dir = root(app);
    std::vector<DirEntry> entries;
    if (FileError e = listFolder(app.pc.files, dir, entries); e != FileError::None)
        error = std::string(text(e)) + " [" + dir + "]";
    size_t removed = 0, left = 0;
    for (const auto& e : entries) {
        // The protection quarantine's log and dp- folders share this root: only sessions go.
        if (!e.isDir || e.isLink || !isSessionName(e.name)) continue;
        const std::string session = joinPath(dir, e.name);
        // One file that cannot go (held open, refused) keeps only itself: the rest still goes.
        if (FileError fe = removeTree(app.pc.files, session, &left); fe != FileError::None) {
            if (error.empty()) error = std::string(text(fe)) + " [" + session + "]";
            continue;
        }
        ++removed;
    }
    if (left > 0) error += "; " + std::to_string(left) + " item(s) could not be removed";
    return removed;
}

bool clearFolder(App& app, const std::string& folder) {
    std::vector<std::string> messages;
    CleanQuarantine::storeTree(app, folder, app.settings.dryRun, &messages, 0);
    for (const auto& m : messages) app.notices.notice(m);
    if (app.clean.stopped.empty()) return true;
    app.notices.issue(app.clean.stopped);  // what moved so far stays in the session
    return false;
}

void restoreLatest(App& app) {
    const auto sessions = CleanQuarantine::listSessions(app);
    if (sessions.empty()) {
        app.notices.notice("Quarantine is empty.");
        return;
    }
    std::string error;
    if (CleanQuarantine::restoreSession(app, joinPath(CleanQuarantine::root(app), sessions.front()), error)) {
        {
            // The measured sizes are from before the files came back.
            std::lock_guard lock(app.clean.lock);
            app.clean.stale = !app.clean.rows.empty();
            if (app.clean.stale) app.clean.status = "Files restored. Scan again for current sizes.";
        }
        app.notices.done("Restored quarantine session " + sessions.front());
    } else
        app.notices.issue(error.empty() ? "Restore failed." : error);
}

void emptyQuarantine(App& app) {
    if (app.settings.confirmClean &&
        !app.pc.shell.askYesNo("Empty quarantine", "Permanently delete all quarantined clean files?"))
        return;
    std::string error;
    const size_t n = CleanQuarantine::emptyAll(app, error);
    if (!error.empty()) app.notices.notice(error);
    app.notices.done("Emptied " + std::to_string(n) + " quarantine session(s).");
}

}  // namespace rgw
