#include "platform/sim/sim_name_index.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include "common/name_compare.hpp"

namespace rgw::platform::sim {

namespace {

bool sameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// The hash of a name folded as Windows compares names; 0 and 1 mark free and
// removed slots, so no hash is either.
uint64_t nameHash(const std::string& name) {
    const uint64_t h = std::hash<std::string>{}(foldName(name));
    return h < 2 ? h + 2 : h;
}

// The spelling on disk of a name in a folder ignoring case, or empty.
std::string spellingIn(const std::filesystem::path& dir, const std::string& name) {
    const std::string folded = foldName(name);
    std::string found;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (const dirent* e = ::readdir(d)) {
            const std::string n = e->d_name;
            if (n != "." && n != ".." && foldName(n) == folded) {
                found = n;
                break;
            }
        }
        ::closedir(d);
    }
    return found;
}

bool folderTime(const std::string& dir, timespec& t, NameIndex::Before* b = nullptr) {
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    t = st.st_mtim;
    if (b) {
        b->device = st.st_dev;
        b->inode = st.st_ino;
    }
    return true;
}

}  // namespace

bool NameIndex::find(const std::filesystem::path& dir, const std::string& name, std::string& found) {
    found.clear();
    timespec now{};
    if (!folderTime(dir.string(), now)) return false;
    std::lock_guard lock(mutex_);
    Folder& f = folders_[dir.string()];
    if (!sameTime(f.mtime, now)) readNames(dir.string(), f, now);
    const uint64_t h = nameHash(name);
    if (!f.names.contains(h)) return true;
    if (const auto it = f.spellings.find(h); it != f.spellings.end()) {
        found = it->second;
    } else {
        found = spellingIn(dir, name);
        if (!found.empty()) f.spellings.emplace(h, found);
    }
    return true;
}

void NameIndex::readNames(const std::string& dir, Folder& f, const timespec& now) {
    f.names.clear();
    f.spellings.clear();
    f.mtime = now;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (const dirent* e = ::readdir(d)) {
            const std::string n = e->d_name;
            if (n != "." && n != "..") f.names.insert(nameHash(n));
        }
        ::closedir(d);
    }
}

bool NameIndex::HashSet::contains(uint64_t h) const {
    return !slots_.empty() && slots_[slot(h)] == h;
}

// Where h is, or else the first free slot of its run.
size_t NameIndex::HashSet::slot(uint64_t h) const {
    const size_t mask = slots_.size() - 1;
    size_t i = static_cast<size_t>(h) & mask;
    while (slots_[i] != 0 && slots_[i] != h) i = (i + 1) & mask;
    return i;
}

void NameIndex::HashSet::insert(uint64_t h) {
    if ((taken_ + 1) * 4 > slots_.size() * 3) grow();
    uint64_t& s = slots_[slot(h)];
    if (s == h) return;
    s = h;
    ++used_;
    ++taken_;
}

void NameIndex::HashSet::erase(uint64_t h) {
    if (slots_.empty()) return;
    uint64_t& s = slots_[slot(h)];
    if (s != h) return;
    s = 1;  // the runs through this slot go on
    --used_;
}

void NameIndex::HashSet::clear() {
    slots_ = {};
    used_ = taken_ = 0;
}

// At least twice the hashes held (and 16 slots), the removals' marks
// dropped; filled to three quarters before it grows again.
void NameIndex::HashSet::grow() {
    std::vector<uint64_t> old = std::move(slots_);
    size_t size = 16;
    while (size < (used_ + 1) * 2) size *= 2;
    slots_.assign(size, 0);
    used_ = taken_ = 0;
    for (const uint64_t h : old)
        if (h > 1) insert(h);
}

NameIndex::Before NameIndex::before(const std::filesystem::path& entry) {
    Before b;
    const std::string dir = entry.parent_path().string();
    timespec now{};
    b.folder = folderTime(dir, now, &b);
    b.mtime = now;
    std::lock_guard lock(mutex_);
    const auto it = folders_.find(dir);
    b.known = b.folder && it != folders_.end() && sameTime(it->second.mtime, now);
    return b;
}

NameIndex::Before NameIndex::beforeAdding(const std::string& dir, const std::string& name, bool* mayBeThere) {
    Before b;
    *mayBeThere = true;
    timespec now{};
    b.folder = folderTime(dir, now, &b);
    b.mtime = now;
    if (!b.folder) return b;
    std::lock_guard lock(mutex_);
    Folder& f = folders_[dir];
    // Names read after the change time was: a change between the two shows
    // as a newer time next time, and the folder is read again.
    if (!sameTime(f.mtime, now)) readNames(dir, f, now);
    b.known = true;
    *mayBeThere = f.names.contains(nameHash(name));
    return b;
}

void NameIndex::forget(const std::string& dir) {
    std::lock_guard lock(mutex_);
    folders_.erase(dir);
}

void NameIndex::added(const std::filesystem::path& entry, const Before& b) {
    changed(entry.parent_path().string(), entry.filename().string(), b, true);
}

void NameIndex::added(const std::string& dir, const std::string& name, const Before& b) {
    changed(dir, name, b, true);
}

void NameIndex::removed(const std::filesystem::path& entry, const Before& b) {
    changed(entry.parent_path().string(), entry.filename().string(), b, false);
}

void NameIndex::changed(const std::string& dir, const std::string& name, const Before& b, bool added) {
    std::lock_guard lock(mutex_);
    const auto it = folders_.find(dir);
    if (it == folders_.end()) return;
    timespec now{};
    // Current before the change, so current after it with this one name more (or less).
    if (!b.known || !sameTime(it->second.mtime, b.mtime) || !folderTime(dir, now)) {
        folders_.erase(it);
        return;
    }
    const uint64_t h = nameHash(name);
    it->second.spellings.erase(h);
    if (added)
        it->second.names.insert(h);
    else
        it->second.names.erase(h);
    it->second.mtime = now;
}

}  // namespace rgw::platform::sim
