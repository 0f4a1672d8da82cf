#pragma once
// File-tree tools over the platform's files alone: measure, list, walk, copy
// and remove folder trees. Windows paths.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/work_stack.hpp"
#include "platform/platform.hpp"

namespace rgw {

// Bytes of a file, or of all files below a folder; 0 when absent. Never
// fails: entries it cannot read are left out, and a folder that cannot be
// listed ends the walk with what was counted so far (the files and folders
// listed before it, depth first in listing order). Links are not followed,
// the path itself included: a link counts 0. Folders are listed on up to
// walkThreads() threads at once, all ended when it returns; once *stop is
// set it lists no more folders and returns soon, with a total that is short.
uint64_t measurePath(platform::Files& files, const std::string& path, const std::atomic<bool>* stop = nullptr);
// The same for several paths at once, on one pool of `threads` threads.
std::vector<uint64_t> measurePaths(platform::Files& files, const std::vector<std::string>& paths,
                                   const std::atomic<bool>* stop = nullptr, size_t threads = walkThreads());

// Removes a folder with everything below it, whatever dryRun says; a file's
// read-only attribute does not stop it. Without `left` the first failure ends
// it (what was already removed stays removed); with it, it goes on past
// entries that cannot be removed, counts them in *left and returns the first
// error. A link is removed itself.
platform::FileError removeTree(platform::Files& files, const std::string& dir, size_t* left = nullptr);

// Copies a folder tree to `to`, which must not exist yet: folders are made,
// files copied (never over another), links copied as links. The first failure
// ends it; what was copied by then stays for the caller to remove.
platform::FileError copyTree(platform::Files& files, const std::string& from, const std::string& to);

// One level of a folder, read whole before the caller changes anything in it.
// Returns the listing error; the entries read before it are kept. A folder
// that is a link or junction is not listed (LinkOnTheWay), so no walk starts
// through one.
platform::FileError listFolder(platform::Files& files, const std::string& dir,
                               std::vector<platform::DirEntry>& entries);

// A depth-first walk kept on the heap: a folder nested thousands of levels
// deep (Windows paths reach 32,767 characters) costs memory, not stack.
// Each folder is listed whole when entered.
class TreeWalk {
public:
    struct Frame {
        std::string dir;
        std::vector<platform::DirEntry> entries;
        size_t next = 0;  // the entry to visit next
        platform::FileError listed = platform::FileError::None;
    };
    explicit TreeWalk(platform::Files& files);
    // Lists a folder and makes it the current one; returns the listing error
    // (the entries read before it are kept).
    platform::FileError enter(const std::string& dir);
    Frame& top();
    void leave();
    bool done() const { return frames_.empty(); }
    size_t depth() const { return frames_.size(); }  // 1 inside the first folder

private:
    platform::Files& files_;
    std::vector<Frame> frames_;
};

}  // namespace rgw
