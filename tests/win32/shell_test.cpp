#include <windows.h>
// after windows.h
#include <shellapi.h>

#include <atomic>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/win32/win32_shell.hpp"
#include "test_support.hpp"

namespace rgw::test {
namespace {

using platform::KnownFolder;
using platform::win32::quoteArgument;
using platform::win32::toWidePath;

class ShellTest : public Win32Test {};

TEST_F(ShellTest, KnownFoldersAreExistingAbsoluteFolders) {
    const KnownFolder all[] = {KnownFolder::LocalAppData, KnownFolder::RoamingAppData, KnownFolder::Profile,
                               KnownFolder::ProgramData,  KnownFolder::ProgramFiles,   KnownFolder::ProgramFilesX86,
                               KnownFolder::Windows,      KnownFolder::Desktop,        KnownFolder::Documents,
                               KnownFolder::Pictures};
    for (KnownFolder f : all) {
        std::string p = pc.shell.knownFolder(f);
        SCOPED_TRACE(p);
        ASSERT_GE(p.size(), 3u);
        EXPECT_EQ(p.substr(1, 2), ":\\");
        EXPECT_EQ(pc.files.type(p), platform::PathType::Directory);
    }
    const std::string local = pc.shell.knownFolder(KnownFolder::LocalAppData);
    const std::string profile = pc.shell.knownFolder(KnownFolder::Profile);
    EXPECT_EQ(local.rfind(profile + "\\", 0), 0u) << local;
    EXPECT_NE(local, pc.shell.knownFolder(KnownFolder::RoamingAppData));
    EXPECT_NE(pc.shell.knownFolder(KnownFolder::ProgramFiles), pc.shell.knownFolder(KnownFolder::ProgramFilesX86));
    wchar_t windows[MAX_PATH];
    ASSERT_GT(GetWindowsDirectoryW(windows, MAX_PATH), 0u);
    EXPECT_EQ(_wcsicmp(wide(pc.shell.knownFolder(KnownFolder::Windows)).c_str(), windows), 0);
}

TEST_F(ShellTest, TempFolderIsTheAccountsTempFolder) {
    const std::string temp = pc.shell.tempFolder();
    EXPECT_EQ(pc.files.type(temp), platform::PathType::Directory) << temp;
    EXPECT_NE(temp.back(), '\\');
    wchar_t buf[MAX_PATH + 1];
    DWORD n = GetTempPathW(MAX_PATH + 1, buf);
    ASSERT_GT(n, 0u);
    wchar_t longForm[MAX_PATH + 1];
    ASSERT_GT(GetLongPathNameW(buf, longForm, MAX_PATH + 1), 0u);
    EXPECT_EQ(_wcsicmp((wide(temp) + L"\\").c_str(), longForm), 0) << temp;
}

TEST_F(ShellTest, EmptyRecycleBinLeavesItEmpty) {
    SHQUERYRBINFO info{};
    info.cbSize = sizeof info;
    if (FAILED(SHQueryRecycleBinW(nullptr, &info))) GTEST_SKIP() << "SHQueryRecycleBinW is not available";
    EXPECT_TRUE(pc.shell.emptyRecycleBin());
    ASSERT_TRUE(SUCCEEDED(SHQueryRecycleBinW(nullptr, &info)));
    EXPECT_EQ(info.i64NumItems, 0);
}

// The shell's calls run in a single-threaded apartment whatever thread asks:
// the task thread is in the multithreaded one, the browser opener in none.
TEST(ShellApartment, CallsRunInASingleThreadedApartmentFromAnyThread) {
    const struct {
        const char* caller;
        std::optional<DWORD> model;  // the caller's own apartment; none: a bare thread
    } cases[] = {
        {"task thread (MTA)", COINIT_MULTITHREADED},
        {"bare thread", std::nullopt},
        {"UI thread (STA)", COINIT_APARTMENTTHREADED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caller);
        std::thread caller([&] {
            std::optional<platform::win32::ComScope> com;
            if (c.model) com.emplace(*c.model);
            APTTYPE inside = APTTYPE_NA;
            DWORD insideThread = 0;
            APTTYPEQUALIFIER q{};
            platform::win32::runInShellApartment([&] {
                ASSERT_TRUE(SUCCEEDED(CoGetApartmentType(&inside, &q)));
                insideThread = GetCurrentThreadId();
            });
            EXPECT_TRUE(inside == APTTYPE_STA || inside == APTTYPE_MAINSTA) << inside;
            // An STA caller is already where the call belongs; the others lend a thread of their own.
            EXPECT_EQ(insideThread == GetCurrentThreadId(), c.model == DWORD{COINIT_APARTMENTTHREADED});
            // The caller's own apartment is left as it was.
            APTTYPE after = APTTYPE_NA;
            const HRESULT hr = CoGetApartmentType(&after, &q);
            if (!c.model)
                EXPECT_EQ(hr, CO_E_NOTINITIALIZED);
            else if (*c.model == DWORD{COINIT_MULTITHREADED})
                EXPECT_EQ(after, APTTYPE_MTA);
            else
                EXPECT_TRUE(after == APTTYPE_STA || after == APTTYPE_MAINSTA) << after;
        });
        caller.join();
    }
}

TEST(ShellApartment, AnExceptionInTheCallReachesTheCaller) {
    EXPECT_THROW(platform::win32::runInShellApartment([] { throw std::runtime_error("out of memory"); }),
                 std::runtime_error);
}

// The consent of an elevation comes to the front only when its owner is the
// foreground window: ours, or the page's browser window the user just clicked.
TEST(PromptOwner, IsTheForegroundWindowWhenItIsOursOrThePagesBrowser) {
    const HWND front = reinterpret_cast<HWND>(0x1234);
    const wchar_t* edge = L"C:\\Program Files (x86)\\Microsoft\\Edge\\Application\\msedge.exe";
    const DWORD self = 100;
    const struct {
        const char* name;
        HWND window;
        DWORD pid;
        const wchar_t* image;
        const wchar_t* appBrowser;
        HWND owner;
    } cases[] = {
        {"our own window", front, self, L"C:\\Program Files\\Rigwarden\\rigwarden.exe", edge, front},
        {"the page's Edge window", front, 200, edge, edge, front},
        {"Edge named in another case", front, 200, L"c:\\program files (x86)\\microsoft\\edge\\application\\MSEDGE.EXE",
         edge, front},
        {"another program", front, 300, L"C:\\Windows\\notepad.exe", edge, nullptr},
        {"a program whose image cannot be read", front, 300, L"", edge, nullptr},
        {"Edge before any app window was opened", front, 200, edge, L"", nullptr},
        {"no foreground window", nullptr, 0, L"", edge, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::win32::ForegroundWindow fg;
        fg.window = c.window;
        fg.pid = c.pid;
        fg.image = c.image;
        EXPECT_EQ(platform::win32::promptOwner(fg, self, c.appBrowser), c.owner);
    }
}

TEST_F(ShellTest, RunningAsTheSignedInUserIsNoOtherAccount) {
    // Wine's session has one user, who runs this test.
    const auto other = pc.shell.otherAccount();
    EXPECT_FALSE(other) << other->runsAs << " / " << other->signedIn;
}

std::wstring clipboardText(UINT format) {
    if (!OpenClipboard(nullptr)) return L"<not opened>";
    std::wstring out = L"<none>";
    if (HANDLE h = GetClipboardData(format)) {
        platform::win32::GlobalLockScope lock(h);
        if (format == CF_UNICODETEXT && lock.get())
            out = static_cast<const wchar_t*>(lock.get());
        else if (lock.get())
            out = platform::win32::toWideLossy(static_cast<const char*>(lock.get()));
    }
    CloseClipboard();
    return out;
}

TEST_F(ShellTest, ClipboardSetAndClear) {
    ASSERT_TRUE(pc.shell.setClipboardText("Rigwarden receipt\nRAM 42% — Grüße 日本"));
    EXPECT_EQ(clipboardText(CF_UNICODETEXT), L"Rigwarden receipt\nRAM 42% \u2014 Gr\u00fc\u00dfe \u65e5\u672c");
    EXPECT_EQ(clipboardText(CF_TEXT).substr(0, 17), L"Rigwarden receipt");

    ASSERT_TRUE(pc.shell.setClipboardText("second"));
    EXPECT_EQ(clipboardText(CF_UNICODETEXT), L"second");

    ASSERT_TRUE(pc.shell.clearClipboard());
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_UNICODETEXT));
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
}

TEST_F(ShellTest, AppWindowRefusesWhatIsNoWebPage) {
    using namespace std::string_literals;
    const std::string refused[] = {
        "http://127.0.0.1:8080/app.html?t=\" --disable-web-security \"",
        "http://127.0.0.1/\r\n",
        "http://127.0.0.1/\0\" --x"s,
        "file:///C:/Windows/System32/cmd.exe",
        "C:\\Windows\\System32\\cmd.exe",
        "cmd.exe",
        "javascript:alert(1)",
        "http://",
        "",
    };
    for (const std::string& url : refused) {
        SCOPED_TRACE(url);
        EXPECT_FALSE(pc.shell.openAppWindow(url, "C:\\Users\\Player\\AppData\\Local\\Rigwarden\\browser"));
    }
}

class AppWindowTest : public TempFolderTest {};

// Edge, as the registry names it, is started as an app window on a profile of
// its own; a profile folder outside ASCII reaches it whole.
TEST_F(AppWindowTest, StartsEdgeOnItsOwnProfile) {
    const wchar_t* appPath = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\msedge.exe";
    {
        platform::win32::RegKey existing;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, appPath, 0, KEY_READ, existing.put()) == ERROR_SUCCESS)
            GTEST_SKIP() << "a real Edge is registered here";
    }
    std::wstring recorder = wide(RGW_RECORD_ARGS_EXE);
    for (wchar_t& c : recorder)
        if (c == L'/') c = L'\\';
    {
        platform::win32::RegKey key;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, appPath, 0, nullptr, 0, KEY_WRITE, nullptr, key.put(), nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExW(key.get(), nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(recorder.c_str()),
                                 static_cast<DWORD>((recorder.size() + 1) * sizeof(wchar_t))),
                  ERROR_SUCCESS);
    }
    struct Unregister {
        const wchar_t* key;
        ~Unregister() { RegDeleteKeyW(HKEY_LOCAL_MACHINE, key); }
    } unregister{appPath};
    const std::string record = path("args");
    ASSERT_TRUE(SetEnvironmentVariableW(L"RGW_RECORD_ARGS", wide(record).c_str()));
    const std::string url = "http://127.0.0.1:5000/ui/app.html?rgw=0123456789abcdef";
    const std::string profile = "C:\\Users\\Jos\xc3\xa9\\AppData\\Local\\Rigwarden\\browser";

    ASSERT_TRUE(pc.shell.openAppWindow(url, profile));
    std::optional<std::string> line;
    for (int i = 0; i < 200 && !line; ++i) {
        line = pc.files.read(record);
        if (!line) Sleep(50);
    }
    SetEnvironmentVariableW(L"RGW_RECORD_ARGS", nullptr);
    ASSERT_TRUE(line) << "the stand-in browser was not started";
    const std::wstring got(reinterpret_cast<const wchar_t*>(line->data()), line->size() / sizeof(wchar_t));
    EXPECT_EQ(got, L"\"" + recorder + L"\" \"--user-data-dir=" + wide(profile) +
                       L"\" --no-first-run --no-default-browser-check \"--app=" + wide(url) + L"\"");
}

// A Yes/No box asked from another thread (as the task thread asks), looked at
// and answered from this one, which pumps its windows' messages meanwhile.
class YesNoBoxTest : public ShellTest {
protected:
    struct Box {
        HWND owner = nullptr;
        bool topmost = false, warningIcon = false, ownerEnabled = true;
        int defaultId = 0;
        bool answer = false;
    };

    Box ask(WPARAM answerId, HWND watched = nullptr) {
        Box box;
        std::atomic<DWORD> thread{0};
        std::atomic<bool> done{false};
        std::thread asker([&] {
            thread = GetCurrentThreadId();
            box.answer = pc.shell.askYesNo("Empty quarantine", "Permanently delete all quarantined clean files?");
            done = true;
        });
        HWND shown = nullptr;
        for (int i = 0; i < 2000 && !shown && !done; ++i) {
            pump();
            if (thread) EnumThreadWindows(thread, &YesNoBoxTest::firstShown, reinterpret_cast<LPARAM>(&shown));
            if (!shown) Sleep(10);
        }
        if (shown) {
            box.owner = GetWindow(shown, GW_OWNER);
            box.topmost = (GetWindowLongPtrW(shown, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
            box.defaultId = defaultButton(shown);
            EnumChildWindows(shown, &YesNoBoxTest::warningIcon, reinterpret_cast<LPARAM>(&box.warningIcon));
            if (watched) box.ownerEnabled = IsWindowEnabled(watched) != FALSE;
            PostMessageW(shown, WM_COMMAND, MAKEWPARAM(answerId, BN_CLICKED), 0);
        } else {
            ADD_FAILURE() << "no message box appeared";
        }
        while (!done) {
            pump();
            Sleep(10);
        }
        asker.join();
        return box;
    }

    // A plain top-level window of this thread, as the fallback window is.
    HWND window(bool visible) {
        HWND w = CreateWindowExW(0, L"STATIC", L"Rigwarden", WS_OVERLAPPEDWINDOW | (visible ? WS_VISIBLE : 0), 10, 10,
                                 300, 200, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        windows.emplace_back(w);
        return w;
    }

    std::vector<platform::win32::Window> windows;

private:
    static void pump() {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    // The button drawn as the default, which Enter presses.
    static int defaultButton(HWND box) {
        for (int id : {IDYES, IDNO})
            if ((GetWindowLongPtrW(GetDlgItem(box, id), GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON) return id;
        return 0;
    }
    static BOOL CALLBACK firstShown(HWND w, LPARAM p) {
        if (!IsWindowVisible(w)) return TRUE;
        *reinterpret_cast<HWND*>(p) = w;
        return FALSE;
    }
    static BOOL CALLBACK warningIcon(HWND w, LPARAM p) {
        HICON icon = reinterpret_cast<HICON>(SendMessageW(w, STM_GETICON, 0, 0));
        if (icon && icon == LoadIconW(nullptr, IDI_WARNING)) *reinterpret_cast<bool*>(p) = true;
        return TRUE;
    }
};

TEST_F(YesNoBoxTest, WithoutAWindowOfOursTheBoxIsTopmostWarningWithNoAsDefault) {
    window(false);  // a hidden window does not own it
    const Box yes = ask(IDYES);
    EXPECT_TRUE(yes.answer);
    EXPECT_EQ(yes.owner, nullptr);
    EXPECT_TRUE(yes.topmost);
    EXPECT_TRUE(yes.warningIcon);
    EXPECT_EQ(yes.defaultId, IDNO);
    EXPECT_FALSE(ask(IDNO).answer);
}

TEST_F(YesNoBoxTest, TheProgramsShownWindowOwnsTheBoxAndWaitsForIt) {
    window(false);
    HWND shown = window(true);
    ASSERT_NE(shown, nullptr);
    const Box box = ask(IDYES, shown);
    EXPECT_TRUE(box.answer);
    EXPECT_EQ(box.owner, shown);
    EXPECT_TRUE(box.topmost);
    EXPECT_FALSE(box.ownerEnabled);  // modal to the program's window
    EXPECT_TRUE(IsWindowEnabled(shown));

    ShowWindow(shown, SW_MINIMIZE);  // a minimised window would hide its box with it
    EXPECT_EQ(ask(IDNO).owner, nullptr);
}

// Reads a command line back the way a child program's argument parser does.
std::vector<std::wstring> parse(const std::wstring& line) {
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(line.c_str(), &argc);
    std::vector<std::wstring> out(argv, argv + argc);
    LocalFree(argv);
    return out;
}

TEST(QuoteArgument, ReadsBackUnchanged) {
    const std::wstring cases[] = {
        L"plain",
        L"with space",
        L"--app=http://127.0.0.1:5/a?b=c&d=e",
        L"C:\\Program Files\\",
        L"ends\\\\",
        L"mid\\dle",
        L"ünï 日本",
        L"",
        L"&|<>^%",
    };
    for (const std::wstring& arg : cases) {
        SCOPED_TRACE(platform::win32::toUtf8(arg));
        std::optional<std::wstring> q = quoteArgument(arg);
        ASSERT_TRUE(q);
        EXPECT_EQ(parse(L"prog.exe " + *q + L" next"), (std::vector<std::wstring>{L"prog.exe", arg, L"next"}));
    }
    EXPECT_FALSE(quoteArgument(L"a\"b"));
    EXPECT_FALSE(quoteArgument(L"a\nb"));
    EXPECT_FALSE(quoteArgument(L"a\tb"));
}

TEST(WidePath, LongFormOfAbsolutePaths) {
    using namespace std::string_literals;
    const struct {
        std::string in;
        std::optional<std::wstring> out;
    } cases[] = {
        {"C:\\Users\\a\\b.txt", L"\\\\?\\C:\\Users\\a\\b.txt"},
        {"c:/Users/a/b.txt", L"\\\\?\\c:\\Users\\a\\b.txt"},
        {"C:\\a\\.\\x\\..\\b", L"\\\\?\\C:\\a\\b"},
        {"C:\\a\\Grüße", L"\\\\?\\C:\\a\\Gr\u00fc\u00dfe"},
        {"\\\\server\\share\\f.txt", L"\\\\?\\UNC\\server\\share\\f.txt"},
        {"\\\\?\\C:\\already", L"\\\\?\\C:\\already"},
        {"relative\\f.txt", L"relative\\f.txt"},
        {"C:\\a\\NUL", std::nullopt},
        {"C:\\a\\\xff", std::nullopt},
        {"C:\\a\0b"s, std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        std::optional<std::wstring> got = toWidePath(c.in);
        EXPECT_EQ(got, c.out);
    }
}

}  // namespace
}  // namespace rgw::test
