#pragma once
// Files and folders, by Windows path (UTF-8). Links are reported, not followed.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/folder_watch.hpp"

namespace rgw::platform {

// LinkOnTheWay: refused because a link or junction lies on the way: an
// elevated run's change (way_check.hpp), or a walk that would start through one.
// InUse: another program holds the file open without sharing what the call
// needs (ERROR_SHARING_VIOLATION, ERROR_LOCK_VIOLATION).
enum class FileError { None, NotFound, AccessDenied, AlreadyExists, DiskFull, InvalidPath, LinkOnTheWay, Other, InUse };
const char* fileErrorText(FileError e);

struct DirEntry {
    std::string name;  // the name as stored, not the full path
    bool isDir = false;
    uint64_t size = 0;
    int64_t modified = 0;  // Unix seconds
    bool isLink = false;   // a symbolic link or junction: tree walks do not enter it
};

struct DiskSpace {
    uint64_t total = 0;
    uint64_t free = 0;
    uint64_t available = 0;  // free to the caller (after quotas)
};

enum class PathType { None, File, Directory };

// The attributes that make Windows refuse a change: DeleteFileW refuses a
// read-only file, CopyFileW a read-only or hidden target, CreateFileW with
// CREATE_ALWAYS a read-only, hidden or system one.
struct FileAttributes {
    bool readOnly = false;
    bool hidden = false;
    bool system = false;
    bool any() const { return readOnly || hidden || system; }
    bool operator==(const FileAttributes&) const = default;
};

// One entry's own status: a link is reported, not followed.
struct PathStatus {
    PathType type = PathType::None;  // None with error None: the path does not exist
    bool link = false;
    uint64_t size = 0;
    int64_t modified = 0;
    FileError error = FileError::None;  // the status could not be read (not just absent)
    bool reparse = false;               // any reparse point (a link, a junction, a mount point, ...)
    FileAttributes attributes;
};

// A file kept open for appending, so a run of lines costs one open. Each call
// hands its bytes to the system before it returns (nothing waits in a buffer),
// so a crash of the program after it loses nothing it wrote.
class AppendFile {
public:
    virtual ~AppendFile() = default;
    // Appends data at the end of the file.
    FileError write(const std::string& data);
    // Takes back what the last write() put in the file, whole or in part, and
    // nothing else: bytes another writer added before it or since stay, so
    // the file is never cut back to a length remembered earlier. When the
    // bytes where it went are not the ones written any more, nothing changes
    // (FileError::Other).
    FileError takeBack();

protected:
    // What an adapter gives. append writes at the end and tells where the
    // first byte went (*at) and how many bytes went in (*done), also on failure.
    virtual FileError append(const std::string& data, uint64_t* at, size_t* done) = 0;
    virtual std::optional<uint64_t> size() = 0;
    virtual std::optional<std::string> readAt(uint64_t at, uint64_t count) = 0;
    virtual FileError writeAt(uint64_t at, const std::string& data) = 0;  // over bytes already there
    virtual FileError cutTo(uint64_t size) = 0;

private:
    uint64_t lastAt_ = 0;
    std::string last_;  // the bytes of the last write, as they went in
};

class Files {
public:
    virtual ~Files() = default;
    virtual PathType type(const std::string& path) = 0;
    virtual std::optional<std::string> read(const std::string& path, FileError* err = nullptr) = 0;
    // Creates or truncates the file; missing parent folders are an error.
    virtual FileError write(const std::string& path, const std::string& data) = 0;
    virtual FileError createDirectories(const std::string& path) = 0;
    virtual FileError removeFile(const std::string& path) = 0;
    virtual FileError removeEmptyDirectory(const std::string& path) = 0;
    // Moves a file or folder; with replace, an existing target file is overwritten
    // in one step (the basis of atomic saves). A move to another volume is a
    // copy and a delete: when the delete fails, the copy is taken back and the
    // move fails (AccessDenied), so a move that succeeds never leaves its source.
    virtual FileError move(const std::string& from, const std::string& to, bool replace) = 0;
    // Calls back for each entry except "." and ".."; returns the listing error.
    virtual FileError list(const std::string& dir, const std::function<void(const DirEntry&)>& each) = 0;
    virtual std::optional<DiskSpace> diskSpace(const std::string& root) = 0;
    virtual bool isFixedDrive(const std::string& root) = 0;
    // The roots ("C:\\", "D:\\") of the fixed drives present now, in letter order.
    virtual std::vector<std::string> fixedDrives();
    // The defaults build on the calls above; adapters override them with the direct calls.
    virtual PathStatus status(const std::string& path);
    // Copies a file over any existing target.
    virtual FileError copy(const std::string& from, const std::string& to);
    // Copies a file only when nothing is at the target (else AlreadyExists).
    virtual FileError copyNew(const std::string& from, const std::string& to);
    // Appends to a file, creating it when missing.
    virtual FileError append(const std::string& path, const std::string& data);
    // Opens a file for appending, creating it when missing; null with *err on failure.
    virtual std::unique_ptr<AppendFile> openAppend(const std::string& path, FileError* err);
    // As write, and the data is on the disk (not only in the system's cache)
    // before it returns, so a power loss after it keeps the whole file.
    virtual FileError writeDurable(const std::string& path, const std::string& data) { return write(path, data); }

    // ---- Discord protection
    // Clears read-only, hidden and system (a folder keeps only its folder
    // attribute), so the entry can be moved or replaced.
    virtual FileError clearAttributes(const std::string& path);
    // Sets read-only, hidden and system as given (a folder keeps its folder attribute).
    virtual FileError setAttributes(const std::string& path, const FileAttributes& attributes);
    // Reads at most maxBytes; *truncated tells whether the file holds more.
    // Files other programs hold open (even for deleting) are read too.
    virtual std::optional<std::string> readCapped(const std::string& path, uint64_t maxBytes, bool* truncated,
                                                  FileError* err = nullptr);
    // Up to maxBytes of the file from offset on (empty at its end): a large
    // file read a part at a time, so memory stays that of one part.
    virtual std::optional<std::string> readPart(const std::string& path, uint64_t offset, uint64_t maxBytes,
                                                FileError* err = nullptr);
    // Makes `to` a link of the same kind as the link at `from`, with the target
    // exactly as stored (a relative one stays relative); what it points at is
    // not copied. Fails when something is at `to`.
    virtual FileError copyLink(const std::string& /*from*/, const std::string& /*to*/) { return FileError::Other; }
    // A watch over folder trees; null where the machine offers none.
    virtual std::unique_ptr<FolderWatch> watchFolders() { return nullptr; }
};

// Writes to a temporary file beside the target and moves it over the target,
// so a failed or interrupted save leaves the previous file whole.
FileError writeFileAtomic(Files& files, const std::string& path, const std::string& data);

// The calls above for files the user protected with an attribute: when
// Windows refuses one for a read-only, hidden or system file, the attributes
// are cleared and the call is tried once more. A target written or copied
// over keeps the attributes it had (with those a copy brings), a file that
// could not be removed keeps its own, and a moved file keeps its own.
FileError removeFileClearing(Files& files, const std::string& path);
FileError moveClearing(Files& files, const std::string& from, const std::string& to, bool replace);
FileError copyClearing(Files& files, const std::string& from, const std::string& to);
FileError writeClearing(Files& files, const std::string& path, const std::string& data);

// ---- default bodies that other calls can stand in for; adapters override them

inline PathStatus Files::status(const std::string& path) {
    PathStatus s;
    s.type = type(path);
    if (s.type == PathType::File) {
        FileError err = FileError::None;
        if (auto data = read(path, &err))
            s.size = data->size();
        else
            s.error = err;
    }
    return s;
}

inline std::vector<std::string> Files::fixedDrives() {
    std::vector<std::string> out;
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const std::string root = std::string(1, letter) + ":\\";
        if (isFixedDrive(root) && type(root) == PathType::Directory) out.push_back(root);
    }
    return out;
}

inline FileError Files::copy(const std::string& from, const std::string& to) {
    FileError err = FileError::None;
    auto data = read(from, &err);
    if (!data) return err == FileError::None ? FileError::Other : err;
    return write(to, *data);
}

inline FileError Files::copyNew(const std::string& from, const std::string& to) {
    const PathStatus at = status(to);
    if (at.error != FileError::None) return at.error;
    if (at.type != PathType::None) return FileError::AlreadyExists;
    return copy(from, to);
}

inline FileError Files::clearAttributes(const std::string& path) {
    const PathStatus s = status(path);
    if (s.error != FileError::None) return s.error;
    return s.type == PathType::None ? FileError::NotFound : FileError::None;
}

inline FileError Files::setAttributes(const std::string& path, const FileAttributes& attributes) {
    return attributes.any() ? FileError::Other : clearAttributes(path);
}

inline std::optional<std::string> Files::readPart(const std::string& path, uint64_t offset, uint64_t maxBytes,
                                                  FileError* err) {
    auto data = read(path, err);
    if (!data) return data;
    if (offset >= data->size()) return std::string();
    return data->substr(static_cast<size_t>(offset), static_cast<size_t>(maxBytes));
}

inline std::optional<std::string> Files::readCapped(const std::string& path, uint64_t maxBytes, bool* truncated,
                                                    FileError* err) {
    auto data = read(path, err);
    if (truncated) *truncated = data && data->size() > maxBytes;
    if (data && data->size() > maxBytes) data->resize(static_cast<size_t>(maxBytes));
    return data;
}

inline FileError Files::append(const std::string& path, const std::string& data) {
    FileError err = FileError::None;
    auto old = read(path, &err);
    if (!old && err != FileError::NotFound) return err;
    return write(path, old.value_or(std::string()) + data);
}

// Appending through append(): each write opens the file again, and where a
// write went is the size the file had just before it.
class ReopeningAppendFile final : public AppendFile {
public:
    ReopeningAppendFile(Files& files, std::string path) : files_(files), path_(std::move(path)) {}

protected:
    FileError append(const std::string& data, uint64_t* at, size_t* done) override {
        *at = size().value_or(0);
        const FileError e = files_.append(path_, data);
        *done = e == FileError::None ? data.size() : 0;
        return e;
    }
    std::optional<uint64_t> size() override {
        const PathStatus s = files_.status(path_);
        return s.error == FileError::None ? std::optional<uint64_t>(s.size) : std::nullopt;
    }
    std::optional<std::string> readAt(uint64_t at, uint64_t count) override {
        auto data = files_.read(path_);
        if (!data || data->size() < at) return std::nullopt;
        return data->substr(static_cast<size_t>(at), static_cast<size_t>(count));
    }
    FileError writeAt(uint64_t at, const std::string& data) override {
        FileError err = FileError::None;
        auto content = files_.read(path_, &err);
        if (!content) return err;
        if (content->size() < at + data.size()) return FileError::Other;
        content->replace(static_cast<size_t>(at), data.size(), data);
        return files_.write(path_, *content);
    }
    FileError cutTo(uint64_t size) override {
        FileError err = FileError::None;
        auto data = files_.read(path_, &err);
        if (!data) return err;
        if (data->size() > size) data->resize(static_cast<size_t>(size));
        return files_.write(path_, *data);
    }

private:
    Files& files_;
    std::string path_;
};

inline std::unique_ptr<AppendFile> Files::openAppend(const std::string& path, FileError* err) {
    const FileError e = append(path, std::string());
    if (err) *err = e;
    if (e != FileError::None) return nullptr;
    return std::make_unique<ReopeningAppendFile>(*this, path);
}

}  // namespace rgw::platform
