#include "cleaning/path_tools.hpp"

#include "app/app.hpp"
#include "common/text.hpp"

namespace rgw {

using platform::DirEntry;
using platform::FileError;
using platform::PathType;

FileError listFolder(platform::Files& files, const std::string& dir, std::vector<DirEntry>& entries) {
    // What a link or junction points at is not this folder's: it is never
    // emptied, counted or copied as if it were (any program of the user can
    // point one anywhere).
    if (files.status(dir).link) return FileError::LinkOnTheWay;
    return files.list(dir, [&](const DirEntry& e) { entries.push_back(e); });
}

TreeWalk::TreeWalk(platform::Files& files) : files_(files) {}

FileError TreeWalk::enter(const std::string& dir) {
    frames_.push_back({dir, {}, 0, FileError::None});
    Frame& f = frames_.back();
    f.listed = listFolder(files_, dir, f.entries);
    return f.listed;
}

TreeWalk::Frame& TreeWalk::top() {
    return frames_.back();
}

void TreeWalk::leave() {
    frames_.pop_back();
}

uint64_t measurePath(platform::Files& files, const std::string& path) {
    const auto st = files.status(path);
    if (st.error != FileError::None) return 0;
    if (st.type == PathType::File) return st.size;
    if (st.type != PathType::Directory) return 0;
    uint64_t total = 0;
    TreeWalk walk(files);
    if (walk.enter(path) != FileError::None) return 0;
    // Depth first in listing order; the first folder that cannot be listed ends it all.
    while (!walk.done()) {
        auto& f = walk.top();
        if (f.next == f.entries.size()) {
            walk.leave();
            continue;
        }
        const DirEntry& e = f.entries[f.next++];
        if (!e.isDir)
            total += e.size;
        else if (!e.isLink && walk.enter(joinPath(f.dir, e.name)) != FileError::None)
            break;
    }
    return total;
}

FileError removeTree(platform::Files& files, const std::string& dir, size_t* left) {
    // A link goes itself, never what it points at.
    if (const auto st = files.status(dir); st.link) {
        const FileError e = st.type == PathType::Directory ? files.removeEmptyDirectory(dir) : files.removeFile(dir);
        if (left && e != FileError::None) ++*left;
        return e;
    }
    TreeWalk walk(files);
    FileError first = FileError::None;
    // Whether an entry stays: without `left` it ends the walk, with it the walk goes on.
    auto stays = [&](FileError e) {
        if (e == FileError::None) return false;
        if (first == FileError::None) first = e;
        if (left) ++*left;
        return left == nullptr;
    };
    if (FileError e = walk.enter(dir); e != FileError::None) {
        stays(e);
        return e;
    }
    std::vector<bool> kept{false};  // for each folder open in the walk: something below it stayed
    while (!walk.done()) {
        auto& f = walk.top();
        if (f.next == f.entries.size()) {
            const std::string emptied = f.dir;
            const bool below = kept.back();
            walk.leave();
            kept.pop_back();
            // A folder whose entries stayed is not empty: only the entries count.
            if (!below && stays(files.removeEmptyDirectory(emptied))) return first;
            if (below && !kept.empty()) kept.back() = true;
            continue;
        }
        const DirEntry& entry = f.entries[f.next++];
        const std::string child = joinPath(f.dir, entry.name);
        if (entry.isDir && !entry.isLink) {
            const FileError e = walk.enter(child);
            if (e == FileError::None) {
                kept.push_back(false);
            } else {
                walk.leave();  // a folder that cannot be listed stays whole
                if (stays(e)) return first;
                kept.back() = true;
            }
            continue;
        }
        // The link itself, never what it points at; a file the user made read-only goes too.
        const FileError e =
            entry.isDir ? files.removeEmptyDirectory(child) : platform::removeFileClearing(files, child);
        if (stays(e)) return first;
        if (e != FileError::None) kept.back() = true;
    }
    return first;
}

FileError copyTree(platform::Files& files, const std::string& from, const std::string& to) {
    if (files.status(to).type != PathType::None) return FileError::AlreadyExists;
    if (FileError e = files.createDirectories(to); e != FileError::None) return e;
    TreeWalk walk(files);
    if (FileError e = walk.enter(from); e != FileError::None) return e;
    // Every path the walk meets starts with `from`: its copy swaps that start for `to`.
    auto copyOf = [&](const std::string& path) { return to + path.substr(from.size()); };
    while (!walk.done()) {
        auto& f = walk.top();
        if (f.next == f.entries.size()) {
            walk.leave();
            continue;
        }
        const DirEntry& entry = f.entries[f.next++];
        const std::string child = joinPath(f.dir, entry.name);
        FileError e;
        if (entry.isLink)
            e = files.copyLink(child, copyOf(child));
        else if (!entry.isDir)
            e = files.copyNew(child, copyOf(child));
        else if ((e = files.createDirectories(copyOf(child))) == FileError::None)
            e = walk.enter(child);
        if (e != FileError::None) return e;
    }
    return FileError::None;
}

bool removePath(App& app, const std::string& path, std::string* error) {
    if (app.settings.dryRun) return true;
    auto& files = app.pc.files;
    const auto st = files.status(path);
    FileError e = st.error;
    if (e == FileError::None) {
        if (st.type == PathType::None)
            e = FileError::NotFound;
        else if (st.type == PathType::File)
            e = files.removeFile(path);
        else if (st.link)
            e = files.removeEmptyDirectory(path);  // the link itself, never what it points at
        else if (files.removeEmptyDirectory(path) != FileError::None)
            e = removeTree(files, path);  // not empty: the whole tree
    }
    if (e == FileError::None) return true;
    if (error) *error = platform::fileErrorText(e);
    return false;
}

}  // namespace rgw
