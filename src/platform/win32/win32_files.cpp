// Files and folders through the wide Win32 file calls.
#include <windows.h>
#include <winioctl.h>  // FSCTL_GET/SET_REPARSE_POINT

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/way_check.hpp"
#include "platform/win32/handles.hpp"
#include "platform/win32/win32_adapters.hpp"
#include "platform/win32/win32_text.hpp"

namespace rgw::platform::win32 {

namespace {

FileError mapError(DWORD code) {
    switch (code) {
        case ERROR_SUCCESS: return FileError::None;
        case ERROR_ACCESS_DENIED:
        case ERROR_WRITE_PROTECT: return FileError::AccessDenied;
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION: return FileError::InUse;
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_BAD_NETPATH:
        case ERROR_INVALID_DRIVE: return FileError::NotFound;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: return FileError::DiskFull;
        case ERROR_ALREADY_EXISTS:
        case ERROR_FILE_EXISTS: return FileError::AlreadyExists;
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
        case ERROR_FILENAME_EXCED_RANGE:
        case ERROR_DIRECTORY: return FileError::InvalidPath;
        default: return FileError::Other;
    }
}

FileError lastError() {
    return mapError(GetLastError());
}

int64_t unixSeconds(const FILETIME& ft) {
    const int64_t ticks = (static_cast<int64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    return (ticks - 116444736000000000LL) / 10000000LL;  // 100 ns ticks since 1601
}

// Symbolic links and junctions; a tree walk must not follow them.
bool isLinkTag(const WIN32_FIND_DATAW& fd) {
    return (fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
           (fd.dwReserved0 == IO_REPARSE_TAG_SYMLINK || fd.dwReserved0 == IO_REPARSE_TAG_MOUNT_POINT);
}

// An entry for the way check, not followed. Only reparse points that stand
// for another name redirect a path (links, junctions, mount points);
// cloud-file placeholders (OneDrive) and deduplicated files do not. One whose
// kind cannot be told (no tag: Wine's view of a host symlink) is taken for a
// link.
WayEntry wayEntry(const std::wstring& at) {
    const DWORD a = GetFileAttributesW(at.c_str());
    if (a == INVALID_FILE_ATTRIBUTES) {
        const DWORD code = GetLastError();
        return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ? WayEntry::Missing : WayEntry::Unreadable;
    }
    if (a & FILE_ATTRIBUTE_REPARSE_POINT) {
        WIN32_FIND_DATAW fd{};
        FindHandle find(FindFirstFileExW(at.c_str(), FindExInfoBasic, &fd, FindExSearchNameMatch, nullptr, 0));
        if (!find) return WayEntry::Unreadable;
        if (fd.dwReserved0 == 0 || IsReparseTagNameSurrogate(fd.dwReserved0)) return WayEntry::Link;
    }
    return (a & FILE_ATTRIBUTE_DIRECTORY) ? WayEntry::Folder : WayEntry::File;
}

FolderId folderId(const BY_HANDLE_FILE_INFORMATION& info) {
    return {info.dwVolumeSerialNumber, (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

// Opens what a path names now, links followed, to read it.
Handle openToRead(const std::wstring& at) {
    return Handle(CreateFileW(at.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

// The way to a folder entry by entry from the root, each read without
// following it: for when the folder cannot say where it really is.
WayEntry wayWalk(const std::wstring& dir, size_t root) {
    for (size_t cut = dir.find(L'\\', root);; cut = dir.find(L'\\', cut + 1)) {
        const WayEntry k = wayEntry(cut == std::wstring::npos ? dir : dir.substr(0, cut));
        if (k != WayEntry::Folder || cut == std::wstring::npos) return k;
    }
}

// Where a folder opened through its path really is; empty when the system
// cannot say, with the error it gave.
std::wstring finalPath(HANDLE h, DWORD& error) {
    std::wstring real(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetFinalPathNameByHandleW(h, real.data(), static_cast<DWORD>(real.size()),
                                                  FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (n == 0) {
            error = GetLastError();
            return {};
        }
        if (n < real.size()) {
            real.resize(n);
            return real;
        }
        real.resize(n + 1);
    }
}

// The way to a folder, in one look: the folder opened through its path is
// asked where it really is. A link, junction or mount point anywhere on the
// way (the folder itself too) makes that another path; names the path gives
// in their short 8.3 form are made long first. When the system cannot say
// (Wine past MAX_PATH, some network folders), the way is read entry by entry.
WayFolder wayVerify(const std::wstring& dir, size_t root) {
    Handle h = openToRead(dir);
    if (!h) {
        const DWORD code = GetLastError();
        return {code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ? WayEntry::Missing
                                                                             : WayEntry::Unreadable};
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(h.get(), &info)) return {WayEntry::Unreadable};
    if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return {WayEntry::File};
    DWORD error = 0;
    const std::wstring real = finalPath(h.get(), error);
    if (real.empty()) {
        // A folder on a volume without a drive letter has a mount point on its way.
        if (error == ERROR_PATH_NOT_FOUND) return {WayEntry::Link};
        const WayEntry k = wayWalk(dir, root);
        return {k, k == WayEntry::Folder ? folderId(info) : FolderId{}};
    }
    std::wstring asked = dir;
    if (asked.find(L'~') != std::wstring::npos) {
        std::wstring longer(asked.size() + MAX_PATH, L'\0');
        const DWORD n = GetLongPathNameW(dir.c_str(), longer.data(), static_cast<DWORD>(longer.size()));
        if (n == 0 || n >= longer.size()) return {WayEntry::Unreadable};
        longer.resize(n);
        asked = std::move(longer);
    }
    if (CompareStringOrdinal(real.c_str(), static_cast<int>(real.size()), asked.c_str(), static_cast<int>(asked.size()),
                             TRUE) != CSTR_EQUAL)
        return {WayEntry::Link};
    return {WayEntry::Folder, folderId(info)};
}

// The folder a path reaches now, links followed.
std::optional<FolderId> wayLeadsTo(const std::wstring& at) {
    Handle h = openToRead(at);
    BY_HANDLE_FILE_INFORMATION info{};
    if (!h || !GetFileInformationByHandle(h.get(), &info) || !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return std::nullopt;
    return folderId(info);
}

DWORD attributes(const std::wstring& path) {
    return GetFileAttributesW(path.c_str());
}

FileAttributes fileAttributes(DWORD a) {
    return {(a & FILE_ATTRIBUTE_READONLY) != 0, (a & FILE_ATTRIBUTE_HIDDEN) != 0, (a & FILE_ATTRIBUTE_SYSTEM) != 0};
}

bool isDirectory(const std::wstring& path) {
    DWORD a = attributes(path);
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// Length of the part of a path that cannot be created: "\\?\C:\", "\\?\UNC\server\share\".
size_t rootLength(const std::wstring& p) {
    if (p.rfind(L"\\\\?\\UNC\\", 0) == 0) {
        size_t server = p.find(L'\\', 8);
        if (server == std::wstring::npos) return p.size();
        size_t share = p.find(L'\\', server + 1);
        return share == std::wstring::npos ? p.size() : share + 1;
    }
    if (p.rfind(L"\\\\?\\", 0) == 0) return p.size() >= 7 ? 7 : p.size();
    return 0;
}

// Creates a folder and its missing parents. The missing ones are found by
// walking up (kept in a list, not on the stack: a long path may hold
// thousands of levels), then created from the top down.
FileError createTree(const std::wstring& path, size_t root) {
    std::vector<std::wstring> missing;
    std::wstring at = path;
    for (;;) {
        if (at.size() <= root) {
            if (!isDirectory(at)) return FileError::NotFound;
            break;
        }
        const DWORD a = attributes(at);
        if (a != INVALID_FILE_ATTRIBUTES) {
            if (!(a & FILE_ATTRIBUTE_DIRECTORY)) return FileError::AlreadyExists;
            break;
        }
        const DWORD code = GetLastError();
        if (code != ERROR_FILE_NOT_FOUND && code != ERROR_PATH_NOT_FOUND) return mapError(code);
        missing.push_back(at);
        const size_t cut = at.find_last_of(L"\\/");
        if (cut == std::wstring::npos || cut + 1 < root) return FileError::NotFound;
        // The root keeps its backslash: "\\?\C:" is no folder, "\\?\C:\" is.
        at.resize(std::max(cut, root));
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (CreateDirectoryW(it->c_str(), nullptr)) continue;
        const DWORD code = GetLastError();
        if (code == ERROR_ALREADY_EXISTS && isDirectory(*it)) continue;  // made meanwhile
        return mapError(code);
    }
    return FileError::None;
}

// Whether a move that reported success left its source behind: a move to
// another volume is a copy and a delete, and MoveFileEx succeeds even when the
// delete fails (the file held open). The target then has the source's size
// and write time; a new file that took the old name meanwhile would not.
bool sourceLeftBehind(const std::wstring& from, const std::wstring& to) {
    if (CompareStringOrdinal(from.c_str(), -1, to.c_str(), -1, TRUE) == CSTR_EQUAL) return false;  // a rename in place
    WIN32_FILE_ATTRIBUTE_DATA a{}, b{};
    if (!GetFileAttributesExW(from.c_str(), GetFileExInfoStandard, &a)) return false;
    if (!GetFileAttributesExW(to.c_str(), GetFileExInfoStandard, &b)) return false;
    return !(a.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && a.nFileSizeHigh == b.nFileSizeHigh &&
           a.nFileSizeLow == b.nFileSizeLow && CompareFileTime(&a.ftLastWriteTime, &b.ftLastWriteTime) == 0;
}

// Writes all of data at the handle's position, in chunks WriteFile takes;
// *done (when given) is how many bytes went in, also on failure.
FileError writeAll(HANDLE h, const std::string& data, size_t* done = nullptr) {
    size_t written = 0;
    FileError e = FileError::None;
    while (written < data.size()) {
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(data.size() - written, 1u << 30));
        DWORD n = 0;
        if (!WriteFile(h, data.data() + written, chunk, &n, nullptr)) {
            e = lastError();
            break;
        }
        if (n == 0) {
            e = FileError::Other;
            break;
        }
        written += n;
    }
    if (done) *done = written;
    return e;
}

bool seekTo(HANDLE h, uint64_t at) {
    LARGE_INTEGER to{};
    to.QuadPart = static_cast<LONGLONG>(at);
    return SetFilePointerEx(h, to, nullptr, FILE_BEGIN) != FALSE;
}

// A file open for appending: every write goes to the end through one handle.
// No other program can write it meanwhile (the handle shares reading only).
class Win32AppendFile final : public AppendFile {
public:
    explicit Win32AppendFile(Handle h) : h_(std::move(h)) {}

protected:
    FileError append(const std::string& data, uint64_t* at, size_t* done) override {
        *done = 0;
        // Only this handle writes, so after its own whole write it stands at
        // the end: the end is looked up once, and again only after a failure,
        // a read or a cut moved it (a line each costs its WriteFile alone).
        if (!end_) {
            LARGE_INTEGER zero{}, end{};
            if (!SetFilePointerEx(h_.get(), zero, &end, FILE_END)) return lastError();
            end_ = static_cast<uint64_t>(end.QuadPart);
        }
        *at = *end_;
        const FileError e = writeAll(h_.get(), data, done);
        if (e == FileError::None)
            *end_ += *done;
        else
            end_.reset();
        return e;
    }
    std::optional<uint64_t> size() override {
        LARGE_INTEGER s{};
        if (!GetFileSizeEx(h_.get(), &s)) return std::nullopt;
        return static_cast<uint64_t>(s.QuadPart);
    }
    std::optional<std::string> readAt(uint64_t at, uint64_t count) override {
        end_.reset();
        if (!seekTo(h_.get(), at)) return std::nullopt;
        std::string out(static_cast<size_t>(count), '\0');
        size_t got = 0;
        while (got < out.size()) {
            const DWORD chunk = static_cast<DWORD>(std::min<size_t>(out.size() - got, 1u << 30));
            DWORD n = 0;
            if (!ReadFile(h_.get(), out.data() + got, chunk, &n, nullptr) || n == 0) return std::nullopt;
            got += n;
        }
        return out;
    }
    FileError writeAt(uint64_t at, const std::string& data) override {
        end_.reset();
        if (!seekTo(h_.get(), at)) return lastError();
        return writeAll(h_.get(), data);
    }
    FileError cutTo(uint64_t size) override {
        end_.reset();
        if (size >= this->size().value_or(0)) return FileError::None;
        if (!seekTo(h_.get(), size) || !SetEndOfFile(h_.get())) return lastError();
        return FileError::None;
    }

private:
    Handle h_;
    std::optional<uint64_t> end_;  // where the handle stands, when that is the file's end
};

// A drive root as GetDiskFreeSpaceExW and GetDriveTypeW expect it: "C:\".
std::optional<std::wstring> rootPath(const std::string& root) {
    std::optional<std::wstring> w = toWide(root);
    if (!w || w->empty()) return std::nullopt;
    if (w->back() != L'\\' && w->back() != L'/') *w += L'\\';
    return w;
}

class Win32Files final : public Files {
public:
    // A process's elevation never changes while it runs.
    Win32Files() : elevated_(tokenIsAdmin()) {}

    PathType type(const std::string& path) override {
        std::optional<std::wstring> p = toWidePath(path);
        if (!p) return PathType::None;
        DWORD a = attributes(*p);
        if (a == INVALID_FILE_ATTRIBUTES) return PathType::None;
        return (a & FILE_ATTRIBUTE_DIRECTORY) ? PathType::Directory : PathType::File;
    }

    std::optional<std::string> read(const std::string& path, FileError* err) override {
        FileError e = FileError::None;
        std::optional<std::string> data = readFile(path, e);
        if (err) *err = e;
        return data;
    }

    FileError write(const std::string& path, const std::string& data) override {
        return writeWith(path, data, GENERIC_WRITE, CREATE_ALWAYS, false);
    }

    FileError writeDurable(const std::string& path, const std::string& data) override {
        return writeWith(path, data, GENERIC_WRITE, CREATE_ALWAYS, true);
    }

    FileError clearAttributes(const std::string& path) override {
        std::optional<std::wstring> p = toWidePath(path);
        if (!p) return FileError::InvalidPath;
        if (FileError w = wayClear(*p, true); w != FileError::None) return w;
        return clearFileAttributes(path);
    }
    FileError setAttributes(const std::string& path, const FileAttributes& want) override {
        std::optional<std::wstring> p = toWidePath(path);
        if (!p) return FileError::InvalidPath;
        if (FileError w = wayClear(*p, true); w != FileError::None) return w;
        const DWORD a = attributes(*p);
        if (a == INVALID_FILE_ATTRIBUTES) return lastError();
        // The other bits (archive, not content indexed, ...) stay as they are.
        DWORD next = a & ~(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
        if (want.readOnly) next |= FILE_ATTRIBUTE_READONLY;
        if (want.hidden) next |= FILE_ATTRIBUTE_HIDDEN;
        if (want.system) next |= FILE_ATTRIBUTE_SYSTEM;
        if (next == 0) next = FILE_ATTRIBUTE_NORMAL;
        return SetFileAttributesW(p->c_str(), next) ? FileError::None : lastError();
    }
    std::optional<std::string> readCapped(const std::string& path, uint64_t maxBytes, bool* truncated,
                                          FileError* err) override {
        return readFileCapped(path, maxBytes, truncated, err);
    }
    std::optional<std::string> readPart(const std::string& path, uint64_t offset, uint64_t maxBytes,
                                        FileError* err) override {
        auto fail = [&](FileError e) -> std::optional<std::string> {
            if (err) *err = e;
            return std::nullopt;
        };
        std::optional<std::wstring> p = toWidePath(path);
        if (!p) return fail(FileError::InvalidPath);
        Handle h(CreateFileW(p->c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
        if (!h) return fail(lastError());
        LARGE_INTEGER at{};
        at.QuadPart = static_cast<LONGLONG>(offset);
        if (!SetFilePointerEx(h.get(), at, nullptr, FILE_BEGIN)) return fail(lastError());
        std::string data(static_cast<size_t>(maxBytes), '\0');
        size_t got = 0;
        while (got < data.size()) {
            DWORD n = 0;
            const DWORD ask = static_cast<DWORD>(std::min<size_t>(data.size() - got, 1u << 20));
            if (!ReadFile(h.get(), data.data() + got, ask, &n, nullptr)) return fail(lastError());
            if (n == 0) break;
            got += n;
        }
        data.resize(got);
        if (err) *err = FileError::None;
        return data;
    }
    std::unique_ptr<FolderWatch> watchFolders() override { return makeFolderWatch(); }

    FileError append(const std::string& path, const std::string& data) override {
        return writeWith(path, data, FILE_APPEND_DATA, OPEN_ALWAYS, false);
    }

    std::unique_ptr<AppendFile> openAppend(const std::string& path, FileError* err) override {
        std::optional<std::wstring> p = toWidePath(path);
        if (!p) {
            if (err) *err = FileError::InvalidPath;
            return nullptr;
        }
        if (FileError w = wayClear(*p, true); w != FileError::None) {
            if (err) *err = w;
            return nullptr;
        }
        // GENERIC_WRITE rather than FILE_APPEND_DATA: taking a line back needs
        // SetEndOfFile; and reading, to check the bytes are still the ones written.
        Handle h(CreateFileW(p->c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!h) {
            if (err) *err = lastError();
            return nullptr;
        }
        if (err) *err = FileError::None;
        return std::make_unique<Win32AppendFile>(std::move(h));
    }

    FileError copy(const std::string& from, const std::string& to) override {
        std::optional<std::wstring> src = toWidePath(from);
        std::optional<std::wstring> dst = toWidePath(to);
        if (!src || !dst) return FileError::InvalidPath;
        if (FileError w = copyWayClear(*src, *dst); w != FileError::None) return w;
        return CopyFileW(src->c_str(), dst->c_str(), FALSE) ? FileError::None : lastError();
    }

    FileError copyNew(const std::string& from, const std::string& to) override {
        std::optional<std::wstring> src = toWidePath(from);
        std::optional<std::wstring> dst = toWidePath(to);
        if (!src || !dst) return FileError::InvalidPath;
        if (FileError w = copyWayClear(*src, *dst); w != FileError::None) return w;
        return CopyFileW(src->c_str(), dst->c_str(), TRUE) ? FileError::None : lastError();
    }

    // The link's reparse data copied byte for byte: a symbolic link keeps its
    // target as written (relative or not), a junction its folder. Making a
    // symbolic link needs the right to create one (an administrator, or
    // developer mode); without it the copy fails and nothing is left behind.
    FileError copyLink(const std::string& from, const std::string& to) override {
        std::optional<std::wstring> src = toWidePath(from);
        std::optional<std::wstring> dst = toWidePath(to);
        if (!src || !dst) return FileError::InvalidPath;
        if (FileError w = wayClear(*dst, false); w != FileError::None) return w;
        const DWORD a = GetFileAttributesW(src->c_str());
        if (a == INVALID_FILE_ATTRIBUTES) return lastError();
        if (!(a & FILE_ATTRIBUTE_REPARSE_POINT)) return FileError::NotFound;
        std::vector<BYTE> data(MAXIMUM_REPARSE_DATA_BUFFER_SIZE);
        DWORD got = 0;
        {
            Handle in(CreateFileW(src->c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
            if (!in) return lastError();
            if (!DeviceIoControl(in.get(), FSCTL_GET_REPARSE_POINT, nullptr, 0, data.data(),
                                 static_cast<DWORD>(data.size()), &got, nullptr))
                return lastError();
        }
        const bool dir = (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
        if (dir) {
            if (!CreateDirectoryW(dst->c_str(), nullptr)) return lastError();
        } else {
            Handle made(
                CreateFileW(dst->c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
            if (!made) return lastError();
        }
        Handle out(CreateFileW(dst->c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                               FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        DWORD none = 0;
        if (out && DeviceIoControl(out.get(), FSCTL_SET_REPARSE_POINT, data.data(), got, nullptr, 0, &none, nullptr))
            return FileError::None;
        const FileError e = lastError();
        out.reset();
        if (dir)
            RemoveDirectoryW(dst->c_str());
        else
            DeleteFileW(dst->c_str());
        return e;
    }

    PathStatus status(const std::string& path) override {
        PathStatus s;
        std::optional<std::wstring> p = toWidePath(path);
        if (!p) {
            s.error = FileError::InvalidPath;
            return s;
        }
        WIN32_FILE_ATTRIBUTE_DATA data{};
        if (!GetFileAttributesExW(p->c_str(), GetFileExInfoStandard, &data)) {
            FileError e = lastError();
            if (e != FileError::NotFound) s.error = e;
            return s;
        }
        s.type = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? PathType::Directory : PathType::File;
        s.size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
        s.modified = unixSeconds(data.ftLastWriteTime);
        s.reparse = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        s.attributes = fileAttributes(data.dwFileAttributes);
        if (s.reparse) {
            // The reparse tag tells links from other reparse points (cloud files, dedup).
            WIN32_FIND_DATAW fd{};
            FindHandle find(FindFirstFileExW(p->c_str(), FindExInfoBasic, &fd, FindExSearchNameMatch, nullptr, 0));
            s.link = find && isLinkTag(fd);
        }
        return s;
    }

    FileError createDirectories(const std::string& path) override {
        std::optional<std::wstring> p = toWidePath(path);
        if (!p) return FileError::InvalidPath;
        while (p->size() > rootLength(*p) && (p->back() == L'\\' || p->back() == L'/')) p->pop_back();
        if (FileError w = wayClear(*p, true); w != FileError::None) return w;
        return createTree(*p, rootLength(*p));
    }

    FileError removeFile(const std::string& path) override {
        std::optional<std::wstring> p = toWidePath(path);
        if (!p) return FileError::InvalidPath;
        if (FileError w = wayClear(*p, false); w != FileError::None) return w;
        return DeleteFileW(p->c_str()) ? FileError::None : lastError();
    }

    FileError removeEmptyDirectory(const std::string& path) override {
        std::optional<std::wstring> p = toWidePath(path);
        if (!p) return FileError::InvalidPath;
        if (FileError w = wayClear(*p, false); w != FileError::None) return w;
        if (!RemoveDirectoryW(p->c_str())) return lastError();
        if (elevated_) way_.forget(*p);
        return FileError::None;
    }

    FileError move(const std::string& from, const std::string& to, bool replace) override {
        std::optional<std::wstring> src = toWidePath(from);
        std::optional<std::wstring> dst = toWidePath(to);
        if (!src || !dst) return FileError::InvalidPath;
        // The entry moved may be a link (it moves, not what it points at); one at the target would be written through.
        if (FileError w = wayClear(*src, false); w != FileError::None) return w;
        if (FileError w = wayClear(*dst, true); w != FileError::None) return w;
        const DWORD flags = replace ? MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH : 0;
        // First as a rename, which never leaves its source; only a move to
        // another volume copies, and only then is the source looked at again.
        if (MoveFileExW(src->c_str(), dst->c_str(), flags)) {
            if (elevated_) way_.forget(*src);
            return FileError::None;
        }
        if (const DWORD code = GetLastError(); code != ERROR_NOT_SAME_DEVICE) return mapError(code);
        if (!MoveFileExW(src->c_str(), dst->c_str(), flags | MOVEFILE_COPY_ALLOWED)) return lastError();
        if (elevated_) way_.forget(*src);
        if (sourceLeftBehind(*src, *dst)) {
            DeleteFileW(dst->c_str());  // take the copy back: the file stays where it was
            return FileError::AccessDenied;
        }
        return FileError::None;
    }

    FileError list(const std::string& dir, const std::function<void(const DirEntry&)>& each) override {
        std::optional<std::wstring> p = toWidePath(dir);
        if (!p) return FileError::InvalidPath;
        std::wstring pattern = *p;
        if (pattern.back() != L'\\' && pattern.back() != L'/') pattern += L'\\';
        pattern += L'*';
        WIN32_FIND_DATAW fd{};
        FindHandle find(FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &fd, FindExSearchNameMatch, nullptr,
                                         FIND_FIRST_EX_LARGE_FETCH));
        if (!find) {
            DWORD code = GetLastError();
            // An empty drive root has no "." entry: nothing matches.
            if (code == ERROR_FILE_NOT_FOUND && isDirectory(*p)) return FileError::None;
            return mapError(code);
        }
        do {
            const std::wstring_view name(fd.cFileName);
            if (name == L"." || name == L"..") continue;
            DirEntry entry;
            entry.name = toUtf8(name);
            entry.isDir = (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
            entry.size = (static_cast<uint64_t>(fd.nFileSizeHigh) << 32) | fd.nFileSizeLow;
            entry.modified = unixSeconds(fd.ftLastWriteTime);
            entry.isLink = isLinkTag(fd);
            each(entry);
        } while (FindNextFileW(find.get(), &fd));
        DWORD code = GetLastError();
        return code == ERROR_NO_MORE_FILES ? FileError::None : mapError(code);
    }

    std::optional<DiskSpace> diskSpace(const std::string& root) override {
        std::optional<std::wstring> r = rootPath(root);
        if (!r) return std::nullopt;
        ULARGE_INTEGER available{}, total{}, totalFree{};
        if (!GetDiskFreeSpaceExW(r->c_str(), &available, &total, &totalFree)) return std::nullopt;
        return DiskSpace{total.QuadPart, totalFree.QuadPart, available.QuadPart};
    }

    bool isFixedDrive(const std::string& root) override {
        std::optional<std::wstring> r = rootPath(root);
        return r && GetDriveTypeW(r->c_str()) == DRIVE_FIXED;
    }

    std::vector<std::string> fixedDrives() override {
        // The drive type comes from the volume manager; no drive's media is touched.
        std::vector<std::string> out;
        const DWORD mask = GetLogicalDrives();
        for (int i = 0; i < 26; ++i) {
            if (!(mask & (DWORD{1} << i))) continue;
            const wchar_t root[] = {static_cast<wchar_t>(L'A' + i), L':', L'\\', 0};
            if (GetDriveTypeW(root) == DRIVE_FIXED) out.push_back(std::string(1, static_cast<char>('A' + i)) + ":\\");
        }
        return out;
    }

private:
    // Elevated: refuses a change through a link or junction, in the folders
    // above p and, with whole, at p itself.
    FileError wayClear(const std::wstring& p, bool whole) {
        if (!elevated_) return FileError::None;
        const size_t root = rootLength(p);
        auto verify = [root](const std::wstring& dir) { return wayVerify(dir, root); };
        return way_.check(p, root, whole, verify, wayLeadsTo, wayEntry);
    }

    // A copy reads what a link at its source points at (another user's files,
    // for an elevated run) and writes through one at its target.
    FileError copyWayClear(const std::wstring& from, const std::wstring& to) {
        if (FileError w = wayClear(from, true); w != FileError::None) return w;
        return wayClear(to, true);
    }

    FileError writeWith(const std::string& path, const std::string& data, DWORD access, DWORD disposition, bool flush) {
        std::optional<std::wstring> p = toWidePath(path);
        if (!p) return FileError::InvalidPath;
        if (FileError w = wayClear(*p, true); w != FileError::None) return w;
        Handle h(
            CreateFileW(p->c_str(), access, FILE_SHARE_READ, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!h) return lastError();
        if (FileError e = writeAll(h.get(), data); e != FileError::None) return e;
        // Through the system's cache onto the disk, before the caller moves it over a target.
        if (flush && !FlushFileBuffers(h.get())) return lastError();
        return FileError::None;
    }

    static std::optional<std::string> readFile(const std::string& path, FileError& err) {
        std::optional<std::wstring> p = toWidePath(path);
        if (!p) {
            err = FileError::InvalidPath;
            return std::nullopt;
        }
        Handle h(CreateFileW(p->c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
        if (!h) {
            err = lastError();
            return std::nullopt;
        }
        std::string data;
        LARGE_INTEGER size{};
        if (GetFileSizeEx(h.get(), &size) && size.QuadPart > 0) data.reserve(static_cast<size_t>(size.QuadPart));
        char buf[64 * 1024];
        for (;;) {
            DWORD got = 0;
            if (!ReadFile(h.get(), buf, sizeof buf, &got, nullptr)) {
                err = lastError();
                return std::nullopt;
            }
            if (got == 0) break;
            data.append(buf, got);
        }
        return data;
    }

    const bool elevated_;
    WayCheck<wchar_t> way_;
};

}  // namespace

std::unique_ptr<Files> makeFiles() {
    return std::make_unique<Win32Files>();
}

}  // namespace rgw::platform::win32
