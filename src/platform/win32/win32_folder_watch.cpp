// Folder change notification through ReadDirectoryChangesW with overlapped
// I/O, plus the attribute clearing and capped reads Discord protection uses.
#include <windows.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <vector>

#include "platform/win32/handles.hpp"
#include "platform/win32/win32_adapters.hpp"
#include "platform/win32/win32_text.hpp"

namespace rgw::platform::win32 {

namespace {

// File name, size, last write and creation changes, as the guard asks for them.
constexpr DWORD kNotifyFilter = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE |
                                FILE_NOTIFY_CHANGE_CREATION;
static_assert(kNotifyFilter == 0x59);
constexpr DWORD kBufferBytes = 65536;

// Wine builds a subtree watch from inotify watches, one per folder, but adds
// only the folders created after the watch began and those opened after it:
// a change deep in an existing tree would go unseen. Windows needs none of this.
bool underWine() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// Opens every folder below root once, parents before children (each is added
// only when its parent already is). Without recursion and without following
// junctions; a tree beyond the limit is watched in part.
void openSubfolders(const std::wstring& root) {
    constexpr size_t kMaxFolders = 4096;
    std::deque<std::wstring> queue{root};
    size_t opened = 0;
    while (!queue.empty()) {
        const std::wstring dir = std::move(queue.front());
        queue.pop_front();
        WIN32_FIND_DATAW fd{};
        FindHandle find(FindFirstFileExW((dir + L"\\*").c_str(), FindExInfoBasic, &fd, FindExSearchNameMatch, nullptr,
                                         FIND_FIRST_EX_LARGE_FETCH));
        if (!find) continue;
        do {
            const std::wstring_view name(fd.cFileName);
            if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
                (fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) || name == L"." || name == L"..")
                continue;
            if (++opened > kMaxFolders) return;
            std::wstring sub = dir + L"\\" + std::wstring(name);
            Handle h(CreateFileW(sub.c_str(), FILE_LIST_DIRECTORY,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS, nullptr));
            if (h) queue.push_back(std::move(sub));
        } while (FindNextFileW(find.get(), &fd));
    }
}

// The long form of a path that exists; empty when it or a folder on the way
// does not. A \\?\C:\ path that fits MAX_PATH is asked without its prefix
// (Wine hands \\?\ paths back unexpanded) and given it back.
std::wstring longPath(const std::wstring& path) {
    const std::wstring_view prefix = L"\\\\?\\";
    const bool plain = path.starts_with(prefix) && path.size() >= prefix.size() + 3 &&
                       path.size() - prefix.size() < MAX_PATH && path.compare(prefix.size() + 1, 2, L":\\") == 0;
    const std::wstring asked = plain ? path.substr(prefix.size()) : path;
    const DWORD need = GetLongPathNameW(asked.c_str(), nullptr, 0);
    if (need == 0) return {};
    std::wstring out(need, L'\0');
    const DWORD got = GetLongPathNameW(asked.c_str(), out.data(), need);
    if (got == 0 || got >= need) return {};
    out.resize(got);
    return plain ? std::wstring(prefix) + out : out;
}

FileError mapCode(DWORD code) {
    switch (code) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND: return FileError::NotFound;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION: return FileError::AccessDenied;
        case ERROR_INVALID_NAME:
        case ERROR_DIRECTORY: return FileError::InvalidPath;
        default: return FileError::Other;
    }
}

class Win32FolderWatch final : public FolderWatch {
public:
    Win32FolderWatch() : wake_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

    ~Win32FolderWatch() override {
        for (auto& w : watches_) {
            if (!w->pending) continue;
            // The buffer must outlive the request: wait until the cancellation lands.
            CancelIoEx(w->dir.get(), &w->ov);
            DWORD bytes = 0;
            GetOverlappedResult(w->dir.get(), &w->ov, &bytes, TRUE);
        }
    }

    FileError add(const std::string& dir) override {
        if (!wake_) return FileError::Other;
        // WaitForMultipleObjects takes 64 handles, one of them the wake event.
        if (watches_.size() >= MAXIMUM_WAIT_OBJECTS - 1) return FileError::Other;
        std::optional<std::wstring> p = toWidePath(dir);
        if (!p) return FileError::InvalidPath;
        auto w = std::make_unique<Watch>();
        w->root = longPath(*p);
        if (w->root.empty()) w->root = *p;
        w->dir =
            Handle(CreateFileW(p->c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr));
        if (!w->dir) return mapCode(GetLastError());
        w->event = Handle(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        if (!w->event) return FileError::Other;
        w->buffer.resize(kBufferBytes / sizeof(DWORD));
        if (!arm(*w)) return mapCode(GetLastError());
        if (underWine()) openSubfolders(*p);
        watches_.push_back(std::move(w));
        return FileError::None;
    }

    size_t count() const override { return watches_.size(); }

    FolderWaitResult wait(uint32_t timeoutMs) override {
        FolderWaitResult r;
        std::vector<HANDLE> handles{wake_.get()};
        std::vector<size_t> index;
        for (size_t i = 0; i < watches_.size(); ++i) {
            if (!watches_[i]->pending) continue;
            handles.push_back(watches_[i]->event.get());
            index.push_back(i);
        }
        DWORD timeout = timeoutMs;
        for (;;) {
            const DWORD got =
                WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), FALSE, timeout);
            if (got < WAIT_OBJECT_0 || got >= WAIT_OBJECT_0 + handles.size()) return r;  // timeout or failure
            const size_t at = got - WAIT_OBJECT_0;
            if (at == 0) {
                ResetEvent(wake_.get());
                return r;
            }
            collect(index[at - 1], r);
            // Take what the other folders have ready too, then answer.
            handles.erase(handles.begin() + static_cast<std::ptrdiff_t>(at));
            index.erase(index.begin() + static_cast<std::ptrdiff_t>(at - 1));
            timeout = 0;
        }
    }

    void wake() override {
        if (wake_) SetEvent(wake_.get());
    }

private:
    struct Watch {
        std::wstring root;  // the folder's long path, as the names below it are expanded against
        Handle dir;
        Handle event;
        OVERLAPPED ov{};
        std::vector<DWORD> buffer;  // DWORD-aligned, as the records need
        bool pending = false;
    };

    static bool arm(Watch& w) {
        ResetEvent(w.event.get());
        w.ov = OVERLAPPED{};
        w.ov.hEvent = w.event.get();
        w.pending = ReadDirectoryChangesW(w.dir.get(), w.buffer.data(), kBufferBytes, TRUE, kNotifyFilter, nullptr,
                                          &w.ov, nullptr) != 0;
        return w.pending;
    }

    void collect(size_t i, FolderWaitResult& r) {
        Watch& w = *watches_[i];
        DWORD bytes = 0;
        if (GetOverlappedResult(w.dir.get(), &w.ov, &bytes, FALSE)) {
            if (bytes == 0)
                r.overflowed.push_back(i);  // more than the buffer held: only "something changed"
            else
                parse(i, w, bytes, r);
        } else if (GetLastError() == ERROR_NOTIFY_ENUM_DIR) {
            r.overflowed.push_back(i);
        }
        w.pending = false;
        if (!arm(w)) {
            r.failed.push_back(i);  // the folder went away, or the system gave up on it
            // A folder being deleted is gone only once no handle holds it: an
            // uninstall followed by an install must be able to make it again.
            w.dir.reset();
        }
    }

    static void parse(size_t i, const Watch& w, DWORD bytes, FolderWaitResult& r) {
        const auto* base = reinterpret_cast<const BYTE*>(w.buffer.data());
        DWORD offset = 0;
        for (;;) {
            if (offset + sizeof(FILE_NOTIFY_INFORMATION) > bytes) break;
            const auto* rec = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(base + offset);
            const DWORD nameBytes = std::min<DWORD>(rec->FileNameLength, bytes - offset - 12);
            const std::wstring name(rec->FileName, nameBytes / sizeof(WCHAR));
            r.changes.push_back({i, toUtf8(longRelativeName(w.root, name))});
            if (rec->NextEntryOffset == 0) break;
            offset += rec->NextEntryOffset;
        }
    }

    Handle wake_;
    std::vector<std::unique_ptr<Watch>> watches_;
};

}  // namespace

std::wstring longRelativeName(const std::wstring& root, const std::wstring& rel) {
    if (rel.find(L'~') == std::wstring::npos) return rel;  // no 8.3 name in it
    // The deepest part that still exists is expanded: a deleted file cannot
    // be, its folder can. Names below that part stay as reported.
    for (size_t cut = rel.size(); cut > 0 && cut != std::wstring::npos; cut = rel.rfind(L'\\', cut - 1)) {
        const std::wstring head = rel.substr(0, cut);
        if (head.find(L'~') == std::wstring::npos) break;  // what holds the short names is gone
        const std::wstring full = longPath(root + L"\\" + head);
        if (full.size() > root.size() && full[root.size()] == L'\\' &&
            CompareStringOrdinal(full.data(), static_cast<int>(root.size()), root.data(), static_cast<int>(root.size()),
                                 TRUE) == CSTR_EQUAL)
            return full.substr(root.size() + 1) + rel.substr(cut);
    }
    return rel;
}

std::unique_ptr<FolderWatch> makeFolderWatch() {
    return std::make_unique<Win32FolderWatch>();
}

FileError clearFileAttributes(const std::string& path) {
    std::optional<std::wstring> p = toWidePath(path);
    if (!p) return FileError::InvalidPath;
    const DWORD a = GetFileAttributesW(p->c_str());
    if (a == INVALID_FILE_ATTRIBUTES) return mapCode(GetLastError());
    // A folder keeps only its folder bit, which SetFileAttributes ignores anyway.
    const DWORD plain = (a & FILE_ATTRIBUTE_DIRECTORY) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
    return SetFileAttributesW(p->c_str(), plain) ? FileError::None : mapCode(GetLastError());
}

std::optional<std::string> readFileCapped(const std::string& path, uint64_t maxBytes, bool* truncated, FileError* err) {
    auto fail = [&](FileError e) -> std::optional<std::string> {
        if (err) *err = e;
        return std::nullopt;
    };
    if (truncated) *truncated = false;
    std::optional<std::wstring> p = toWidePath(path);
    if (!p) return fail(FileError::InvalidPath);
    // Shared for delete too: a file another program holds open is still read.
    Handle h(CreateFileW(p->c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h) return fail(mapCode(GetLastError()));
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(h.get(), &size)) return fail(mapCode(GetLastError()));
    const uint64_t total = static_cast<uint64_t>(size.QuadPart);
    const uint64_t want = std::min(total, maxBytes);
    std::string data(static_cast<size_t>(want), '\0');
    uint64_t done = 0;
    while (done < want) {
        const DWORD chunk = static_cast<DWORD>(std::min<uint64_t>(want - done, 1u << 20));
        DWORD got = 0;
        if (!ReadFile(h.get(), data.data() + done, chunk, &got, nullptr)) break;
        if (got == 0) break;
        done += got;
    }
    if (done == 0 && want > 0) return fail(FileError::Other);
    data.resize(static_cast<size_t>(done));
    if (truncated) *truncated = total > maxBytes;
    if (err) *err = FileError::None;
    return data;
}

}  // namespace rgw::platform::win32
