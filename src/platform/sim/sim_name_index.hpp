#pragma once
// Case-insensitive name look-up for the simulated PC's folders, as Windows
// matches names. Each folder's names are read once and kept while the folder's
// change time stays the same; names the simulated PC adds itself are put in
// place, so filling a large folder does not read it again for every file.
// What is kept is a 64-bit hash of each folded name (8 to 16 bytes a name, so
// a quarantine session of a million files costs 16 MB, not the names): a name
// whose hash is there is looked for in the folder itself, which on a match
// gives its spelling (kept) and on a hash collision finds nothing.
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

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

    // Before a move that adds `name` to the folder `dir` (host paths as
    // strings, so a clean builds no path objects per file): the folder's
    // state as before() reads it, with its names read first when they were
    // not current, so the answer is known; *mayBeThere is false only when no
    // name equal to `name` ignoring case is in the folder. One status read
    // of the folder, and a listing the first time.
    Before beforeAdding(const std::string& dir, const std::string& name, bool* mayBeThere);
    void added(const std::string& dir, const std::string& name, const Before& b);
    // The folder changed in a way not kept here (a name moved out): its
    // names are read again when next asked for.
    void forget(const std::string& dir);

    // A set of hashes with open addressing (0 free, 1 a slot left by a removal).
    class HashSet {
    public:
        bool contains(uint64_t h) const;
        void insert(uint64_t h);
        void erase(uint64_t h);
        void clear();

    private:
        size_t slot(uint64_t h) const;
        void grow();
        std::vector<uint64_t> slots_;
        size_t used_ = 0, taken_ = 0;  // slots holding a hash; holding a hash or a removal's mark
    };

private:
    void changed(const std::string& dir, const std::string& name, const Before& b, bool added);
    struct Folder {
        timespec mtime{};
        HashSet names;  // hashes of the names folded (common/name_compare)
        // The spellings found for names asked for in another case: few, and
        // a path written in another case than the disk's is asked for often.
        std::unordered_map<uint64_t, std::string> spellings;
    };
    // Reads the folder's names into f, as of its change time `now`.
    static void readNames(const std::string& dir, Folder& f, const timespec& now);
    std::mutex mutex_;
    std::unordered_map<std::string, Folder> folders_;
};

}  // namespace rgw::platform::sim
