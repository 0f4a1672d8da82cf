#include "cleaning/quarantine.hpp"

#include <algorithm>
#include <cctype>
#include <unordered_set>

#include "app/app.hpp"
#include "cleaning/path_tools.hpp"
#include "common/text.hpp"

namespace rgw {

using platform::DirEntry;
using platform::FileError;
using platform::PathType;

namespace {

const char* text(FileError e) {
    return platform::fileErrorText(e);
}

// Moves a file with a rename, else copies it over and deletes the original.
// Without `replace`, a target that exists is an error (AlreadyExists). When the
// delete after a copy fails and keepCopy is off, the copy is taken back, so the
// file stays in one place only.
FileError moveFile(platform::Files& files, const std::string& from, const std::string& to, bool replace,
                   bool keepCopy) {
    const FileError moved = files.move(from, to, replace);
    if (moved == FileError::None || moved == FileError::AlreadyExists) return moved;
    if (FileError e = files.copy(from, to); e != FileError::None) return e;
    const FileError e = files.removeFile(from);
    if (e != FileError::None && !keepCopy) files.removeFile(to);
    return e;
}

// Takes the last line back out of the manifest when it is the one just written.
void dropLastLine(platform::Files& files, const std::string& manifest, const std::string& line) {
    auto content = files.read(manifest);
    if (content && endsWith(*content, line)) {
        content->resize(content->size() - line.size());
        files.write(manifest, *content);
    }
}

// The names (lower case) already stored in the open session: read from the
// session once, then kept as files are stored.
std::unordered_set<std::string>& storedNames(App& app, const std::string& session) {
    auto& c = app.clean;
    if (c.namesOf != session) {
        c.storedNames.clear();
        c.namesOf = session;
        app.pc.files.list(session, [&](const DirEntry& e) { c.storedNames.insert(toLower(e.name)); });
    }
    return c.storedNames;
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

bool CleanQuarantine::storeFile(App& app, const std::string& path, bool dryRun, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    auto& files = app.pc.files;
    const auto st = files.status(path);
    if (st.error != FileError::None) return fail(text(st.error));
    if (st.type == PathType::None) return true;
    if (st.type == PathType::Directory && !st.link) return fail("not a file");
    if (dryRun) return true;
    const std::string session = app.clean.openSession;
    if (session.empty()) return fail("no quarantine session is open");
    const std::string manifest = joinPath(session, kManifest);
    const std::string name = fileName(path);
    auto& taken = storedNames(app, session);
    // The file's own name, else "1_" + it, "2_" + it, ...: the first one free in the session.
    for (unsigned n = 0; n < 1'000'000; ++n) {
        const std::string stored = n == 0 ? name : std::to_string(n) + "_" + name;
        if (taken.contains(toLower(stored))) continue;
        // The way back is written before the file moves: a file never sits in a
        // session without its manifest line.
        const std::string line = manifestLine(stored, path);
        FileError e = files.append(manifest, line);
        if (e == FileError::NotFound) {  // the session folder is missing
            files.createDirectories(session);
            e = files.append(manifest, line);
        }
        if (e != FileError::None)
            return fail(std::string("not moved, the quarantine manifest cannot be written (") + text(e) + ")");
        e = moveFile(files, path, joinPath(session, stored), false, false);
        if (e != FileError::None) dropLastLine(files, manifest, line);
        if (e != FileError::AlreadyExists) {
            if (e != FileError::None) return fail(text(e));
            taken.insert(toLower(stored));
            return true;
        }
        taken.insert(toLower(stored));  // a file of that name is there already: the next number
    }
    return fail("no free name in the quarantine");
}

size_t CleanQuarantine::storeTree(App& app, const std::string& folder, bool dryRun, std::vector<std::string>* messages,
                                  int depth) {
    if (depth > kMaxDepth) return 0;
    auto& files = app.pc.files;
    if (files.type(folder) == PathType::None) return 0;
    std::vector<DirEntry> entries;
    const FileError listed = listFolder(files, folder, entries);
    size_t count = 0;
    for (const auto& e : entries) {
        const std::string child = joinPath(folder, e.name);
        if (e.isDir && !e.isLink) {
            count += storeTree(app, child, dryRun, messages, depth + 1);
            if (!dryRun) files.removeEmptyDirectory(child);  // still holding something: it stays
            continue;
        }
        std::string why;
        if (storeFile(app, child, dryRun, &why))
            ++count;
        else if (messages)
            messages->push_back(e.name + ": " + why);
    }
    if (listed != FileError::None && messages)
        messages->push_back(std::string("skip: ") + text(listed) + " [" + folder + "]");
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
    const auto content = files.read(manifest);
    if (!content) {
        error = "Cannot read manifest";
        return false;
    }
    size_t restored = 0, failed = 0;
    for (const auto& line : parseManifest(*content)) {
        const std::string stored = joinPath(sessionPath, line.stored);
        if (!usableLine(line) || files.type(stored) == PathType::None) {
            ++failed;
            continue;
        }
        files.createDirectories(parentPath(line.source));
        if (moveFile(files, stored, line.source, true, true) == FileError::None)
            ++restored;
        else
            ++failed;
    }
    if (failed > 0) error = "Restored some files with failures: " + std::to_string(failed);
    return restored > 0 || failed == 0;
}

size_t CleanQuarantine::emptyAll(App& app, std::string& error) {
    const std::string dir = root(app);
    std::vector<DirEntry> entries;
    if (FileError e = listFolder(app.pc.files, dir, entries); e != FileError::None)
        error = std::string(text(e)) + " [" + dir + "]";
    size_t removed = 0;
    for (const auto& e : entries) {
        // The protection quarantine's log and dp- folders share this root: only sessions go.
        if (!e.isDir || e.isLink || !isSessionName(e.name)) continue;
        const std::string session = joinPath(dir, e.name);
        if (FileError fe = removeTree(app.pc.files, session); fe != FileError::None) {
            error = std::string(text(fe)) + " [" + session + "]";
            break;
        }
        ++removed;
    }
    return removed;
}

void clearFolder(App& app, const std::string& folder) {
    std::vector<std::string> messages;
    CleanQuarantine::storeTree(app, folder, app.settings.dryRun, &messages, 0);
    for (const auto& m : messages) app.notices.notice(m);
}

void restoreLatest(App& app) {
    const auto sessions = CleanQuarantine::listSessions(app);
    if (sessions.empty()) {
        app.notices.notice("Quarantine is empty.");
        return;
    }
    std::string error;
    if (CleanQuarantine::restoreSession(app, joinPath(CleanQuarantine::root(app), sessions.front()), error))
        app.notices.done("Restored quarantine session " + sessions.front());
    else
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
