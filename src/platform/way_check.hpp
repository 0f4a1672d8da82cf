#pragma once
// With Administrator rights the files adapters never write, move or delete
// through a link. Any program of the user can make a junction in the user's
// own folders (no privilege needed): an elevated program that followed it
// would let that program choose what is overwritten, moved or deleted
// (System32, Program Files). Both adapters ask this check before a change,
// with the path in the form their system calls take.
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/files.hpp"

namespace rgw::platform {

// One entry as an adapter reads it.
enum class WayEntry { Missing, Folder, File, Link, Unreadable };

// A folder's identity: (device, inode) on the host, (volume serial, file index) on Windows.
using FolderId = std::pair<uint64_t, uint64_t>;

// What an adapter finds on the way to a folder: Folder (with its identity)
// when the folder is reached with no link on the way, the folder itself
// included; Link when one is there; Missing, File or Unreadable otherwise.
struct WayFolder {
    WayEntry kind = WayEntry::Missing;
    FolderId id{};
};

// The folders found clean are remembered with their identity, so the next
// change in the same folder (the next file of a clean) costs one look at
// which folder its path leads to now instead of a new check of the whole way:
// a path that still leads to that very folder lands where the check said,
// however it resolves now, and one that leads elsewhere is checked again.
template <class Char>
class WayCheck {
public:
    using String = std::basic_string<Char>;
    using View = std::basic_string_view<Char>;

    // root: the characters of the path that name no entry of their own
    // ("\\?\C:\", or the simulated drive's folder). whole: the entry itself
    // must be no link either (a write or copy goes where a link at its name
    // points; a delete or rename takes the link itself). verify(dir) checks
    // the whole way to a folder (a WayFolder), leadsTo(dir) tells the folder
    // a path reaches now (links followed), entry(path) reads the entry
    // itself, not followed.
    template <class Verify, class LeadsTo, class Entry>
    FileError check(View path, size_t root, bool whole, Verify&& verify, LeadsTo&& leadsTo, Entry&& entry) {
        size_t end = path.size();
        while (end > root && isSeparator(path[end - 1])) --end;
        if (end <= root) return FileError::None;  // the drive itself
        // The folder the entry is in, or (while it is missing) the nearest one above it.
        for (size_t dir = up(path, end, root); dir > root; dir = up(path, dir, root)) {
            const String folder(path.substr(0, dir));
            if (const auto id = remembered(folder)) {
                if (leadsTo(folder) == id) break;
                forget(folder);
            }
            const WayFolder found = verify(folder);
            if (found.kind == WayEntry::Folder) {
                remember(folder, found.id);
                break;
            }
            if (found.kind == WayEntry::Link) return FileError::LinkOnTheWay;
            if (found.kind == WayEntry::Unreadable) return FileError::AccessDenied;  // nothing vouches for it
            if (found.kind == WayEntry::File) return FileError::None;                // the change fails by itself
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
    // The end of the folder that holds the entry ending at `end` (root: none).
    static size_t up(View path, size_t end, size_t root) {
        while (end > root && !isSeparator(path[end - 1])) --end;
        while (end > root && isSeparator(path[end - 1])) --end;
        return end;
    }
    // Whether path is dir or lies below it (whole names only).
    static bool below(View path, View dir) {
        return path.substr(0, dir.size()) == dir && (path.size() == dir.size() || isSeparator(path[dir.size()]));
    }

    std::optional<FolderId> remembered(const String& dir) {
        std::lock_guard lock(mutex_);
        for (const auto& s : seen_)
            if (s.first == dir) return s.second;
        return std::nullopt;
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
