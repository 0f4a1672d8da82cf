// Known folders, the shell's open verbs, Yes/No boxes, the clipboard, the
// chromeless app window and who the program runs as.
#include "platform/win32/win32_shell.hpp"

#include <windows.h>
// after windows.h
#include <exdisp.h>
#include <knownfolders.h>
#include <servprov.h>
#include <shellapi.h>
#include <shldisp.h>
#include <shlguid.h>
#include <shlobj.h>
#include <wtsapi32.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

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

struct ShellStart {
    bool started = false;
    Handle process;  // with SEE_MASK_NOCLOSEPROCESS, when the shell made one
};

// ShellExecuteEx in the shell's apartment. SEE_MASK_NOASYNC: the call may run
// on a thread that ends right after it, which must not cut a DDE or
// extension hand-over short.
ShellStart shellExecuteEx(const wchar_t* verb, const std::wstring& file, ULONG mask, HWND owner,
                          const std::wstring& parameters = {}) {
    ShellStart out;
    runInShellApartment([&] {
        SHELLEXECUTEINFOW info{};
        info.cbSize = sizeof info;
        info.fMask = mask | SEE_MASK_NOASYNC;
        info.hwnd = owner;
        info.lpVerb = verb;
        info.lpFile = file.c_str();
        if (!parameters.empty()) info.lpParameters = parameters.c_str();
        info.nShow = SW_SHOWNORMAL;
        out.started = ShellExecuteExW(&info) != FALSE;
        out.process.reset(info.hProcess);
    });
    return out;
}

bool shellExecute(const wchar_t* verb, const std::string& target, HWND owner = nullptr,
                  const std::string& parameters = {}) {
    std::optional<std::wstring> w = toWide(target), p = toWide(parameters);
    if (!w || w->empty() || !p) return false;
    return shellExecuteEx(verb, *w, 0, owner, *p).started;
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

// Edge's arguments for an app window on a profile of its own: what the page
// stores, and the address it was opened at, stay out of the user's browser
// profile.
std::optional<std::wstring> appArguments(const std::wstring& url, const std::wstring& profile) {
    std::optional<std::wstring> quotedProfile = quoteArgument(L"--user-data-dir=" + profile);
    std::optional<std::wstring> quotedArg = quoteArgument(L"--app=" + url);
    if (!quotedProfile || !quotedArg) return std::nullopt;
    return *quotedProfile + L" --no-first-run --no-default-browser-check " + *quotedArg;
}

bool startProcess(const std::wstring& exe, const std::wstring& arguments) {
    std::optional<std::wstring> quotedExe = quoteArgument(exe);
    if (!quotedExe) return false;
    std::wstring line = *quotedExe + L" " + arguments;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(exe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return false;
    ProcessHandles started(pi);
    return true;
}

// ---- who the program runs as

// A token's TOKEN_USER record, in a buffer of its own; empty when unreadable.
std::vector<BYTE> tokenUser(HANDLE token) {
    DWORD need = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &need);
    if (need < sizeof(TOKEN_USER)) return {};
    std::vector<BYTE> buffer(need);
    if (!GetTokenInformation(token, TokenUser, buffer.data(), need, &need)) return {};
    return buffer;
}

PSID sidIn(const std::vector<BYTE>& user) {
    return reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid;
}

}  // namespace

std::vector<BYTE> ownUser() {
    Handle token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.put())) return {};
    return tokenUser(token.get());
}

namespace {

// The user of the desktop shell's process (Explorer), whose token is what the
// signed-in user's programs run with. Empty when there is no shell window or
// its process is closed to us (another account's).
std::vector<BYTE> shellUser() {
    HWND shell = GetShellWindow();
    DWORD pid = 0;
    if (!shell || !GetWindowThreadProcessId(shell, &pid) || pid == 0) return {};
    Handle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    Handle token;
    if (!process || !OpenProcessToken(process.get(), TOKEN_QUERY, token.put())) return {};
    return tokenUser(token.get());
}

}  // namespace

bool processElevated() {
    Handle token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.put())) return false;
    TOKEN_ELEVATION elevation{};
    DWORD got = 0;
    return GetTokenInformation(token.get(), TokenElevation, &elevation, sizeof elevation, &got) &&
           elevation.TokenIsElevated != 0;
}

namespace {

struct Account {
    std::wstring domain, name;
};

Account accountOf(PSID sid) {
    wchar_t name[256], domain[256];
    DWORD nameSize = 256, domainSize = 256;
    SID_NAME_USE use{};
    if (!LookupAccountSidW(nullptr, sid, name, &nameSize, domain, &domainSize, &use)) return {};
    return {domain, name};
}

std::wstring sessionText(WTS_INFO_CLASS what) {
    WtsString text;
    DWORD bytes = 0;
    if (!WTSQuerySessionInformationW(WTS_CURRENT_SERVER_HANDLE, WTS_CURRENT_SESSION, what, text.put(), &bytes) || !text)
        return {};
    return text.get();
}

// Account names and paths are compared as Windows does, ignoring case.
bool sameName(std::wstring_view a, std::wstring_view b) {
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

// The name a user knows the account by; with the domain when the two
// accounts share a name (a local and a domain account).
std::string shownName(const Account& a, const Account& other) {
    if (a.name.empty()) return "another account";
    if (sameName(a.name, other.name) && !a.domain.empty()) return toUtf8(a.domain + L"\\" + a.name);
    return toUtf8(a.name);
}

ForegroundWindow foregroundWindow() {
    ForegroundWindow fg;
    fg.window = GetForegroundWindow();
    if (!fg.window || !GetWindowThreadProcessId(fg.window, &fg.pid)) return fg;
    Handle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, fg.pid));
    std::vector<wchar_t> image(32768);
    DWORD size = static_cast<DWORD>(image.size());
    if (process && QueryFullProcessImageNameW(process.get(), 0, image.data(), &size))
        fg.image.assign(image.data(), size);
    return fg;
}

// Starts a program through the desktop's own Explorer, so that it runs with
// the token the user's shell has (not elevated) instead of ours: the
// documented IShellWindows -> desktop folder view -> IShellDispatch2 route.
// False when the request could not be handed over; whether the program then
// starts, Explorer does not say. Runs in a single-threaded apartment.
bool startThroughExplorer(const std::wstring& file, const std::wstring& arguments) {
    ComRef<IShellWindows> windows;
    if (FAILED(
            CoCreateInstance(CLSID_ShellWindows, nullptr, CLSCTX_LOCAL_SERVER, IID_IShellWindows, windows.putVoid())) ||
        !windows)
        return false;
    VARIANT desktop, none;
    VariantInit(&desktop);
    VariantInit(&none);
    desktop.vt = VT_I4;
    desktop.lVal = CSIDL_DESKTOP;
    LONG window = 0;
    ComRef<IDispatch> found;
    if (windows->FindWindowSW(&desktop, &none, SWC_DESKTOP, &window, SWFO_NEEDDISPATCH, found.put()) != S_OK || !found)
        return false;
    ComRef<IServiceProvider> services;
    ComRef<IShellBrowser> browser;
    ComRef<IShellView> view;
    ComRef<IDispatch> background, application;
    ComRef<IShellFolderViewDual> folderView;
    ComRef<IShellDispatch2> shell;
    if (FAILED(found->QueryInterface(IID_IServiceProvider, services.putVoid())) || !services ||
        FAILED(services->QueryService(SID_STopLevelBrowser, IID_IShellBrowser, browser.putVoid())) || !browser ||
        FAILED(browser->QueryActiveShellView(view.put())) || !view ||
        FAILED(view->GetItemObject(SVGIO_BACKGROUND, IID_IDispatch, background.putVoid())) || !background ||
        FAILED(background->QueryInterface(IID_IShellFolderViewDual, folderView.putVoid())) || !folderView ||
        FAILED(folderView->get_Application(application.put())) || !application ||
        FAILED(application->QueryInterface(IID_IShellDispatch2, shell.putVoid())) || !shell)
        return false;
    Bstr name(file.c_str()), args(arguments.c_str()), verb(L"open");
    if (!name.get() || !args.get() || !verb.get()) return false;
    VARIANT vArgs, vVerb, vShow;  // they borrow the strings, which the Bstr owners free
    VariantInit(&vArgs);
    VariantInit(&vVerb);
    VariantInit(&vShow);
    vArgs.vt = VT_BSTR;
    vArgs.bstrVal = args.get();
    vVerb.vt = VT_BSTR;
    vVerb.bstrVal = verb.get();
    vShow.vt = VT_I4;
    vShow.lVal = SW_SHOWNORMAL;
    return SUCCEEDED(shell->ShellExecute(name.get(), vArgs, none, vVerb, vShow));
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

    bool runAs(const std::string& exe, const std::string& arguments) override {
        return shellExecute(L"runas", exe, promptOwnerNow(), arguments);
    }

    // Failures are reported by the caller, so the shell shows no box of its own.
    ElevatedRun runAsAndWait(const std::string& exe, uint32_t timeoutMs) override {
        const auto file = toWidePath(exe);
        if (!file || file->empty()) return {};
        const DWORD attributes = GetFileAttributesW(file->c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return {};
        ShellStart run =
            shellExecuteEx(L"runas", *file, SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI, promptOwnerNow());
        if (!run.started) return {};
        if (!run.process) return {true, false};  // handed to a running program: nothing to wait for
        // Waited for here, not on the shell's thread: an apartment thread must not block for minutes.
        return {true, WaitForSingleObject(run.process.get(), timeoutMs) == WAIT_OBJECT_0};
    }

    // Elevated, the window is started through the user's own shell: Edge
    // started from an elevated process runs elevated too ("Administrator mode
    // detected"). When that route fails, or the shell is another account's
    // (whose Explorer could not reach a profile in our data folder), the
    // window is started from here, and the run's log says so.
    bool openAppWindow(const std::string& url, const std::string& profileFolder) override {
        if (!isWebUrl(url)) return false;
        std::optional<std::wstring> wurl = toWide(url);
        if (!wurl || !quoteArgument(*wurl)) return false;  // a quote or control character
        std::optional<std::wstring> profile = toWide(profileFolder);
        const std::wstring edge = edgePath();
        std::optional<std::wstring> args;
        if (!edge.empty() && profile && !profile->empty()) args = appArguments(*wurl, *profile);
        bool viaShell = shellStartsUnelevated();
        // A shell that did not take one start is not asked again.
        auto throughShell = [&](const std::wstring& file, const std::wstring& arguments) {
            viaShell = viaShell && startThroughShell(file, arguments);
            return viaShell;
        };
        if (args && (throughShell(edge, *args) || startProcess(edge, *args))) {
            std::lock_guard lock(mutex_);
            appBrowser_ = edge;
            return true;
        }
        return throughShell(*wurl, L"") || shellExecute(L"open", url);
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
        bool emptied = false;
        runInShellApartment([&] {
            SHQUERYRBINFO info{};
            info.cbSize = sizeof info;
            // Emptying an empty bin may report a failure: it is empty all the same.
            emptied = (SUCCEEDED(SHQueryRecycleBinW(nullptr, &info)) && info.i64NumItems == 0) ||
                      SUCCEEDED(SHEmptyRecycleBinW(nullptr, nullptr,
                                                   SHERB_NOCONFIRMATION | SHERB_NOPROGRESSUI | SHERB_NOSOUND));
        });
        return emptied;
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

    // The desktop shell's user (Explorer's token) against ours; when Explorer
    // is not there or closed to us, the session's record of who signed in.
    std::optional<OtherAccount> otherAccount() override {
        const std::vector<BYTE> ours = ownUser();
        if (ours.empty()) return std::nullopt;
        const Account me = accountOf(sidIn(ours));
        if (const std::vector<BYTE> shell = shellUser(); !shell.empty()) {
            if (EqualSid(sidIn(ours), sidIn(shell))) return std::nullopt;
            const Account them = accountOf(sidIn(shell));
            return OtherAccount{shownName(me, them), shownName(them, me)};
        }
        const Account them{sessionText(WTSDomainName), sessionText(WTSUserName)};
        if (me.name.empty() || them.name.empty()) return std::nullopt;  // cannot be told
        if (sameName(me.name, them.name) && (them.domain.empty() || sameName(me.domain, them.domain)))
            return std::nullopt;
        return OtherAccount{shownName(me, them), shownName(them, me)};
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

    // The consent of an elevation goes to the front when its owner is the
    // foreground window, which with the page shown is the browser's. (Letting
    // the elevated program take the foreground, AllowSetForegroundWindow, is
    // for the foreground process to grant, and that is not us then.)
    HWND promptOwnerNow() {
        std::wstring browser;
        {
            std::lock_guard lock(mutex_);
            browser = appBrowser_;
        }
        return promptOwner(foregroundWindow(), GetCurrentProcessId(), browser);
    }

    // Elevated, and the desktop shell runs as our account: another account's
    // Explorer would start the program as that account.
    bool shellStartsUnelevated() const {
        if (!processElevated()) return false;
        const std::vector<BYTE> ours = ownUser(), shell = shellUser();
        if (!ours.empty() && !shell.empty() && EqualSid(sidIn(ours), sidIn(shell))) return true;
        note(
            "app window: no desktop shell of this account to start the browser un-elevated, so it starts "
            "elevated from here");
        return false;
    }

    bool startThroughShell(const std::wstring& file, const std::wstring& arguments) const {
        bool handed = false;
        runInShellApartment([&] { handed = startThroughExplorer(file, arguments); });
        if (!handed) note("app window: Explorer did not take the start, so the browser starts elevated from here");
        return handed;
    }

    std::mutex mutex_;
    std::wstring appBrowser_;  // the browser the app window was last started with
};

}  // namespace

void runInShellApartment(const std::function<void()>& call) {
    APTTYPE type{};
    APTTYPEQUALIFIER qualifier{};
    if (SUCCEEDED(CoGetApartmentType(&type, &qualifier)) && (type == APTTYPE_STA || type == APTTYPE_MAINSTA)) {
        call();
        return;
    }
    std::exception_ptr failure;
    std::thread apartment([&] {
        try {
            ComScope com(COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
            call();
        } catch (...) {
            failure = std::current_exception();
        }
    });
    apartment.join();
    if (failure) std::rethrow_exception(failure);
}

HWND promptOwner(const ForegroundWindow& foreground, DWORD ownPid, std::wstring_view appBrowser) {
    if (!foreground.window) return nullptr;
    if (foreground.pid == ownPid) return foreground.window;
    const bool browser = !appBrowser.empty() && sameName(foreground.image, appBrowser);
    return browser ? foreground.window : nullptr;
}

std::unique_ptr<Shell> makeShell() {
    return std::make_unique<Win32Shell>();
}

}  // namespace rgw::platform::win32
