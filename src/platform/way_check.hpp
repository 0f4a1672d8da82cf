#pragma once
// With Administrator rights the files adapters never write, move or delete
// through a link. Any program of the user can make a junction in the user's
// own folders (no privilege needed): an elevated program that followed it
// would let that program choose what is overwritten, moved or deleted
// (System32, Program Files). Both adapters ask this check before a change,
// with the path in the form their system calls take.
#include <algorithm>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/files.hpp"

namespace rgw::platform {

// One entry as an adapter reads it, without following it.
enum class WayEntry { Missing, Folder, File, Link, Unreadable };

// A folder's identity: (device, inode) on the host, (volume serial, file index) on Windows.
using FolderId = std::pair<uint64_t, uint64_t>;

// Walks a path's entries from its root down. The folders found clean are
// remembered with their identity, so the next call for a path below them (the
// next file of a clean) costs one look at where the folder leads now instead
// of one per entry: a folder that still is the same folder needs no second
// walk, however its path resolves now.
template <class Char>
class WayCheck {
public:
    using String = std::basic_string<Char>;
    using View = std::basic_string_view<Char>;

    // root: the characters of the path that name no entry of their own ("\\?\C:\",
    // or the simulated drive's folder). whole: the entry itself must be no link
    // either (a write or copy goes where a link at its name points; a delete or
    // rename takes the link itself). entry(prefix) reads an entry without
    // following it; leadsTo(prefix) tells the folder a path reaches now.
    template <class Entry, class LeadsTo>
    FileError check(View path, size_t root, bool whole, Entry&& entry, LeadsTo&& leadsTo) {
        size_t end = path.size();
        while (end > root && isSeparator(path[end - 1])) --end;
        if (end <= root) return FileError::None;  // the drive itself
        size_t parent = end;
        while (parent > root && !isSeparator(path[parent - 1])) --parent;
        parent = parent > root ? parent - 1 : root;  // the parent folder's end; root: none to check
        size_t at = root;                            // where the entries not yet vouched for begin
        if (parent > root) {
            if (auto known = remembered(path.substr(0, parent))) {
                if (leadsTo(known->first) == std::optional<FolderId>(known->second))
                    at = known->first.size() + 1;
                else
                    forget(known->first);
            }
        }
        const bool walk = at < parent;
        for (size_t next; at < parent; at = next + 1) {
            next = std::min(path.find_first_of(separators(), at), parent);
            if (next == at) continue;  // an empty name between two separators
            switch (entry(String(path.substr(0, next)))) {
                case WayEntry::Folder: continue;
                case WayEntry::Link: return FileError::LinkOnTheWay;
                case WayEntry::Unreadable: return FileError::AccessDenied;  // nothing vouches for it
                case WayEntry::Missing:
                case WayEntry::File: return FileError::None;  // nothing below it to follow
            }
        }
        if (walk) {
            const String dir(path.substr(0, parent));
            if (auto id = leadsTo(dir)) remember(dir, *id);
        }
        if (!whole) return FileError::None;
        switch (entry(String(path.substr(0, end)))) {
            case WayEntry::Link: return FileError::LinkOnTheWay;
            case WayEntry::Unreadable: return FileError::AccessDenied;
            default: return FileError::None;
        }
    }

    // The program removed or renamed this path: what was remembered of it and below it goes.
    void forget(View path) {
        std::lock_guard lock(mutex_);
        std::erase_if(seen_, [&](const auto& s) { return below(s.first, path); });
    }

private:
    static constexpr size_t kRemembered = 32;

    static bool isSeparator(Char c) { return c == Char('\\') || c == Char('/'); }
    static View separators() {
        static constexpr Char both[] = {Char('\\'), Char('/')};
        return View(both, 2);
    }
    // Whether path is dir or lies below it (whole names only).
    static bool below(View path, View dir) {
        return path.substr(0, dir.size()) == dir && (path.size() == dir.size() || isSeparator(path[dir.size()]));
    }

    // The deepest remembered folder that dir is or lies below.
    std::optional<std::pair<String, FolderId>> remembered(View dir) {
        std::lock_guard lock(mutex_);
        const std::pair<String, FolderId>* best = nullptr;
        for (const auto& s : seen_)
            if (below(dir, s.first) && (!best || s.first.size() > best->first.size())) best = &s;
        if (!best) return std::nullopt;
        return *best;
    }

    void remember(const String& dir, FolderId id) {
        std::lock_guard lock(mutex_);
        std::erase_if(seen_, [&](const auto& s) { return s.first == dir; });
        if (seen_.size() >= kRemembered) seen_.erase(seen_.begin());  // the oldest
        seen_.emplace_back(dir, id);
    }

    std::mutex mutex_;
    std::vector<std::pair<String, FolderId>> seen_;  // oldest first
};

}  // namespace rgw::platform
