#include "platform/sim/sim_name_index.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include "common/name_compare.hpp"

namespace rgw::platform::sim {

namespace {

bool sameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool folderTime(const std::filesystem::path& dir, timespec& t, NameIndex::Before* b = nullptr) {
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
    if (!folderTime(dir, now)) return false;
    std::lock_guard lock(mutex_);
    Folder& f = folders_[dir.string()];
    if (!sameTime(f.mtime, now)) {
        f.names.clear();
        f.mtime = now;
        if (DIR* d = ::opendir(dir.c_str())) {
            while (const dirent* e = ::readdir(d)) {
                const std::string n = e->d_name;
                if (n != "." && n != "..") f.names.emplace(foldName(n), n);
            }
            ::closedir(d);
        }
    }
    if (const auto it = f.names.find(foldName(name)); it != f.names.end()) found = it->second;
    return true;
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

void NameIndex::added(const std::filesystem::path& entry, const Before& b) {
    changed(entry, b, true);
}

void NameIndex::removed(const std::filesystem::path& entry, const Before& b) {
    changed(entry, b, false);
}

void NameIndex::changed(const std::filesystem::path& entry, const Before& b, bool added) {
    const std::string dir = entry.parent_path().string();
    std::lock_guard lock(mutex_);
    const auto it = folders_.find(dir);
    if (it == folders_.end()) return;
    timespec now{};
    // Current before the change, so current after it with this one name more (or less).
    if (!b.known || !sameTime(it->second.mtime, b.mtime) || !folderTime(dir, now)) {
        folders_.erase(it);
        return;
    }
    const std::string name = entry.filename().string();
    if (added)
        it->second.names.emplace(foldName(name), name);
    else
        it->second.names.erase(foldName(name));
    it->second.mtime = now;
}

}  // namespace rgw::platform::sim
