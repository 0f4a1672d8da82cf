#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>

#include "common/text.hpp"
#include "platform/sim/sim_machine.hpp"

namespace rgw::platform::sim {

using nlohmann::json;

namespace {

// Bytes below a host path; folders waiting are kept in a list, not on the
// stack, and only one folder is open at a time, however deep the tree.
uint64_t treeSize(const fs::path& p) {
    std::error_code ec;
    if (fs::is_regular_file(fs::symlink_status(p, ec))) return fs::file_size(p, ec);
    uint64_t total = 0;
    std::vector<fs::path> pending{p};
    while (!pending.empty()) {
        const fs::path dir = std::move(pending.back());
        pending.pop_back();
        for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
            const auto st = it->symlink_status(ec);
            if (fs::is_directory(st))
                pending.push_back(it->path());
            else if (fs::is_regular_file(st))
                total += it->file_size(ec);
        }
        ec.clear();
    }
    return total;
}

char driveOf(const std::string& path) {
    return path.size() >= 2 && path[1] == ':' ? static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])))
                                              : 0;
}

}  // namespace

FileError fromErrorCode(const std::error_code& ec) {
    if (!ec) return FileError::None;
    if (ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory) return FileError::NotFound;
    if (ec == std::errc::permission_denied || ec == std::errc::operation_not_permitted) return FileError::AccessDenied;
    if (ec == std::errc::file_exists || ec == std::errc::directory_not_empty) return FileError::AlreadyExists;
    if (ec == std::errc::no_space_on_device) return FileError::DiskFull;
    return FileError::Other;
}

fs::path SimFiles::hostPath(const std::string& windowsPath) {
    return resolve(windowsPath).path;
}

std::string SimFiles::mapped(const std::string& windowsPath, std::vector<std::string>* parts) {
    std::string_view p = windowsPath;
    if (p.size() >= 4 && (p[0] == '\\' || p[0] == '/') && (p[1] == '\\' || p[1] == '/') && p[2] == '?' &&
        (p[3] == '\\' || p[3] == '/'))
        p.remove_prefix(4);
    if (p.size() < 2 || p[1] != ':' || !std::isalpha(static_cast<unsigned char>(p[0]))) return {};
    std::string host = (m_.dir() / "drives").native();
    host += '/';
    host += static_cast<char>(std::toupper(static_cast<unsigned char>(p[0])));
    for (size_t at = 2; at <= p.size();) {
        size_t end = p.find_first_of("\\/", at);
        if (end == std::string_view::npos) end = p.size();
        const std::string_view part = p.substr(at, end - at);
        at = end + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") return {};
        for (unsigned char c : part)
            if (c < 0x20 || std::string_view("<>:\"|?*").find(static_cast<char>(c)) != std::string_view::npos)
                return {};
        host += '/';
        host += part;
        if (parts) parts->emplace_back(part);
    }
    return host;
}

SimFiles::HostEntry SimFiles::resolve(const std::string& windowsPath) {
    HostEntry r;
    auto at = [&r](fs::path p) {
        r.path = std::move(p);
        r.error = ::lstat(r.path.c_str(), &r.st) == 0 ? 0 : errno;
        return r;
    };
    std::vector<std::string> parts;
    const std::string written = mapped(windowsPath, &parts);
    if (written.empty()) return r;
    fs::path host = written.substr(0, (m_.dir() / "drives").native().size() + 2);  // the drive's folder
    // The path as written when it exists; else Windows ignores case: each
    // missing name reuses an existing entry whose name differs only in case.
    const fs::path exact = written;
    at(exact);
    if (parts.empty() || r.exists()) return r;
    std::string found;
    if (names_.find(exact.parent_path(), parts.back(), found))  // the folder is there as written
        return found.empty() ? r : at(exact.parent_path() / found);
    std::error_code ec;
    for (const auto& part : parts) {
        fs::path next = host / part;
        if (!fs::exists(fs::symlink_status(next, ec)) && names_.find(host, part, found) && !found.empty())
            next = host / found;
        host = std::move(next);
    }
    return at(host);
}

FileError SimFiles::fault(const std::string& op, const std::string& path) {
    auto f = m_.matchFault(op, path);
    return f ? *f : FileError::None;
}

FileError SimFiles::wayClear(const fs::path& host, bool whole, const NameIndex::Before* parent) {
    if (!m_.system.isAdmin()) return FileError::None;
    const std::string& path = host.native();
    const size_t root = (m_.dir() / "drives").native().size() + 3;  // "/C/": a drive root is no link
    if (path.size() < root) return FileError::None;
    const size_t folder = host.parent_path().native().size();
    auto kind = [](const std::string& at, struct stat& st) {
        if (::lstat(at.c_str(), &st) != 0)
            return errno == ENOENT || errno == ENOTDIR ? WayEntry::Missing : WayEntry::Unreadable;
        if (S_ISLNK(st.st_mode)) return WayEntry::Link;
        return S_ISDIR(st.st_mode) ? WayEntry::Folder : WayEntry::File;
    };
    // Every entry from the drive's folder down, each read without following it.
    auto verify = [&](const std::string& dir) {
        struct stat st {};
        for (size_t cut = dir.find('/', root);; cut = dir.find('/', cut + 1)) {
            const WayEntry k = kind(cut == std::string::npos ? dir : dir.substr(0, cut), st);
            if (k != WayEntry::Folder) return WayFolder{k};
            if (cut == std::string::npos) return WayFolder{k, {st.st_dev, st.st_ino}};
        }
    };
    auto leadsTo = [&](const std::string& at) -> std::optional<FolderId> {
        // The folder's read the caller took just before is as good as a new one.
        if (parent && at.size() == folder)
            return parent->folder ? std::optional<FolderId>({parent->device, parent->inode}) : std::nullopt;
        struct stat st {};
        if (::stat(at.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
        return FolderId{st.st_dev, st.st_ino};
    };
    auto entry = [&](const std::string& at) {
        struct stat st {};
        return kind(at, st);
    };
    return way_.check(path, root, whole, verify, leadsTo, entry);
}

FileError SimFiles::wayClear(const HostEntry& e, bool whole, const NameIndex::Before* parent) {
    if (whole && e.exists() && S_ISLNK(e.st.st_mode) && m_.system.isAdmin()) return FileError::LinkOnTheWay;
    return wayClear(e.path, false, parent);
}

void SimFiles::adjustFree(const std::string& path, int64_t delta) {
    std::lock_guard lock(mutex_);
    freeDelta_[driveOf(path)] += delta;
}

SimFiles::Drive SimFiles::drive(char letter) {
    const json drives = m_.config().value("drives", json::object());
    const std::string key(1, letter);
    json d = drives.contains(key) ? drives[key] : json::object();
    if (!d.is_object()) d = json::object();
    return {drives.contains(key), d.value("totalBytes", uint64_t{512} << 30),
            static_cast<int64_t>(d.value("freeBytes", uint64_t{128} << 30))};
}

int64_t SimFiles::freeNow(char letter, const Drive& d) {
    return std::clamp<int64_t>(d.free + freeDelta_[letter], 0, static_cast<int64_t>(d.total));
}

// Windows fails a write that needs more room than its drive has free
// (ERROR_DISK_FULL) before it writes anything: the room is taken here, under
// the same lock that answers free space, and given back with adjustFree when
// the write fails for another reason.
bool SimFiles::take(const std::string& path, int64_t bytes) {
    if (bytes <= 0) return true;
    const char letter = driveOf(path);
    const Drive d = drive(letter);
    std::lock_guard lock(mutex_);
    if (freeNow(letter, d) < bytes) return false;
    freeDelta_[letter] -= bytes;
    return true;
}

PathType SimFiles::type(const std::string& path) {
    HostEntry e = resolve(path);
    if (e.path.empty() || !e.exists()) return PathType::None;
    // What a link points at; any other entry is told by the read resolving it.
    if (S_ISLNK(e.st.st_mode) && ::stat(e.path.c_str(), &e.st) != 0) return PathType::None;
    return S_ISDIR(e.st.st_mode) ? PathType::Directory : PathType::File;
}

fs::path SimFiles::fileToRead(const std::string& path, FileError* err) {
    FileError e = fault("read", path);
    fs::path p = e == FileError::None ? hostPath(path) : fs::path();
    std::error_code ec;
    if (e == FileError::None && p.empty()) e = FileError::InvalidPath;
    if (e == FileError::None) e = rights(p, Change::Read);
    if (e == FileError::None && !fs::is_regular_file(p, ec)) e = FileError::NotFound;
    if (err) *err = e;
    return e == FileError::None ? p : fs::path();
}

std::optional<std::string> SimFiles::read(const std::string& path, FileError* err) {
    const fs::path p = fileToRead(path, err);
    if (p.empty()) return std::nullopt;
    std::ifstream in(p, std::ios::binary);
    if (!in) {
        if (err) *err = FileError::AccessDenied;
        return std::nullopt;
    }
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::optional<std::string> SimFiles::readPart(const std::string& path, uint64_t offset, uint64_t maxBytes,
                                              FileError* err) {
    auto fail = [&](FileError e) -> std::optional<std::string> {
        if (err) *err = e;
        return std::nullopt;
    };
    const fs::path p = fileToRead(path, err);
    if (p.empty()) return std::nullopt;
    const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return fail(FileError::AccessDenied);
    std::string data(static_cast<size_t>(maxBytes), '\0');
    size_t got = 0;
    while (got < data.size()) {
        const ssize_t n = ::pread(fd, data.data() + got, data.size() - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return fail(fromErrorCode(std::error_code(errno, std::generic_category())));
        }
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    data.resize(got);
    if (err) *err = FileError::None;
    return data;
}

FileError SimFiles::write(const std::string& path, const std::string& data) {
    return put(path, data, false);
}

FileError SimFiles::append(const std::string& path, const std::string& data) {
    return put(path, data, true);
}

FileError SimFiles::put(const std::string& path, const std::string& data, bool append) {
    if (FileError f = fault("write", path); f != FileError::None) return f;
    HostEntry e = resolve(path);
    const fs::path& p = e.path;
    if (p.empty()) return FileError::InvalidPath;
    if (FileError w = wayClear(e, true); w != FileError::None) return w;
    if (e.exists() && S_ISLNK(e.st.st_mode)) e.error = ::stat(p.c_str(), &e.st) == 0 ? 0 : errno;  // what it points at
    if (e.exists() && S_ISDIR(e.st.st_mode)) return FileError::AccessDenied;
    const bool existed = e.exists();
    const NameIndex::Before before = existed ? NameIndex::Before{} : names_.before(p);
    if (!existed && !before.folder) return FileError::NotFound;
    if (FileError r = rightsToPut(e); r != FileError::None) return r;
    if (existed) {
        // CreateFileW refuses a read-only file, and CREATE_ALWAYS with plain
        // attributes a hidden or system one too.
        const FileAttributes a = attributesOf(p);
        if (a.readOnly || (!append && a.any())) return FileError::AccessDenied;
    }
    const int64_t old = !append && existed && S_ISREG(e.st.st_mode) ? static_cast<int64_t>(e.st.st_size) : 0;
    const int64_t grows = static_cast<int64_t>(data.size()) - old;
    const bool fits = take(path, grows);
    if (!fits && append) return FileError::DiskFull;  // nothing written
    std::ofstream out(p, std::ios::binary | (append ? std::ios::app : std::ios::trunc));
    if (!out) {
        if (fits) adjustFree(path, grows);
        return FileError::AccessDenied;
    }
    if (!existed) names_.added(p, before), madeByUser(p);
    if (!fits) {
        // As CreateFile with CREATE_ALWAYS: the file was emptied (or made)
        // before the write found no room for it.
        adjustFree(path, old);
        return FileError::DiskFull;
    }
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    out.close();
    if (!out) {
        adjustFree(path, grows);
        return FileError::Other;
    }
    if (grows < 0) adjustFree(path, -grows);
    return FileError::None;
}

FileError SimFiles::createDirectories(const std::string& path) {
    if (FileError f = fault("create", path); f != FileError::None) return f;
    const fs::path p = hostPath(path);
    if (p.empty()) return FileError::InvalidPath;
    if (FileError w = wayClear(p, true); w != FileError::None) return w;
    std::error_code ec;
    if (fs::is_directory(p, ec)) return FileError::None;
    fs::path top = p;  // the first folder that is missing
    while (top.has_parent_path() && top.parent_path() != top && !fs::exists(fs::symlink_status(top.parent_path(), ec)))
        top = top.parent_path();
    if (FileError r = rights(top, Change::Create); r != FileError::None) return r;
    fs::create_directories(p, ec);
    if (!ec) madeByUser(top);
    return fromErrorCode(ec);
}

FileError SimFiles::removeFile(const std::string& path) {
    if (FileError f = fault("remove", path); f != FileError::None) return f;
    // What made a move leave the file (held open, or not the user's to delete) refuses its delete too.
    if (m_.matchFault("moveKeep", path)) return FileError::AccessDenied;
    const fs::path p = hostPath(path);
    if (p.empty()) return FileError::InvalidPath;
    if (FileError w = wayClear(p, false); w != FileError::None) return w;
    std::error_code ec;
    if (!fs::is_regular_file(fs::symlink_status(p, ec)) && !fs::is_symlink(p, ec)) return FileError::NotFound;
    if (FileError r = rights(p, Change::Modify); r != FileError::None) return r;
    if (attributesOf(p).readOnly) return FileError::AccessDenied;  // as DeleteFileW
    if (FileError h = held(p, false); h != FileError::None) return h;
    const auto size = static_cast<int64_t>(fs::file_size(p, ec));
    const NameIndex::Before before = names_.before(p);
    if (!fs::remove(p, ec)) return ec ? fromErrorCode(ec) : FileError::NotFound;
    names_.removed(p, before);
    setAttributesOf(p, {});
    adjustFree(path, size);
    return FileError::None;
}

FileError SimFiles::removeEmptyDirectory(const std::string& path) {
    if (FileError f = fault("remove", path); f != FileError::None) return f;
    const fs::path p = hostPath(path);
    if (p.empty()) return FileError::InvalidPath;
    if (FileError w = wayClear(p, false); w != FileError::None) return w;
    std::error_code ec;
    if (!fs::is_directory(p, ec)) return FileError::NotFound;
    if (FileError r = rights(p, Change::Modify); r != FileError::None) return r;
    if (attributesOf(p).readOnly) return FileError::AccessDenied;  // as RemoveDirectoryW
    fs::remove(p, ec);
    if (!ec) way_.forget(p.native()), setAttributesOf(p, {});
    return fromErrorCode(ec);
}

// A move within one drive to a name nothing takes, ignoring case: each file
// of a clean or a restore. It reads what it needs and no more: the target
// folder's change time (and its names, the first time), the rename itself,
// which never replaces (RENAME_NOREPLACE, so a name that appeared meanwhile
// stays), and the folder's time again for the name index. The source is not
// read first: when the rename finds it missing, or anything is out of the
// ordinary, the whole move below runs and tells what happens, as it always did.
std::optional<FileError> SimFiles::quickMove(const std::string& from, const std::string& to) {
    const char drive = driveOf(from);
    if (drive == 0 || drive != driveOf(to)) return std::nullopt;
    const std::string a = mapped(from), b = mapped(to);
    const size_t root = (m_.dir() / "drives").native().size() + 2;  // a drive's own folder
    if (a.size() <= root || b.size() <= root) return std::nullopt;
    const size_t cutA = a.rfind('/'), cutB = b.rfind('/');
    const std::string dirA = a.substr(0, cutA), dirB = b.substr(0, cutB), name = b.substr(cutB + 1);
    bool mayBeThere = true;
    const NameIndex::Before before = names_.beforeAdding(dirB, name, &mayBeThere);
    if (!before.folder || mayBeThere) return std::nullopt;
    if (m_.system.isAdmin()) {
        const fs::path hostA = a;
        const NameIndex::Before source = names_.before(hostA);
        if (wayClear(hostA, false, &source) != FileError::None) return std::nullopt;
        if (wayClear(b, false, &before) != FileError::None) return std::nullopt;
    }
    // The rules' keys, each made once.
    const std::string windowsA = windowsPath(a), windowsB = windowsPath(b);
    const std::string keyA = toLower(windowsA), keyB = toLower(windowsB);
    if (rightsAt(keyA, Change::Modify) != FileError::None || rightsAt(keyB, Change::Create) != FileError::None)
        return std::nullopt;
    if (heldAt(windowsA, true) != FileError::None) return std::nullopt;
    if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_NOREPLACE) != 0) return std::nullopt;
    way_.forget(a);
    // The source folder's names are read again when next asked for.
    names_.forget(dirA);
    names_.added(dirB, name, before);
    movedAttributesAt(keyA, keyB, windowsB);
    madeByUserAt(keyB);
    return FileError::None;
}

FileError SimFiles::move(const std::string& from, const std::string& to, bool replace) {
    if (FileError f = fault("move", from); f != FileError::None) return f;
    if (FileError f = fault("move", to); f != FileError::None) return f;
    if (m_.matchFault("moveKeep", from)) {
        if (FileError e = keepSource(from, to, replace); e != FileError::None) return e;
        // As the Windows adapter after a move that copied: a source left
        // behind (the target has its size and write time) means no move, and
        // the copy goes, so the file is in one place only.
        const PathStatus left = status(from), there = status(to);
        if (left.type != PathType::File || there.type != PathType::File || left.size != there.size ||
            left.modified != there.modified)
            return FileError::None;
        removeFile(to);
        return FileError::AccessDenied;
    }
    if (const auto quick = quickMove(from, to)) return *quick;
    const HostEntry from_ = resolve(from), to_ = resolve(to);
    const fs::path &a = from_.path, &b = to_.path;
    if (a.empty() || b.empty()) return FileError::InvalidPath;
    const NameIndex::Before before = names_.before(b);
    const NameIndex::Before source = names_.before(a);
    // The entry moved may be a link (it moves, not what it points at); one at the target would be written through.
    if (FileError w = wayClear(a, false, &source); w != FileError::None) return w;
    if (FileError w = wayClear(to_, true, &before); w != FileError::None) return w;
    std::error_code ec;
    if (!from_.exists()) return FileError::NotFound;
    if (!before.folder) return FileError::NotFound;
    // A link at the target, even one pointing nowhere, takes the name, as on Windows.
    const bool taken = to_.exists();
    if (taken && (!replace || fs::is_directory(b, ec) || fs::is_directory(a, ec))) return FileError::AlreadyExists;
    if (FileError r = rights(a, Change::Modify); r != FileError::None) return r;
    if (FileError r = rightsToPut(to_); r != FileError::None) return r;
    if (taken && attributesOf(b).readOnly) return FileError::AccessDenied;  // MoveFileEx does not replace one
    // A folder does not move while a file below it is held open.
    if (FileError h = held(a, true); h != FileError::None) return h;
    if (taken)
        if (FileError h = held(b, false); h != FileError::None) return h;
    const bool otherDrive = driveOf(from) != driveOf(to);
    // Windows moves a folder only within its volume (ERROR_NOT_SAME_DEVICE).
    if (otherDrive && S_ISDIR(from_.st.st_mode)) return FileError::Other;
    const int64_t moved = otherDrive ? static_cast<int64_t>(treeSize(a)) : 0;
    const int64_t replaced = taken ? static_cast<int64_t>(treeSize(b)) : 0;
    // Across drives the target drive takes the file's bytes (less those of the file it replaces).
    const int64_t grows = moved - replaced;
    if (!take(to, grows)) return FileError::DiskFull;
    fs::rename(a, b, ec);
    if (ec) {
        adjustFree(to, std::max<int64_t>(grows, 0));
        return fromErrorCode(ec);
    }
    way_.forget(a.native());
    names_.removed(a, source);
    names_.added(b, before);
    movedAttributes(a, b);
    if (!taken) madeByUser(b);
    adjustFree(from, moved);
    if (grows < 0) adjustFree(to, -grows);
    return FileError::None;
}

// A cross-volume MoveFileEx whose delete of the source failed (the file held
// open): the target is a copy with the source's times, the source stays, and
// MoveFileEx reports success.
FileError SimFiles::keepSource(const std::string& from, const std::string& to, bool replace) {
    if (FileError e = copyFile(from, to, replace); e != FileError::None) return e;
    std::error_code ec;
    fs::last_write_time(hostPath(to), fs::last_write_time(hostPath(from), ec), ec);
    return FileError::None;
}

// Appends through one open descriptor: each write is one system call, so
// nothing waits in a buffer of this process.
class SimFiles::Appender final : public AppendFile {
public:
    Appender(SimFiles& files, std::string path, int fd) : files_(files), path_(std::move(path)), fd_(fd) {}
    ~Appender() override { ::close(fd_); }
    Appender(const Appender&) = delete;
    Appender& operator=(const Appender&) = delete;

protected:
    FileError append(const std::string& data, uint64_t* at, size_t* done) override {
        // Where the bytes went is read back once they are in (nothing written: nothing to take back).
        *done = 0;
        *at = 0;
        if (FileError f = files_.fault("write", path_); f != FileError::None) return f;
        const auto bytes = static_cast<int64_t>(data.size());
        if (!files_.take(path_, bytes)) return FileError::DiskFull;
        FileError e = FileError::None;
        while (*done < data.size()) {
            const ssize_t n = ::write(fd_, data.data() + *done, data.size() - *done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                e = n < 0 ? fromErrorCode(std::error_code(errno, std::generic_category())) : FileError::Other;
                break;
            }
            // Appending moves this descriptor's offset to the end of its own
            // bytes, whatever other writers add meanwhile.
            if (*done == 0) *at = static_cast<uint64_t>(::lseek(fd_, 0, SEEK_CUR)) - static_cast<uint64_t>(n);
            *done += static_cast<size_t>(n);
        }
        files_.adjustFree(path_, bytes - static_cast<int64_t>(*done));  // what was not written is free again
        return e;
    }
    std::optional<uint64_t> size() override {
        struct stat st {};
        if (::fstat(fd_, &st) != 0) return std::nullopt;
        return static_cast<uint64_t>(st.st_size);
    }
    std::optional<std::string> readAt(uint64_t at, uint64_t count) override {
        std::string out(static_cast<size_t>(count), '\0');
        size_t got = 0;
        while (got < out.size()) {
            const ssize_t n = ::pread(fd_, out.data() + got, out.size() - got, static_cast<off_t>(at + got));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return std::nullopt;
            got += static_cast<size_t>(n);
        }
        return out;
    }
    FileError writeAt(uint64_t at, const std::string& data) override {
        // pwrite on a descriptor opened for appending appends anyway (Linux).
        const int flags = ::fcntl(fd_, F_GETFL);
        if (flags < 0 || ::fcntl(fd_, F_SETFL, flags & ~O_APPEND) != 0) return FileError::Other;
        size_t done = 0;
        FileError e = FileError::None;
        while (done < data.size()) {
            const ssize_t n = ::pwrite(fd_, data.data() + done, data.size() - done, static_cast<off_t>(at + done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                e = n < 0 ? fromErrorCode(std::error_code(errno, std::generic_category())) : FileError::Other;
                break;
            }
            done += static_cast<size_t>(n);
        }
        ::fcntl(fd_, F_SETFL, flags);
        return e;
    }
    FileError cutTo(uint64_t size) override {
        const uint64_t was = this->size().value_or(0);
        if (size >= was) return FileError::None;
        if (::ftruncate(fd_, static_cast<off_t>(size)) != 0)
            return fromErrorCode(std::error_code(errno, std::generic_category()));
        files_.adjustFree(path_, static_cast<int64_t>(was - size));
        return FileError::None;
    }

private:
    SimFiles& files_;
    std::string path_;
    int fd_;
};

std::unique_ptr<AppendFile> SimFiles::openAppend(const std::string& path, FileError* err) {
    auto fail = [&](FileError e) -> std::unique_ptr<AppendFile> {
        if (err) *err = e;
        return nullptr;
    };
    if (FileError f = fault("write", path); f != FileError::None) return fail(f);
    HostEntry e = resolve(path);
    const fs::path& p = e.path;
    if (p.empty()) return fail(FileError::InvalidPath);
    if (FileError w = wayClear(e, true); w != FileError::None) return fail(w);
    if (e.exists() && S_ISLNK(e.st.st_mode)) e.error = ::stat(p.c_str(), &e.st) == 0 ? 0 : errno;
    if (e.exists() && S_ISDIR(e.st.st_mode)) return fail(FileError::AccessDenied);
    const bool existed = e.exists();
    const NameIndex::Before before = existed ? NameIndex::Before{} : names_.before(p);
    if (!existed && !before.folder) return fail(FileError::NotFound);
    if (FileError r = rightsToPut(e); r != FileError::None) return fail(r);
    if (existed && attributesOf(p).readOnly) return fail(FileError::AccessDenied);
    const int fd = ::open(p.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return fail(fromErrorCode(std::error_code(errno, std::generic_category())));
    if (!existed) names_.added(p, before), madeByUser(p);
    if (err) *err = FileError::None;
    return std::make_unique<Appender>(*this, path, fd);
}

FileError SimFiles::list(const std::string& dir, const std::function<void(const DirEntry&)>& each) {
    if (FileError f = fault("list", dir); f != FileError::None) return f;
    const fs::path p = hostPath(dir);
    if (p.empty()) return FileError::InvalidPath;
    if (FileError r = rights(p, Change::Read); r != FileError::None) return r;
    std::error_code ec;
    if (!fs::is_directory(p, ec)) return FileError::NotFound;
    DIR* d = ::opendir(p.c_str());
    if (!d) return fromErrorCode(std::error_code(errno, std::generic_category()));
    // One status read per entry, relative to the open folder; a link reports what it points at.
    std::vector<std::pair<std::string, DirEntry>> entries;  // name in lower case, entry
    errno = 0;
    while (const dirent* de = ::readdir(d)) {
        DirEntry e;
        e.name = de->d_name;
        if (e.name == "." || e.name == "..") continue;
        struct stat st {};
        e.isLink = de->d_type == DT_LNK ||
                   (de->d_type == DT_UNKNOWN && ::fstatat(dirfd(d), de->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                    S_ISLNK(st.st_mode));
        if (::fstatat(dirfd(d), de->d_name, &st, 0) == 0) {
            e.isDir = S_ISDIR(st.st_mode);
            e.size = e.isDir ? 0 : static_cast<uint64_t>(st.st_size);
            e.modified = st.st_mtim.tv_sec;
        }
        std::string key = toLower(e.name);
        entries.emplace_back(std::move(key), std::move(e));
        errno = 0;
    }
    const int readError = errno;
    ::closedir(d);
    if (readError) return fromErrorCode(std::error_code(readError, std::generic_category()));
    // Sorted by name ignoring case, as NTFS lists a folder.
    std::sort(entries.begin(), entries.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    for (const auto& e : entries) each(e.second);
    return FileError::None;
}

std::optional<DiskSpace> SimFiles::diskSpace(const std::string& root) {
    const char d = driveOf(root);
    if (!d) return std::nullopt;
    const Drive config = drive(d);
    if (!config.listed && d != 'C' && type(std::string(1, d) + ":\\") != PathType::Directory) return std::nullopt;
    DiskSpace s;
    s.total = config.total;
    std::lock_guard lock(mutex_);
    s.free = static_cast<uint64_t>(freeNow(d, config));
    s.available = s.free;
    return s;
}

bool SimFiles::isFixedDrive(const std::string& root) {
    const json drives = m_.config().value("drives", json::object());
    const std::string key(1, driveOf(root));
    if (drives.contains(key) && drives[key].is_object()) return drives[key].value("fixed", true);
    return driveOf(root) == 'C';
}

}  // namespace rgw::platform::sim
