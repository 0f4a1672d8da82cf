#pragma once
// Change notification for folder trees: what changed below a set of folders.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace rgw::platform {

enum class FileError;

struct FolderChange {
    size_t folder = 0;  // index of the watched folder, in the order added
    // Path relative to that folder, '\' between names. Windows may report a
    // name in its 8.3 form (APP-10~1.900); it is given as the long name where
    // the path still exists, but a name above something already gone may
    // stay short.
    std::string name;
};

struct FolderWaitResult {
    std::vector<FolderChange> changes;  // in the order reported; one change may repeat
    // Folders whose changes were too many to report one by one: everything below
    // them may have changed.
    std::vector<size_t> overflowed;
    // Folders that stopped being watched (deleted, or the system gave up on them).
    std::vector<size_t> failed;
};

// Watches whole subtrees for files and folders created, renamed, deleted,
// resized or written. Add the folders first, then wait; wake() may be called
// from any thread and ends a pending or the next wait at once.
class FolderWatch {
public:
    virtual ~FolderWatch() = default;
    virtual FileError add(const std::string& dir) = 0;
    virtual size_t count() const = 0;
    virtual FolderWaitResult wait(uint32_t timeoutMs) = 0;
    virtual void wake() = 0;
};

}  // namespace rgw::platform
