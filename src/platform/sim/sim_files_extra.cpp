// The simulated PC's status and copy calls. Faults: "stat" fails a status
// read; a copy reads its source and writes its target. A copy that does not
// fit on the target's drive fails with DiskFull and leaves the target as it was.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "platform/sim/sim_machine.hpp"

namespace rgw::platform::sim {

namespace {

int64_t sizeOf(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec) ? static_cast<int64_t>(fs::file_size(p, ec)) : 0;
}

}  // namespace

PathStatus SimFiles::status(const std::string& path) {
    PathStatus s;
    if (FileError f = fault("stat", path); f != FileError::None) {
        s.error = f;
        return s;
    }
    const HostEntry e = resolve(path);
    const fs::path& p = e.path;
    if (p.empty()) return s;
    if (!e.exists()) {
        if (e.error != ENOENT && e.error != ENOTDIR)
            s.error = fromErrorCode(std::error_code(e.error, std::generic_category()));
        return s;
    }
    struct stat st = e.st;
    s.link = S_ISLNK(st.st_mode);
    s.reparse = s.link;
    if (s.link && ::stat(p.c_str(), &st) != 0) st.st_mode = S_IFREG;  // a dangling link is a file to remove
    s.type = S_ISDIR(st.st_mode) ? PathType::Directory : PathType::File;
    if (s.type == PathType::File && !s.link) s.size = static_cast<uint64_t>(st.st_size);
    s.modified = st.st_mtim.tv_sec;
    s.attributes = attributesOf(p);
    return s;
}

FileError SimFiles::copy(const std::string& from, const std::string& to) {
    return copyFile(from, to, true);
}

FileError SimFiles::copyNew(const std::string& from, const std::string& to) {
    return copyFile(from, to, false);
}

FileError SimFiles::copyFile(const std::string& from, const std::string& to, bool replace) {
    if (FileError f = fault("read", from); f != FileError::None) return f;
    if (FileError f = fault("write", to); f != FileError::None) return f;
    const fs::path a = hostPath(from);
    const HostEntry target = resolve(to);  // an entry whose name differs only in case is the same file
    const fs::path& b = target.path;
    if (a.empty() || b.empty()) return FileError::InvalidPath;
    // Both ends: a copy reads what a link at its source points at (another
    // user's files, for an elevated run) and writes through one at its target.
    if (FileError w = wayClear(a, true); w != FileError::None) return w;
    if (FileError w = wayClear(target, true); w != FileError::None) return w;
    std::error_code ec;
    if (!fs::is_regular_file(a, ec)) return FileError::NotFound;
    if (!fs::is_directory(b.parent_path(), ec)) return FileError::NotFound;
    if (fs::is_directory(b, ec)) return FileError::AccessDenied;
    if (!replace && target.exists()) return FileError::AlreadyExists;
    if (FileError r = rights(a, Change::Read); r != FileError::None) return r;
    if (FileError r = rightsToPut(target); r != FileError::None) return r;
    const FileAttributes sourceAttributes = attributesOf(a);
    // CopyFileW refuses a read-only or hidden target.
    if (target.exists())
        if (const FileAttributes t = attributesOf(b); t.readOnly || t.hidden) return FileError::AccessDenied;
    const int64_t grows = sizeOf(a) - sizeOf(b);
    if (!take(to, grows)) return FileError::DiskFull;  // the target as it was
    const NameIndex::Before before = names_.before(b);
    fs::copy_file(a, b, replace ? fs::copy_options::overwrite_existing : fs::copy_options::none, ec);
    if (ec) {
        adjustFree(to, std::max<int64_t>(grows, 0));
        return fromErrorCode(ec);
    }
    names_.added(b, before);
    if (!target.exists()) madeByUser(b);
    setAttributesOf(b, sourceAttributes);  // a copy takes its source's attributes, as CopyFileW gives them
    if (grows < 0) adjustFree(to, -grows);
    return FileError::None;
}

FileError SimFiles::copyLink(const std::string& from, const std::string& to) {
    if (FileError f = fault("read", from); f != FileError::None) return f;
    if (FileError f = fault("write", to); f != FileError::None) return f;
    const HostEntry source = resolve(from), target = resolve(to);
    if (source.path.empty() || target.path.empty()) return FileError::InvalidPath;
    if (FileError w = wayClear(target.path, false); w != FileError::None) return w;
    if (!source.exists() || !S_ISLNK(source.st.st_mode)) return FileError::NotFound;
    if (target.exists()) return FileError::AlreadyExists;
    const NameIndex::Before before = names_.before(target.path);
    if (!before.folder) return FileError::NotFound;
    if (FileError r = rights(target.path, Change::Create); r != FileError::None) return r;
    std::error_code ec;
    const fs::path points = fs::read_symlink(source.path, ec);
    if (ec) return fromErrorCode(ec);
    fs::create_symlink(points, target.path, ec);
    if (ec) return fromErrorCode(ec);
    names_.added(target.path, before);
    return FileError::None;
}

}  // namespace rgw::platform::sim
