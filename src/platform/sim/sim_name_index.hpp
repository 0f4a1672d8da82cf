#pragma once
// Case-insensitive name look-up for the simulated PC's folders, as Windows
// matches names. Each folder's names are read once and kept while the folder's
// change time stays the same; names the simulated PC adds itself are put in
// place, so filling a large folder does not read it again for every file.
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <string>
#include <unordered_map>

namespace rgw::platform::sim {

class NameIndex {
public:
    // False when `dir` is not a folder; else `found` is the spelling on disk of
    // `name` in it ignoring case, or empty when there is none.
    bool find(const std::filesystem::path& dir, const std::string& name, std::string& found);

    // Around an operation that adds `entry` to its folder: the folder's state
    // before (and whether the folder is there at all), then the addition once
    // it succeeded.
    struct Before {
        timespec mtime{};
        bool known = false;
        bool folder = false;
        uint64_t device = 0, inode = 0;  // the folder's identity, which the way check compares too
    };
    Before before(const std::filesystem::path& entry);
    void added(const std::filesystem::path& entry, const Before& b);
    // The same around an operation that takes `entry` out of its folder (a
    // delete, or a move away): checking that a moved file is gone then need
    // not read its folder again.
    void removed(const std::filesystem::path& entry, const Before& b);

private:
    void changed(const std::filesystem::path& entry, const Before& b, bool added);
    struct Folder {
        timespec mtime{};
        std::unordered_map<std::string, std::string> names;  // folded (common/name_compare) -> on disk
    };
    std::mutex mutex_;
    std::unordered_map<std::string, Folder> folders_;
};

}  // namespace rgw::platform::sim
