// The notification-area icon, its menu, the global hotkey and the UI thread's
// message pump, on a hidden top-level window of the UI thread: a message-only
// window would miss the broadcasts the tray lives by, Explorer's
// "TaskbarCreated" after it restarts and the end of the session.
#include "platform/win32/win32_tray.hpp"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "platform/win32/handles.hpp"
#include "platform/win32/win32_adapters.hpp"
#include "platform/win32/win32_text.hpp"

namespace rgw::platform::win32 {

namespace {

constexpr wchar_t kClassName[] = L"RGWTray";
constexpr UINT kCallbackMessage = WM_APP + 1;
constexpr UINT kIconId = 1;
constexpr int kHotkeyId = 41;
constexpr WORD kIconResource = 129;

std::atomic<NotifyIconFunction> notifyIconCall{&Shell_NotifyIconW};

BOOL notifyIcon(DWORD message, NOTIFYICONDATAW* record) {
    return notifyIconCall.load()(message, record);
}

enum MenuId : UINT { kShow = 1, kExit = 2, kQuickOptimize = 3, kQueue = 4 };

// Copies text into a fixed field, cut so that no surrogate pair is split.
template <size_t N>
void copyField(wchar_t (&field)[N], const std::wstring& text) {
    size_t n = std::min(text.size(), N - 1);
    if (n > 0 && n < text.size() && IS_HIGH_SURROGATE(text[n - 1])) --n;
    std::copy_n(text.data(), n, field);
    field[n] = L'\0';
}

std::wstring exeFolder() {
    std::wstring path = modulePath();
    size_t cut = path.find_last_of(L'\\');
    return cut == std::wstring::npos ? std::wstring() : path.substr(0, cut);
}

class Win32Tray final : public Tray {
public:
    Win32Tray()
        : wakeEvent_(CreateEventW(nullptr, FALSE, FALSE, nullptr)),
          taskbarCreated_(RegisterWindowMessageW(L"TaskbarCreated")) {}
    ~Win32Tray() override { remove(); }

    bool install(TrayEvents& events, const std::string& tip) override {
        remove();
        events_ = &events;
        HINSTANCE inst = GetModuleHandleW(nullptr);
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = &Win32Tray::windowProc;
        wc.hInstance = inst;
        wc.lpszClassName = kClassName;
        if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
        // Never shown; a tool window stays out of the taskbar and Alt+Tab all the same.
        window_.reset(
            CreateWindowExW(WS_EX_TOOLWINDOW, kClassName, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, inst, this));
        if (!window_) return false;
        // Explorer runs un-elevated: without this the filter of an elevated
        // process drops its broadcast.
        if (taskbarCreated_ && processElevated())
            ChangeWindowMessageFilterEx(window_.get(), taskbarCreated_, MSGFLT_ALLOW, nullptr);
        loadIcon();

        bool added = false;
        {
            std::lock_guard lock(recordMutex_);
            record_ = NOTIFYICONDATAW{};
            record_.cbSize = sizeof record_;
            record_.hWnd = window_.get();
            record_.uID = kIconId;
            record_.uCallbackMessage = kCallbackMessage;
            record_.hIcon = icon_;
            copyField(record_.szTip, toWideLossy(tip));
            added = addIcon();
        }
        // Taken by another program: no hotkey, and nothing to report.
        hotkey_ = RegisterHotKey(window_.get(), kHotkeyId, MOD_CONTROL | MOD_SHIFT, 'Q') != FALSE;
        // A later start asks this run to show its window through the event its
        // claim made (win32_instance.cpp); none when this run holds no claim.
        showRequest_.reset(OpenEventW(SYNCHRONIZE | EVENT_MODIFY_STATE, FALSE, showRequestEventName().c_str()));
        return added;
    }

    void balloon(const std::string& title, const std::string& text, BalloonIcon icon) override {
        std::lock_guard lock(recordMutex_);
        if (!iconAdded_) return;
        record_.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_INFO;
        copyField(record_.szInfoTitle, toWideLossy(title));
        copyField(record_.szInfo, toWideLossy(text));
        record_.dwInfoFlags = icon == BalloonIcon::Error     ? NIIF_ERROR
                              : icon == BalloonIcon::Warning ? NIIF_WARNING
                                                             : NIIF_INFO;
        record_.uTimeout = 4000;
        notifyIcon(NIM_MODIFY, &record_);
    }

    void remove() override {
        std::lock_guard lock(recordMutex_);
        if (hotkey_) UnregisterHotKey(window_.get(), kHotkeyId);
        hotkey_ = false;
        if (iconAdded_) notifyIcon(NIM_DELETE, &record_);
        iconAdded_ = false;
        retriesLeft_ = 0;
        window_.reset();
        ownedIcon_.reset();
        icon_ = nullptr;
        events_ = nullptr;
        showRequest_.reset();
    }

    bool pump() override {
        if (showRequest_ && WaitForSingleObject(showRequest_.get(), 0) == WAIT_OBJECT_0) {
            ResetEvent(showRequest_.get());
            if (events_) events_->trayShow();  // as the menu's "Show"
        }
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) return false;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        return true;
    }

    void waitForInput(int ms) override {
        HANDLE events[2];
        DWORD count = 0;
        if (wakeEvent_) events[count++] = wakeEvent_.get();
        if (showRequest_) events[count++] = showRequest_.get();  // manual reset: pump() takes it
        const DWORD timeout = ms < 0 ? INFINITE : static_cast<DWORD>(ms);
        MsgWaitForMultipleObjectsEx(count, count ? events : nullptr, timeout, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }

    void wake() override {
        if (wakeEvent_) SetEvent(wakeEvent_.get());
    }

private:
    // Explorer can announce a new taskbar that still holds the icon (a change
    // of the display's scale), and an add that timed out may have been made
    // all the same: then the icon is only brought up to date. Under recordMutex_.
    bool showIcon() {
        record_.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;  // no old balloon shown again
        iconAdded_ = notifyIcon(NIM_ADD, &record_) != FALSE || notifyIcon(NIM_MODIFY, &record_) != FALSE;
        return iconAdded_;
    }

    // Adds the icon, or leaves it to the retry timer while Explorer starts.
    bool addIcon() {
        const bool shown = showIcon();
        retriesLeft_ = shown ? 0 : kTrayRetries;
        if (shown)
            KillTimer(window_.get(), kTrayRetryTimer);
        else
            SetTimer(window_.get(), kTrayRetryTimer, kTrayRetryMs, nullptr);
        return shown;
    }

    void retryAdd() {
        std::lock_guard lock(recordMutex_);
        if (retriesLeft_ > 0 && !showIcon())
            --retriesLeft_;
        else
            retriesLeft_ = 0;  // shown, or a tick that was queued before the tries ended
        if (retriesLeft_ == 0) KillTimer(window_.get(), kTrayRetryTimer);
    }

    // The program's icon resource, else app.ico beside the exe, else the system's.
    void loadIcon() {
        const int cx = GetSystemMetrics(SM_CXSMICON), cy = GetSystemMetrics(SM_CYSMICON);
        ownedIcon_.reset(static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kIconResource),
                                                       IMAGE_ICON, cx, cy, LR_DEFAULTCOLOR)));
        if (!ownedIcon_) {
            std::wstring folder = exeFolder();
            if (!folder.empty())
                ownedIcon_.reset(static_cast<HICON>(
                    LoadImageW(nullptr, (folder + L"\\app.ico").c_str(), IMAGE_ICON, cx, cy, LR_LOADFROMFILE)));
        }
        icon_ = ownedIcon_ ? ownedIcon_.get() : LoadIconW(nullptr, IDI_APPLICATION);  // shared: not destroyed
    }

    void showMenu() {
        Menu menu(CreatePopupMenu());
        if (!menu) return;
        AppendMenuW(menu.get(), MF_STRING, kShow, L"Show");
        AppendMenuW(menu.get(), MF_STRING, kQueue, L"I'm about to queue\tCtrl+Shift+Q");
        AppendMenuW(menu.get(), MF_STRING, kQuickOptimize, L"Quick Optimize");
        AppendMenuW(menu.get(), MF_STRING, kExit, L"Exit");
        POINT pt{};
        GetCursorPos(&pt);
        SetForegroundWindow(window_.get());
        const UINT id = static_cast<UINT>(
            TrackPopupMenu(menu.get(), TPM_RETURNCMD | TPM_NONOTIFY, pt.x, pt.y, 0, window_.get(), nullptr));
        PostMessageW(window_.get(), WM_NULL, 0, 0);  // lets the menu close when focus moves away
        if (id == 0 || !events_) return;
        if (id == kShow)
            events_->trayShow();
        else
            events_->trayMenu(static_cast<int>(id));
    }

    LRESULT handle(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
        if (msg == kCallbackMessage && events_) {
            switch (LOWORD(lp)) {
                case WM_LBUTTONUP:
                case WM_LBUTTONDBLCLK: events_->trayShow(); break;
                case WM_RBUTTONUP: showMenu(); break;
                default: break;
            }
        } else if (msg == WM_HOTKEY && wp == kHotkeyId && events_) {
            events_->hotkey();
        } else if (msg == taskbarCreated_ && taskbarCreated_ != 0) {
            // A new Explorer (it crashed, restarted, or started after us) has no icon of ours.
            std::lock_guard lock(recordMutex_);
            if (events_) addIcon();
        } else if (msg == WM_TIMER && wp == kTrayRetryTimer) {
            retryAdd();
            return 0;
        } else if (msg == WM_ENDSESSION && wp != FALSE && events_) {
            // The process is ended soon after this returns: the ordered exit
            // (settings and store saved) runs now, not when the loop gets to it.
            events_->sessionEnding();
            return 0;
        }
        return DefWindowProcW(hwnd, msg, wp, lp);
    }

    static LRESULT CALLBACK windowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
        if (msg == WM_NCCREATE) {
            auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
        }
        auto* self = reinterpret_cast<Win32Tray*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        return self ? self->handle(hwnd, msg, wp, lp) : DefWindowProcW(hwnd, msg, wp, lp);
    }

    Handle wakeEvent_;
    const UINT taskbarCreated_;  // 0 when it could not be registered
    Handle showRequest_;
    Window window_;
    Icon ownedIcon_;
    HICON icon_ = nullptr;
    TrayEvents* events_ = nullptr;
    std::mutex recordMutex_;  // balloons come from any thread
    NOTIFYICONDATAW record_{};
    bool iconAdded_ = false;
    int retriesLeft_ = 0;  // tries of the retry timer still to come
    bool hotkey_ = false;
};

}  // namespace

void setTrayNotifyIconFunction(NotifyIconFunction call) {
    notifyIconCall = call ? call : &Shell_NotifyIconW;
}

std::unique_ptr<Tray> makeTray() {
    return std::make_unique<Win32Tray>();
}

}  // namespace rgw::platform::win32
