#include <thread>

#include "platform/win32/win32_tray.hpp"
#include "test_support.hpp"

namespace rgw::test {
namespace {

struct Recorder : platform::TrayEvents {
    int shows = 0, hotkeys = 0, sessionEnds = 0;
    std::vector<int> menu;
    void trayShow() override { ++shows; }
    void trayMenu(int id) override { menu.push_back(id); }
    void hotkey() override { ++hotkeys; }
    void sessionEnding() override { ++sessionEnds; }
};

constexpr UINT kCallback = WM_APP + 1;

// This process's tray window among the top-level windows (tests of other
// processes may have their own).
HWND ownTrayWindow() {
    for (HWND w = nullptr; (w = FindWindowExW(nullptr, w, L"RGWTray", nullptr));) {
        DWORD pid = 0;
        GetWindowThreadProcessId(w, &pid);
        if (pid == GetCurrentProcessId()) return w;
    }
    return nullptr;
}

class TrayTest : public Win32Test {
protected:
    void SetUp() override {
        installed = pc.tray.install(events, "Rigwarden — Ctrl+Shift+Q queue");
        window = ownTrayWindow();
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override { pc.tray.remove(); }

    // Posts like the shell or the hotkey would, then lets pump() deliver it.
    void deliver(UINT msg, WPARAM wp, LPARAM lp) {
        ASSERT_TRUE(PostMessageW(window, msg, wp, lp));
        EXPECT_TRUE(pc.tray.pump());
    }

    Recorder events;
    bool installed = false;
    HWND window = nullptr;
};

// Whether the shell holds the icon of the tray window: only then can it be changed.
bool iconShown(HWND window) {
    NOTIFYICONDATAW record{};
    record.cbSize = sizeof record;
    record.hWnd = window;
    record.uID = 1;
    record.uFlags = NIF_TIP;
    wcscpy_s(record.szTip, L"probe");
    return Shell_NotifyIconW(NIM_MODIFY, &record) != FALSE;
}

void dropIcon(HWND window) {
    NOTIFYICONDATAW record{};
    record.cbSize = sizeof record;
    record.hWnd = window;
    record.uID = 1;
    Shell_NotifyIconW(NIM_DELETE, &record);
}

// Counts the adds and fails the first failAdds of them, as Shell_NotifyIconW
// does while Explorer starts; everything else goes to the shell.
struct FlakyShell {
    static inline int adds = 0, failAdds = 0;
    static BOOL WINAPI call(DWORD message, PNOTIFYICONDATAW record) {
        if (message == NIM_ADD && ++adds <= failAdds) return FALSE;
        if (message == NIM_MODIFY && adds <= failAdds) return FALSE;  // no icon there yet
        return Shell_NotifyIconW(message, record);
    }
};

TEST_F(TrayTest, IsAHiddenTopLevelWindowThatBroadcastsReach) {
    EXPECT_EQ(GetAncestor(window, GA_PARENT), GetDesktopWindow());
    EXPECT_EQ(GetParent(window), nullptr);
    EXPECT_FALSE(IsWindowVisible(window));
    EXPECT_NE(GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_TOOLWINDOW, 0);
}

TEST_F(TrayTest, IconComesBackWhenExplorerAnnouncesANewTaskbar) {
    if (!installed) GTEST_SKIP() << "Shell_NotifyIconW(NIM_ADD) failed: no notification area in this session";
    ASSERT_TRUE(iconShown(window));
    dropIcon(window);  // what a restart of Explorer leaves
    ASSERT_FALSE(iconShown(window));
    // As Explorer announces it: to every top-level window.
    ASSERT_TRUE(PostMessageW(HWND_BROADCAST, RegisterWindowMessageW(L"TaskbarCreated"), 0, 0));
    EXPECT_TRUE(pc.tray.pump());
    EXPECT_TRUE(iconShown(window));
    // A new taskbar that still holds the icon (a change of scale) leaves it there.
    deliver(RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
    EXPECT_TRUE(iconShown(window));
}

TEST_F(TrayTest, AFailedAddIsTriedAgainOnATimerAFewTimes) {
    if (!installed) GTEST_SKIP() << "Shell_NotifyIconW(NIM_ADD) failed: no notification area in this session";
    pc.tray.remove();
    struct Restore {
        ~Restore() { platform::win32::setTrayNotifyIconFunction(nullptr); }
    } restore;
    platform::win32::setTrayNotifyIconFunction(&FlakyShell::call);

    // Explorer answers on the third try.
    FlakyShell::adds = 0;
    FlakyShell::failAdds = 2;
    EXPECT_FALSE(pc.tray.install(events, "tip"));
    window = ownTrayWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(iconShown(window));
    deliver(WM_TIMER, platform::win32::kTrayRetryTimer, 0);
    EXPECT_FALSE(iconShown(window));
    deliver(WM_TIMER, platform::win32::kTrayRetryTimer, 0);
    EXPECT_TRUE(iconShown(window));
    EXPECT_EQ(FlakyShell::adds, 3);
    deliver(WM_TIMER, platform::win32::kTrayRetryTimer, 0);  // a tick already queued: no add
    EXPECT_EQ(FlakyShell::adds, 3);
    pc.tray.remove();

    // Explorer never answers: the tries end, and the timer with them.
    FlakyShell::adds = 0;
    FlakyShell::failAdds = 1000;
    EXPECT_FALSE(pc.tray.install(events, "tip"));
    window = ownTrayWindow();
    ASSERT_NE(window, nullptr);
    for (int i = 0; i < platform::win32::kTrayRetries + 3; ++i) deliver(WM_TIMER, platform::win32::kTrayRetryTimer, 0);
    EXPECT_EQ(FlakyShell::adds, 1 + platform::win32::kTrayRetries);
    EXPECT_FALSE(KillTimer(window, platform::win32::kTrayRetryTimer));
    // A new taskbar starts the tries anew.
    FlakyShell::failAdds = 0;
    FlakyShell::adds = 0;
    deliver(RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
    EXPECT_TRUE(iconShown(window));
}

TEST_F(TrayTest, TheEndOfTheSessionRunsTheOrderedExitBeforeItIsAnswered) {
    // Windows sends these and ends the process once WM_ENDSESSION is answered.
    EXPECT_EQ(SendMessageW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), TRUE);
    EXPECT_EQ(events.sessionEnds, 0);
    SendMessageW(window, WM_ENDSESSION, FALSE, ENDSESSION_LOGOFF);  // another program said no
    EXPECT_EQ(events.sessionEnds, 0);
    EXPECT_EQ(SendMessageW(window, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF), 0);
    EXPECT_EQ(events.sessionEnds, 1);
    deliver(WM_ENDSESSION, TRUE, 0);  // shutdown
    EXPECT_EQ(events.sessionEnds, 2);
    EXPECT_TRUE(events.menu.empty());
}

TEST_F(TrayTest, IconIsAdded) {
    if (!installed) GTEST_SKIP() << "Shell_NotifyIconW(NIM_ADD) failed: no notification area in this session";
    pc.tray.balloon("Rigwarden", "Still running in the tray. Double-click to restore.", platform::BalloonIcon::Info);
    pc.tray.balloon(std::string(100, 't'), std::string(400, 'x'), platform::BalloonIcon::Error);
}

TEST_F(TrayTest, ClicksAndHotkeyReachTheEvents) {
    deliver(kCallback, 1, WM_LBUTTONUP);
    EXPECT_EQ(events.shows, 1);
    deliver(kCallback, 1, WM_LBUTTONDBLCLK);
    EXPECT_EQ(events.shows, 2);
    deliver(kCallback, 1, WM_MOUSEMOVE);
    deliver(kCallback, 1, WM_LBUTTONDOWN);
    EXPECT_EQ(events.shows, 2);

    deliver(WM_HOTKEY, 41, MAKELPARAM(MOD_CONTROL | MOD_SHIFT, 'Q'));
    EXPECT_EQ(events.hotkeys, 1);
    deliver(WM_HOTKEY, 42, 0);
    EXPECT_EQ(events.hotkeys, 1);
    EXPECT_TRUE(events.menu.empty());
}

TEST_F(TrayTest, PumpStopsAtQuit) {
    PostQuitMessage(0);
    EXPECT_FALSE(pc.tray.pump());
    EXPECT_TRUE(pc.tray.pump());
}

TEST_F(TrayTest, WakeEndsTheWaitFromAnotherThread) {
    // Without the wake this wait lasts ten minutes and the test times out.
    std::thread other([&] { pc.tray.wake(); });
    pc.tray.waitForInput(600000);
    other.join();
    pc.tray.wake();
    pc.tray.waitForInput(600000);
}

TEST_F(TrayTest, RemoveDestroysTheWindow) {
    pc.tray.remove();
    EXPECT_EQ(ownTrayWindow(), nullptr);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_TRUE(pc.tray.install(events, "again") || !installed);
    EXPECT_NE(ownTrayWindow(), nullptr);
}

}  // namespace
}  // namespace rgw::test
