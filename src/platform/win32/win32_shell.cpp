// Known folders, the shell's open verbs, Yes/No boxes, the clipboard and the
// chromeless app window.
#include <windows.h>
// after windows.h
#include <knownfolders.h>
#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/win32/handles.hpp"
#include "platform/win32/win32_adapters.hpp"
#include "platform/win32/win32_text.hpp"

namespace rgw::platform::win32 {

namespace {

const KNOWNFOLDERID& folderId(KnownFolder f) {
    switch (f) {
        case KnownFolder::LocalAppData: return FOLDERID_LocalAppData;
        case KnownFolder::RoamingAppData: return FOLDERID_RoamingAppData;
        case KnownFolder::Profile: return FOLDERID_Profile;
        case KnownFolder::ProgramData: return FOLDERID_ProgramData;
        case KnownFolder::ProgramFiles: return FOLDERID_ProgramFiles;
        case KnownFolder::ProgramFilesX86: return FOLDERID_ProgramFilesX86;
        case KnownFolder::Windows: return FOLDERID_Windows;
        case KnownFolder::Desktop: return FOLDERID_Desktop;
        case KnownFolder::Documents: return FOLDERID_Documents;
        case KnownFolder::Downloads: return FOLDERID_Downloads;
        case KnownFolder::Pictures: return FOLDERID_Pictures;
    }
    return FOLDERID_LocalAppData;
}

std::wstring knownFolderWide(const KNOWNFOLDERID& id) {
    CoTaskString path;
    if (FAILED(SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, path.put())) || !path) return {};
    return path.get();
}

bool shellExecute(const wchar_t* verb, const std::string& target) {
    std::optional<std::wstring> w = toWide(target);
    if (!w || w->empty()) return false;
    HINSTANCE r = ShellExecuteW(nullptr, verb, w->c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    return reinterpret_cast<INT_PTR>(r) > 32;
}

bool fileExists(const std::wstring& path) {
    DWORD a = GetFileAttributesW(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

std::wstring edgePath() {
    wchar_t buf[MAX_PATH * 2];
    DWORD size = sizeof buf;
    if (RegGetValueW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\msedge.exe",
                     nullptr, RRF_RT_REG_SZ, nullptr, buf, &size) == ERROR_SUCCESS &&
        fileExists(buf))
        return buf;
    std::wstring x86 = knownFolderWide(FOLDERID_ProgramFilesX86);
    if (!x86.empty()) {
        std::wstring candidate = x86 + L"\\Microsoft\\Edge\\Application\\msedge.exe";
        if (fileExists(candidate)) return candidate;
    }
    return {};
}

// Only web pages: a file path or any other scheme would make the shell start a program.
bool isWebUrl(std::string_view url) {
    auto startsNoCase = [&](std::string_view prefix) {
        if (url.size() <= prefix.size()) return false;
        for (size_t i = 0; i < prefix.size(); ++i)
            if (static_cast<char>(tolower(static_cast<unsigned char>(url[i]))) != prefix[i]) return false;
        return true;
    };
    return startsNoCase("http://") || startsNoCase("https://");
}

// Edge as an app window on a profile of its own: what the page stores, and
// the address it was opened at, stay out of the user's browser profile.
bool startApp(const std::wstring& exe, const std::wstring& url, const std::wstring& profile) {
    std::optional<std::wstring> quotedExe = quoteArgument(exe);
    std::optional<std::wstring> quotedProfile = quoteArgument(L"--user-data-dir=" + profile);
    std::optional<std::wstring> quotedArg = quoteArgument(L"--app=" + url);
    if (!quotedExe || !quotedProfile || !quotedArg) return false;
    std::wstring line =
        *quotedExe + L" " + *quotedProfile + L" --no-first-run --no-default-browser-check " + *quotedArg;
    std::vector<wchar_t> buffer(line.begin(), line.end());
    buffer.push_back(L'\0');
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(exe.c_str(), buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return false;
    ProcessHandles started(pi);
    return true;
}

// The program's own window for a Yes/No box to belong to: a shown top-level
// window of this process (the fallback window). The page's app window belongs
// to the browser's process, so then there is none.
HWND programWindow() {
    struct Search {
        DWORD pid;
        HWND found;
    } search{GetCurrentProcessId(), nullptr};
    EnumWindows(
        [](HWND w, LPARAM p) -> BOOL {
            auto& s = *reinterpret_cast<Search*>(p);
            DWORD pid = 0;
            GetWindowThreadProcessId(w, &pid);
            if (pid != s.pid || !IsWindowVisible(w) || IsIconic(w) || GetWindow(w, GW_OWNER) ||
                (GetWindowLongPtrW(w, GWL_EXSTYLE) & WS_EX_TOOLWINDOW))
                return TRUE;
            s.found = w;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Immediate clipboard data in a movable global block.
bool putClipboard(UINT format, const void* data, size_t bytes) {
    GlobalMemory mem(GlobalAlloc(GMEM_MOVEABLE, bytes));
    if (!mem) return false;
    {
        GlobalLockScope lock(mem.get());
        if (!lock.get()) return false;
        memcpy(lock.get(), data, bytes);
    }
    if (!SetClipboardData(format, mem.get())) return false;
    mem.release();  // the clipboard owns it now
    return true;
}

class Win32Shell final : public Shell {
public:
    std::string knownFolder(KnownFolder folder) override { return toUtf8(knownFolderWide(folderId(folder))); }

    bool open(const std::string& target) override { return shellExecute(L"open", target); }

    bool runAs(const std::string& exe) override { return shellExecute(L"runas", exe); }

    ElevatedRun runAsAndWait(const std::string& exe, uint32_t timeoutMs) override {
        return runElevatedAndWait(exe, timeoutMs);
    }

    bool openAppWindow(const std::string& url, const std::string& profileFolder) override {
        if (!isWebUrl(url)) return false;
        std::optional<std::wstring> wurl = toWide(url);
        if (!wurl || !quoteArgument(*wurl)) return false;  // a quote or control character
        std::optional<std::wstring> profile = toWide(profileFolder);
        std::wstring edge = edgePath();
        if (!edge.empty() && profile && !profile->empty() && startApp(edge, *wurl, *profile)) return true;
        return shellExecute(L"open", url);
    }

    // Asked from the task thread while the page's window, another process's,
    // may be in front: topmost, so the box never opens behind it, and owned by
    // the program's window when one is shown. MB_SYSTEMMODAL is the modality
    // that carries topmost (Wine honours only that one). The box takes the
    // focus, so No is the default and a key meant for another window does not
    // answer Yes.
    bool askYesNo(const std::string& title, const std::string& text) override {
        return MessageBoxW(
                   programWindow(), toWideLossy(text).c_str(), toWideLossy(title).c_str(),
                   MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2 | MB_SYSTEMMODAL | MB_TOPMOST | MB_SETFOREGROUND) == IDYES;
    }

    bool setClipboardText(const std::string& text) override {
        std::wstring wide = toWideLossy(text);
        // With no owner window, EmptyClipboard leaves the clipboard ownerless and
        // SetClipboardData may refuse; a message-only window owns it for the call.
        Window owner(CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr),
                                     nullptr));
        ClipboardOpen clip(owner.get());
        if (!clip.ok() || !EmptyClipboard()) return false;
        if (!putClipboard(CF_UNICODETEXT, wide.c_str(), (wide.size() + 1) * sizeof(wchar_t))) return false;
        int n = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
        if (n > 0) {
            std::string ansi(static_cast<size_t>(n), '\0');
            WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, ansi.data(), n, nullptr, nullptr);
            putClipboard(CF_TEXT, ansi.data(), ansi.size());
        }
        return true;
    }

    std::string tempFolder() override {
        wchar_t buf[MAX_PATH + 1];
        DWORD n = GetTempPathW(MAX_PATH + 1, buf);
        if (n == 0 || n > MAX_PATH) return Shell::tempFolder();
        std::wstring path(buf, n);
        // TEMP may hold 8.3 short names (C:\Users\RUNNER~1\...): give the long form.
        if (DWORD need = GetLongPathNameW(path.c_str(), nullptr, 0); need > 0) {
            std::wstring full(need, L'\0');
            DWORD got = GetLongPathNameW(path.c_str(), full.data(), need);
            if (got > 0 && got < need) path.assign(full.data(), got);
        }
        while (path.size() > 3 && path.back() == L'\\') path.pop_back();
        return toUtf8(path);
    }

    bool emptyRecycleBin() override {
        SHQUERYRBINFO info{};
        info.cbSize = sizeof info;
        // Emptying an empty bin may report a failure: it is empty all the same.
        if (SUCCEEDED(SHQueryRecycleBinW(nullptr, &info)) && info.i64NumItems == 0) return true;
        return SUCCEEDED(
            SHEmptyRecycleBinW(nullptr, nullptr, SHERB_NOCONFIRMATION | SHERB_NOPROGRESSUI | SHERB_NOSOUND));
    }

    bool clearClipboard() override {
        ClipboardOpen clip(nullptr);
        return clip.ok() && EmptyClipboard();
    }

    // The system's own cmd.exe (full path, /d: no AutoRun) runs the script
    // from its folder by a relative name, so nothing in the folder's path
    // reaches cmd's command line, where %...% would be expanded. What the
    // script needs to know travels in its environment, which is UTF-16 and
    // never read in a code page. No console window; programs the script
    // starts show normally.
    bool startHidden(const std::string& path,
                     const std::vector<std::pair<std::string, std::string>>& variables) override {
        std::optional<std::wstring> wpath = toWide(path);
        if (!wpath) return false;
        const size_t slash = wpath->rfind(L'\\');
        if (slash == std::wstring::npos || slash == 0) return false;
        const std::wstring dir = wpath->substr(0, slash), name = wpath->substr(slash + 1);
        if (name.empty() ||
            name.find_first_not_of(L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_.") !=
                std::wstring::npos)
            return false;
        std::optional<std::vector<wchar_t>> environment = environmentWith(variables);
        if (!environment) return false;
        wchar_t system[MAX_PATH];
        const UINT n = GetSystemDirectoryW(system, MAX_PATH);
        if (n == 0 || n >= MAX_PATH) return false;
        std::wstring cmd(system, n);
        cmd += L"\\cmd.exe";
        std::wstring line = L"\"";
        line += cmd;
        line += L"\" /d /c .\\";
        line += name;
        STARTUPINFOW si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        if (!CreateProcessW(cmd.c_str(), line.data(), nullptr, nullptr, FALSE,
                            CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT, environment->data(), dir.c_str(), &si, &pi))
            return false;
        Handle process(pi.hProcess), thread(pi.hThread);
        return true;
    }

private:
    // The program's environment block with the variables added or replaced,
    // sorted by name ignoring case as Windows keeps it; empty when a variable
    // can't be one (an empty name, '=' in it, a NUL, text that is not UTF-8).
    static std::optional<std::vector<wchar_t>> environmentWith(
        const std::vector<std::pair<std::string, std::string>>& variables) {
        auto nameOf = [](const std::wstring& entry) {
            // "=C:=C:\\x" entries (the current folder per drive) start with '='.
            const size_t eq = entry.find(L'=', 1);
            return eq == std::wstring::npos ? entry : entry.substr(0, eq);
        };
        auto sameName = [](const std::wstring& a, const std::wstring& b) {
            return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()),
                                        TRUE) == CSTR_EQUAL;
        };
        std::vector<std::wstring> added;
        std::vector<std::wstring> names;
        for (const auto& [k, v] : variables) {
            std::optional<std::wstring> wk = toWide(k), wv = toWide(v);
            if (!wk || !wv || wk->empty() || wk->find_first_of(std::wstring(L"=\0", 2)) != std::wstring::npos ||
                wv->find(L'\0') != std::wstring::npos)
                return std::nullopt;
            names.push_back(*wk);
            added.push_back(*wk + L"=" + *wv);
        }
        std::vector<std::wstring> entries;
        EnvironmentStrings current(GetEnvironmentStringsW());
        if (current)
            for (const wchar_t* p = current.get(); *p; p += wcslen(p) + 1) {
                std::wstring entry(p);
                const std::wstring name = nameOf(entry);
                if (std::none_of(names.begin(), names.end(), [&](const std::wstring& n) { return sameName(n, name); }))
                    entries.push_back(std::move(entry));
            }
        entries.insert(entries.end(), added.begin(), added.end());
        std::sort(entries.begin(), entries.end(), [&](const std::wstring& a, const std::wstring& b) {
            const std::wstring na = nameOf(a), nb = nameOf(b);
            return CompareStringOrdinal(na.c_str(), static_cast<int>(na.size()), nb.c_str(),
                                        static_cast<int>(nb.size()), TRUE) == CSTR_LESS_THAN;
        });
        std::vector<wchar_t> block;
        for (const auto& e : entries) {
            block.insert(block.end(), e.begin(), e.end());
            block.push_back(L'\0');
        }
        block.push_back(L'\0');
        if (entries.empty()) block.push_back(L'\0');
        return block;
    }
};

}  // namespace

std::unique_ptr<Shell> makeShell() {
    return std::make_unique<Win32Shell>();
}

}  // namespace rgw::platform::win32
