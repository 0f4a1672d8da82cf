#include <thread>

#include "test_support.hpp"

namespace rgw::test {
namespace {

struct Recorder : platform::TrayEvents {
    int shows = 0, hotkeys = 0;
    std::vector<int> menu;
    void trayShow() override { ++shows; }
    void trayMenu(int id) override { menu.push_back(id); }
    void hotkey() override { ++hotkeys; }
};

constexpr UINT kCallback = WM_APP + 1;

// This process's tray window (tests of other processes may have their own).
HWND ownTrayWindow() {
    for (HWND w = nullptr; (w = FindWindowExW(HWND_MESSAGE, w, L"RGWTray", nullptr));) {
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
