#include <algorithm>
#include <vector>

#include "common/text.hpp"
#include "core/app.hpp"
#include "games/edge_radar.hpp"
#include "games/tunes.hpp"
#include "platform/file_tree.hpp"

namespace rgw {

namespace {

using platform::DirEntry;
using platform::FileError;
using platform::PathType;

// Beside each backup folder <id> (ids hold no dots, so no name meets another):
// <id>.new while a copy is made, <id>.old while it is swapped in, and
// <id>.before with the configs the newest restore replaced.
constexpr const char* kFreshSuffix = ".new";
constexpr const char* kOldSuffix = ".old";
constexpr const char* kAsideSuffix = ".before";
// Inside <id>.before: the replaced files, and the list of the files the
// restore created (they did not exist before it).
constexpr const char* kAsideFiles = "files";
constexpr const char* kAsideCreated = "created.txt";

std::string selectedVaultId(App& app) {
    const std::string id = tunes::selectedGame(app);
    return id.empty() ? "mc" : id;
}

bool isFile(platform::Files& files, const std::string& path, FileError* err) {
    const auto st = files.status(path);
    if (st.error != FileError::None && err) *err = st.error;
    return st.error == FileError::None && st.type == PathType::File && !st.link;
}

// The files a mapping keeps below root, as paths relative to it. A mapping
// with its own file list keeps those that exist; otherwise every file of
// the tree (links are not followed and not kept). Sets *err on the first
// entry that cannot be read, and what was found by then is returned.
std::vector<std::string> keptFiles(App& app, const VaultMapping& m, const std::string& root, FileError* err) {
    auto& files = app.pc.files;
    std::vector<std::string> out;
    if (!m.files.empty()) {
        for (const auto name : m.files) {
            FileError e = FileError::None;
            if (isFile(files, joinPath(root, name), &e)) out.emplace_back(name);
            if (e != FileError::None) *err = e;
        }
        return out;
    }
    TreeWalk walk(files);
    if (FileError e = walk.enter(root); e != FileError::None) *err = e;
    while (!walk.done() && *err == FileError::None) {
        auto& f = walk.top();
        if (f.next == f.entries.size()) {
            walk.leave();
            continue;
        }
        const DirEntry entry = f.entries[f.next++];
        const std::string child = joinPath(f.dir, entry.name);
        if (entry.isLink) continue;
        if (!entry.isDir)
            out.push_back(child.substr(root.size() + 1));
        else if (FileError e = walk.enter(child); e != FileError::None)
            *err = e;
    }
    return out;
}

// Copies each relative path from one root to the other over what is there,
// making folders as needed; stops at the first failure. A config the user
// made read-only (or hidden) is written over and keeps its attribute.
FileError copyFiles(platform::Files& files, const std::vector<std::string>& rels, const std::string& from,
                    const std::string& to) {
    for (const auto& rel : rels) {
        const std::string target = joinPath(to, rel);
        if (FileError e = files.createDirectories(parentPath(target)); e != FileError::None) return e;
        if (FileError e = platform::copyClearing(files, joinPath(from, rel), target); e != FileError::None) return e;
    }
    return FileError::None;
}

FileError removeIfThere(platform::Files& files, const std::string& dir) {
    const auto st = files.status(dir);
    if (st.error != FileError::None) return st.error;
    return st.type == PathType::None ? FileError::None : removeTree(files, dir);
}

// Puts the folder `fresh` in the place of `target`: the old target is moved
// away first and put back when the swap fails.
FileError swapIn(platform::Files& files, const std::string& fresh, const std::string& target) {
    const std::string old = target + kOldSuffix;
    if (FileError e = removeIfThere(files, old); e != FileError::None) return e;
    const auto st = files.status(target);
    if (st.error != FileError::None) return st.error;
    const bool hadOld = st.type != PathType::None;
    if (hadOld)
        if (FileError e = files.move(target, old, false); e != FileError::None) return e;
    if (FileError e = files.move(fresh, target, false); e != FileError::None) {
        if (hadOld) files.move(old, target, false);
        return e;
    }
    if (hadOld) removeTree(files, old);  // a leftover is removed by the next swap
    return FileError::None;
}

// A relative path read back from created.txt: it must stay below the game folder.
bool safeRelative(const std::string& rel) {
    if (rel.empty() || rel.front() == '\\' || rel.find(':') != std::string::npos || rel.find('/') != std::string::npos)
        return false;
    for (const auto& part : split(rel, '\\'))
        if (part.empty() || part == "." || part == "..") return false;
    return true;
}

// Copies the set-aside configs back over the game folder and removes the
// files the restore created. The set-aside folder stays.
FileError putBack(App& app, const VaultMapping& m, const std::string& game) {
    auto& files = app.pc.files;
    const std::string aside = vaultAsideFolder(app, m);
    const std::string kept = joinPath(aside, kAsideFiles);
    FileError err = FileError::None;
    const VaultMapping whole{m.id, m.name, m.base, m.relative};  // everything that was set aside
    const auto rels = keptFiles(app, whole, kept, &err);
    if (err != FileError::None) return err;
    FileError readErr = FileError::None;
    const auto created = files.read(joinPath(aside, kAsideCreated), &readErr);
    if (!created) return readErr == FileError::None ? FileError::Other : readErr;
    // created.txt lies in the data folder, open to any program: a file it names
    // is removed only if the restore can have made it, that is the backup holds
    // it and it was not among the files set aside as replaced.
    FileError backupErr = FileError::None;
    const auto fromBackup = keptFiles(app, m, vaultBackupFolder(app, m), &backupErr);
    if (backupErr != FileError::None && backupErr != FileError::NotFound) return backupErr;
    const auto madeByRestore = [&](const std::string& rel) {
        return safeRelative(rel) && std::find(fromBackup.begin(), fromBackup.end(), rel) != fromBackup.end() &&
               std::find(rels.begin(), rels.end(), rel) == rels.end();
    };
    if (FileError e = copyFiles(files, rels, kept, game); e != FileError::None) return e;
    for (const auto& line : split(*created, '\n')) {
        std::string rel = line;
        if (!rel.empty() && rel.back() == '\r') rel.pop_back();
        if (!madeByRestore(rel)) continue;
        const std::string path = joinPath(game, rel);
        FileError e = FileError::None;
        if (isFile(files, path, &e)) e = platform::removeFileClearing(files, path);
        if (e != FileError::None && e != FileError::NotFound) return e;
    }
    return FileError::None;
}

// The mapping of id; none: the Notice that says so.
const VaultMapping* mappingFor(App& app, const std::string& id) {
    const VaultMapping* m = findVaultMapping(id);
    if (!m) app.notices.notice("No vault mapping for " + id);
    return m;
}

// Reports a failure (the Issue, then what became of the configs) and shows the list as it is now.
bool failed(App& app, const std::string& issue, const std::string& what) {
    app.notices.issue(issue);
    app.notices.plain(what);
    refreshVaultList(app);
    return false;
}

std::string localDate(App& app, int64_t when) {
    const auto t = app.pc.clock.local(when);
    return format("%04d-%02d-%02d", t.year, t.month, t.day);
}

}  // namespace

const VaultMapping* findVaultMapping(std::string_view id) {
    for (const auto& m : kVaultMappings)
        if (id == m.id) return &m;
    return nullptr;
}

std::string vaultGameFolder(App& app, const VaultMapping& m) {
    const std::string base = app.pc.shell.knownFolder(m.base);
    return base.empty() ? std::string() : joinPath(base, m.relative);
}

std::string vaultBackupFolder(App& app, const VaultMapping& m) {
    return joinPath(joinPath(app.dataFolder(), "vault"), m.id);
}

std::string vaultAsideFolder(App& app, const VaultMapping& m) {
    return vaultBackupFolder(app, m) + kAsideSuffix;
}

bool vaultBackup(App& app) {
    return vaultBackup(app, selectedVaultId(app));
}

bool vaultBackup(App& app, const std::string& id) {
    auto& files = app.pc.files;
    const VaultMapping* m = mappingFor(app, id);
    if (!m) return false;
    const std::string name = m->name;
    const std::string game = vaultGameFolder(app, *m);
    const auto st = game.empty() ? platform::PathStatus{} : files.status(game);
    FileError err = st.error;
    std::vector<std::string> rels;
    if (err == FileError::None && st.type == PathType::Directory) rels = keptFiles(app, *m, game, &err);
    // A folder that exists but cannot be read is a failure, never "not found";
    // one without configs in it never replaces a backup that has them.
    const bool missing = st.type != PathType::Directory || rels.empty();
    if (err == FileError::None && missing) {
        app.notices.notice(st.type == PathType::Directory ? "No " + name + " configs to back up."
                                                          : name + " config folder not found.");
        refreshVaultList(app);
        return false;
    }
    const std::string backup = vaultBackupFolder(app, *m);
    const std::string fresh = backup + kFreshSuffix;
    if (err == FileError::None) err = removeIfThere(files, fresh);
    if (err == FileError::None) err = files.createDirectories(fresh);
    if (err == FileError::None) err = copyFiles(files, rels, game, fresh);
    if (err == FileError::None) err = swapIn(files, fresh, backup);
    if (err != FileError::None) {
        removeIfThere(files, fresh);
        return failed(app, "Backup failed for " + name,
                      std::string("The older backup was kept (") + platform::fileErrorText(err) + ").");
    }
    app.notices.done("Backed up " + name + " configs.");
    refreshVaultList(app);
    return true;
}

bool vaultRestore(App& app) {
    return vaultRestore(app, selectedVaultId(app));
}

bool vaultRestore(App& app, const std::string& id) {
    auto& files = app.pc.files;
    const VaultMapping* m = mappingFor(app, id);
    if (!m) return false;
    const std::string name = m->name;
    const std::string backup = vaultBackupFolder(app, *m);
    const auto st = files.status(backup);
    if (st.error == FileError::None && st.type != PathType::Directory) {
        app.notices.notice("No backup for " + name);
        return false;
    }
    const std::string game = vaultGameFolder(app, *m);
    FileError err = game.empty() ? FileError::NotFound : st.error;
    std::vector<std::string> rels;
    if (err == FileError::None) rels = keptFiles(app, *m, backup, &err);
    if (err == FileError::None && rels.empty()) {
        app.notices.notice("No backup for " + name);
        return false;
    }

    // Set aside what the restore is about to replace, and note what it creates.
    const std::string aside = vaultAsideFolder(app, *m);
    const std::string fresh = aside + kFreshSuffix;
    std::vector<std::string> replaced;
    std::string created;
    for (const auto& rel : rels) {
        if (err != FileError::None) break;
        const auto at = files.status(joinPath(game, rel));
        if (at.error != FileError::None)
            err = at.error;
        else if (at.type == PathType::File && !at.link)
            replaced.push_back(rel);
        else if (at.type == PathType::None)
            created += rel + "\n";
        else
            err = FileError::AlreadyExists;  // a folder or a link where the backup has a file
    }
    if (err == FileError::None) err = removeIfThere(files, fresh);
    if (err == FileError::None) err = files.createDirectories(joinPath(fresh, kAsideFiles));
    if (err == FileError::None) err = copyFiles(files, replaced, game, joinPath(fresh, kAsideFiles));
    if (err == FileError::None) err = files.write(joinPath(fresh, kAsideCreated), created);
    if (err == FileError::None) err = swapIn(files, fresh, aside);
    if (err != FileError::None) {
        removeIfThere(files, fresh);
        return failed(app, "Restore failed.",
                      std::string("Nothing was changed (") + platform::fileErrorText(err) + ").");
    }

    if (FileError e = copyFiles(files, rels, backup, game); e != FileError::None) {
        const bool back = putBack(app, *m, game) == FileError::None;
        return failed(app, "Restore failed.",
                      back ? std::string("The configs from before were put back.")
                           : "Some configs could not be put back; they wait in " + aside);
    }
    app.notices.done("Restored " + name + " configs. Restart the game.");
    app.notices.plain("The configs it replaced are kept until the next restore; Take back puts them back.");
    refreshVaultList(app);
    return true;
}

bool vaultTakeBack(App& app) {
    return vaultTakeBack(app, selectedVaultId(app));
}

bool vaultTakeBack(App& app, const std::string& id) {
    auto& files = app.pc.files;
    const VaultMapping* m = mappingFor(app, id);
    if (!m) return false;
    const std::string name = m->name;
    const std::string aside = vaultAsideFolder(app, *m);
    const std::string game = vaultGameFolder(app, *m);
    const auto st = files.status(aside);
    if (st.error == FileError::None && st.type != PathType::Directory) {
        app.notices.notice("No restore to take back for " + name);
        return false;
    }
    FileError err = game.empty() ? FileError::NotFound : st.error;
    if (err == FileError::None) err = putBack(app, *m, game);
    if (err != FileError::None) {
        return failed(
            app, "Take back failed for " + name,
            std::string("The set-aside configs stay in ") + aside + " (" + platform::fileErrorText(err) + ").");
    }
    removeTree(files, aside);
    app.notices.done("Put back the " + name + " configs from before the restore.");
    refreshVaultList(app);
    return true;
}

void refreshVaultList(App& app) {
    auto& files = app.pc.files;
    std::vector<EdgeState::VaultRow> rows;
    for (const auto& m : kVaultMappings) {
        EdgeState::VaultRow row;
        row.id = m.id;
        row.name = m.name;
        const auto st = files.status(vaultBackupFolder(app, m));
        row.have = st.type == PathType::Directory;
        if (row.have) row.when = localDate(app, st.modified);
        row.aside = files.status(vaultAsideFolder(app, m)).type == PathType::Directory;
        rows.push_back(std::move(row));
    }
    std::lock_guard lock(app.edge.lock);
    app.edge.vault = std::move(rows);
}

}  // namespace rgw
