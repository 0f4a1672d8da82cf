#include <algorithm>

#include "platform/platform.hpp"

namespace rgw::platform {

const char* fileErrorText(FileError e) {
    switch (e) {
        case FileError::None: return "ok";
        case FileError::NotFound: return "not found";
        case FileError::AccessDenied: return "access denied";
        case FileError::AlreadyExists: return "already exists";
        case FileError::DiskFull: return "disk full";
        case FileError::InvalidPath: return "invalid path";
        case FileError::LinkOnTheWay: return "link or junction on the way";
        case FileError::InUse: return "in use by another program";
        case FileError::Other: break;
    }
    return "failed";
}

FileError AppendFile::write(const std::string& data) {
    uint64_t at = 0;
    size_t done = 0;
    const FileError e = append(data, &at, &done);
    lastAt_ = at;
    last_.assign(data, 0, std::min(done, data.size()));
    return e;
}

FileError AppendFile::takeBack() {
    if (last_.empty()) return FileError::None;
    const std::optional<uint64_t> end = size();
    if (!end || *end < lastAt_ + last_.size()) return FileError::Other;
    // From where the bytes went to the end: they, then whatever another
    // writer appended since, which moves up over them.
    const std::optional<std::string> from = readAt(lastAt_, *end - lastAt_);
    if (!from || from->compare(0, last_.size(), last_) != 0) return FileError::Other;
    const std::string after = from->substr(last_.size());
    if (!after.empty())
        if (FileError e = writeAt(lastAt_, after); e != FileError::None) return e;
    if (FileError e = cutTo(lastAt_ + after.size()); e != FileError::None) return e;
    last_.clear();
    return FileError::None;
}

FileError writeFileAtomic(Files& files, const std::string& path, const std::string& data) {
    const std::string tmp = path + ".tmp";
    // On the disk before it takes the target's place: after a power loss the
    // target is the old file or the new one, never an empty one.
    if (FileError e = files.writeDurable(tmp, data); e != FileError::None) {
        files.removeFile(tmp);
        return e;
    }
    FileError e = files.move(tmp, path, true);
    if (e != FileError::None) files.removeFile(tmp);
    return e;
}

namespace {

// Runs op; when it is refused and path is a file with an attribute Windows
// refuses it for, clears the attributes and runs op once more. When that
// fails too, the file gets its attributes back; when it wrote over the file
// (keep), the file keeps them, with those op gave it.
template <class Op>
FileError clearingFor(Files& files, const std::string& path, bool keep, Op op) {
    const FileError first = op();
    if (first != FileError::AccessDenied) return first;
    const PathStatus before = files.status(path);
    if (before.type != PathType::File || !before.attributes.any()) return first;
    if (files.clearAttributes(path) != FileError::None) return first;
    const FileError again = op();
    const FileAttributes& had = before.attributes;
    if (again != FileError::None) {
        if (files.status(path).type == PathType::File) files.setAttributes(path, had);
    } else if (keep) {
        const FileAttributes now = files.status(path).attributes;
        files.setAttributes(path, {had.readOnly || now.readOnly, had.hidden || now.hidden, had.system || now.system});
    }
    return again;
}

}  // namespace

FileError removeFileClearing(Files& files, const std::string& path) {
    return clearingFor(files, path, false, [&] { return files.removeFile(path); });
}

FileError moveClearing(Files& files, const std::string& from, const std::string& to, bool replace) {
    // Only a target replaced can stand in the way: a read-only file itself moves.
    if (!replace) return files.move(from, to, false);
    return clearingFor(files, to, false, [&] { return files.move(from, to, true); });
}

FileError copyClearing(Files& files, const std::string& from, const std::string& to) {
    return clearingFor(files, to, true, [&] { return files.copy(from, to); });
}

FileError writeClearing(Files& files, const std::string& path, const std::string& data) {
    return clearingFor(files, path, true, [&] { return files.write(path, data); });
}

}  // namespace rgw::platform
