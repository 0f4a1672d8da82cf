// Folder change notification on the simulated PC: the watched trees are
// compared with what they held before, every 100 ms, so a change is seen
// well within a second. Names listed in
// machine.json's "shortNames" are reported in their 8.3 form, as
// ReadDirectoryChangesW may report them.
#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>

#include "common/text.hpp"
#include "platform/sim/sim_machine.hpp"

namespace rgw::platform::sim {

namespace {

struct Stamp {
    bool dir = false;
    uint64_t size = 0;
    int64_t mtimeNs = 0;
    uint64_t inode = 0;
    bool operator==(const Stamp&) const = default;
};

using Tree = std::map<std::string, Stamp>;

// Windows reports at most what fits its 64 KiB buffer; beyond that it says only
// that it overflowed. Each record takes 12 bytes and the UTF-16 name, 4-aligned.
constexpr size_t kBufferBytes = 65536;
size_t recordBytes(const std::string& name) {
    return (12 + 2 * name.size() + 3) & ~size_t{3};
}

// Walks without recursion and without following links, as a tree walk on Windows must not.
// The watched folder itself may be a link: opening it opens what it points at, as on Windows.
bool snapshot(const fs::path& root, Tree& out) {
    out.clear();
    std::error_code ec;
    if (!fs::is_directory(root, ec)) return false;
    fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
    while (!ec && it != end) {
        struct stat st {};
        if (::lstat(it->path().c_str(), &st) == 0) {
            std::string rel = it->path().lexically_relative(root).string();
            for (char& c : rel)
                if (c == '/') c = '\\';
            out[rel] = {S_ISDIR(st.st_mode), static_cast<uint64_t>(st.st_size),
                        int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec, static_cast<uint64_t>(st.st_ino)};
        }
        it.increment(ec);
        if (ec) ec.clear(), it = end;  // an entry vanished meanwhile: the next pass sees the rest
    }
    return true;
}

// The relative name with each component whose Windows path "shortNames"
// lists in its short form.
std::string shortForm(const nlohmann::json& shortNames, const std::string& dir, const std::string& rel) {
    if (!shortNames.is_object() || shortNames.empty()) return rel;
    std::string out, path = dir;
    size_t start = 0;
    for (;;) {
        const size_t end = rel.find('\\', start);
        std::string part = rel.substr(start, end == std::string::npos ? std::string::npos : end - start);
        path += "\\" + part;
        for (const auto& [longPath, shortName] : shortNames.items())
            if (shortName.is_string() && iequals(longPath, path)) part = shortName.get<std::string>();
        out += (out.empty() ? "" : "\\") + part;
        if (end == std::string::npos) return out;
        start = end + 1;
    }
}

class SimFolderWatch final : public FolderWatch {
public:
    SimFolderWatch(SimFiles& files, nlohmann::json shortNames) : files_(files), shortNames_(std::move(shortNames)) {}

    FileError add(const std::string& dir) override {
        Folder f;
        f.windows = dir;
        f.host = files_.hostPath(dir);
        if (f.host.empty()) return FileError::InvalidPath;
        if (!snapshot(f.host, f.seen)) return FileError::NotFound;
        folders_.push_back(std::move(f));
        return FileError::None;
    }

    size_t count() const override { return folders_.size(); }

    FolderWaitResult wait(uint32_t timeoutMs) override {
        FolderWaitResult r;
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            for (size_t i = 0; i < folders_.size(); ++i) poll(i, r);
            if (!r.changes.empty() || !r.overflowed.empty() || !r.failed.empty()) return r;
            std::unique_lock lock(mutex_);
            const auto next = std::min(until, std::chrono::steady_clock::now() + std::chrono::milliseconds(100));
            cv_.wait_until(lock, next, [&] { return woken_; });
            if (woken_) {
                woken_ = false;
                return r;
            }
            if (std::chrono::steady_clock::now() >= until) return r;
        }
    }

    void wake() override {
        std::lock_guard lock(mutex_);
        woken_ = true;
        cv_.notify_all();
    }

private:
    struct Folder {
        std::string windows;
        fs::path host;
        Tree seen;
        bool failed = false;
    };

    void poll(size_t index, FolderWaitResult& r) {
        Folder& f = folders_[index];
        if (f.failed) return;
        Tree now;
        if (!snapshot(f.host, now)) {
            f.failed = true;
            r.failed.push_back(index);
            return;
        }
        std::vector<std::string> names;
        for (const auto& [name, stamp] : now) {
            auto old = f.seen.find(name);
            if (old == f.seen.end() || !(old->second == stamp)) names.push_back(name);
        }
        for (const auto& [name, stamp] : f.seen)
            if (!now.count(name)) names.push_back(name);
        f.seen = std::move(now);
        size_t bytes = 0;
        for (const auto& n : names) bytes += recordBytes(n);
        if (bytes > kBufferBytes) {
            r.overflowed.push_back(index);
            return;
        }
        for (const auto& n : names) r.changes.push_back({index, shortForm(shortNames_, f.windows, n)});
    }

    SimFiles& files_;
    const nlohmann::json shortNames_;
    std::vector<Folder> folders_;
    std::mutex mutex_;
    std::condition_variable cv_;
    bool woken_ = false;
};

}  // namespace

std::unique_ptr<FolderWatch> SimFiles::watchFolders() {
    // A PC that offers no change notification, as the base platform says.
    if (!m_.config().value("folderWatch", true)) return nullptr;
    return std::make_unique<SimFolderWatch>(*this, m_.config().value("shortNames", nlohmann::json::object()));
}

}  // namespace rgw::platform::sim
