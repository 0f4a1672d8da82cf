#include "platform/file_tree.hpp"

#include <atomic>
#include <cstdint>
#include <memory>

#include "common/text.hpp"
#include "common/work_stack.hpp"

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

namespace {

// One folder of a parallel measure, from its listing until every folder in
// it has told its own total.
struct MeasuredFolder {
    // A folder listed in it, in listing order.
    struct Sub {
        uint64_t filesBefore = 0;  // bytes of the files listed before it
        uint64_t bytes = 0;        // its total, when told
        bool ended = false;        // the walk ended inside it (a folder that could not be listed)
    };
    static constexpr size_t kNone = SIZE_MAX;
    MeasuredFolder(MeasuredFolder* parent, size_t index, std::string path, uint64_t* out = nullptr)
        : parent(parent), index(index), out(out), path(std::move(path)) {}
    MeasuredFolder* parent;
    size_t index;   // among the parent's subs
    uint64_t* out;  // a measured path's own folder: where its total goes
    std::string path;
    std::vector<Sub> subs;
    uint64_t files = 0;                 // bytes of all files in it
    bool ended = false;                 // not listed
    std::atomic<size_t> pending{1};     // the listing and each sub not told yet
    std::atomic<size_t> endsAt{kNone};  // the first sub known to end the walk

    // Whether its total cannot count: the walk ends before it, in a folder listed earlier.
    bool beyondTheEnd() const {
        for (const MeasuredFolder* f = this; f->parent; f = f->parent)
            if (f->parent->endsAt.load(std::memory_order_relaxed) < f->index) return true;
        return false;
    }
    // The walk ends here: what is listed after it in each folder above is not needed.
    void endHere() {
        for (const MeasuredFolder* f = this; f->parent; f = f->parent) {
            size_t known = f->parent->endsAt.load();
            while (f->index < known && !f->parent->endsAt.compare_exchange_weak(known, f->index)) {
            }
            if (known != kNone) return;  // the folders above were told when it first ended
        }
    }
};

// Counts the folder's part done; the last part adds it up and tells its
// parent, and so on up while each is complete (a loop: the tree's depth is
// the disk's).
void partDone(MeasuredFolder* f) {
    while (f && f->pending.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        // The same total as one depth-first walk in listing order: the files
        // and folders listed before the first folder that could not be listed.
        uint64_t total = 0, below = 0;
        bool ended = f->ended;
        if (!ended) {
            total = f->files;
            for (const auto& s : f->subs) {
                if (s.ended) {
                    total = s.filesBefore + below + s.bytes;
                    ended = true;
                    break;
                }
                below += s.bytes;
            }
            if (!ended) total += below;
        }
        MeasuredFolder* parent = f->parent;
        if (parent) {
            parent->subs[f->index].bytes = total;
            parent->subs[f->index].ended = ended;
        } else {
            *f->out = total;
        }
        delete f;
        f = parent;
    }
}

void measureFolder(platform::Files& files, WorkStack<MeasuredFolder*>& work, MeasuredFolder* f,
                   const std::atomic<bool>* stop) {
    try {
        std::vector<DirEntry> entries;
        if ((stop && *stop) || f->beyondTheEnd() || listFolder(files, f->path, entries) != FileError::None) {
            f->ended = true;
            f->endHere();
        } else {
            std::vector<std::unique_ptr<MeasuredFolder>> made;
            for (const DirEntry& e : entries) {
                if (!e.isDir) {
                    f->files += e.size;
                } else if (!e.isLink) {
                    made.push_back(std::make_unique<MeasuredFolder>(f, f->subs.size(), joinPath(f->path, e.name)));
                    f->subs.push_back({f->files});
                }
            }
            entries = {};
            f->pending += made.size();
            // Last in, first out: the first folder listed is measured first.
            for (size_t i = made.size(); i-- > 0;) work.push(made[i].release());
        }
    } catch (...) {
        f->ended = true;  // out of memory: counted as a folder that could not be listed
        f->endHere();
    }
    partDone(f);
}

}  // namespace

std::vector<uint64_t> measurePaths(platform::Files& files, const std::vector<std::string>& paths,
                                   const std::atomic<bool>* stop, size_t threads) {
    std::vector<uint64_t> totals(paths.size(), 0);
    WorkStack<MeasuredFolder*> work(threads, [&](MeasuredFolder*& f) { measureFolder(files, work, f, stop); });
    for (size_t i = paths.size(); i-- > 0;) {
        const auto st = files.status(paths[i]);
        if (st.error != FileError::None) continue;
        if (st.type == PathType::File)
            totals[i] = st.size;
        else if (st.type == PathType::Directory)
            work.push(new MeasuredFolder(nullptr, 0, paths[i], &totals[i]));
    }
    work.run();
    return totals;
}

uint64_t measurePath(platform::Files& files, const std::string& path, const std::atomic<bool>* stop) {
    return measurePaths(files, {path}, stop).front();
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

}  // namespace rgw
