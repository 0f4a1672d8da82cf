#pragma once
// The tray icon, the global hotkey and the UI thread's message pump.
#include <string>

namespace rgw::platform {

enum class BalloonIcon { Info, Warning, Error };

class TrayEvents {
public:
    virtual ~TrayEvents() = default;
    virtual void trayShow() = 0;            // left click, double click, menu "Show"
    virtual void trayMenu(int itemId) = 0;  // ids of the tray menu
    virtual void hotkey() = 0;              // Ctrl+Shift+Q
    // The Windows session ends (logoff, shutdown, restart): the process is
    // ended soon after this returns, so the program's ordered exit (settings
    // and store saved) runs before it returns, within the few seconds Windows
    // gives. Called on the UI thread from within pump().
    virtual void sessionEnding() = 0;
};

class Tray {
public:
    virtual ~Tray() = default;
    // Adds the icon and registers the hotkey; false when the icon could not be added.
    virtual bool install(TrayEvents& events, const std::string& tip) = 0;
    virtual void balloon(const std::string& title, const std::string& text, BalloonIcon icon) = 0;
    virtual void remove() = 0;
    // Delivers pending tray and hotkey events on the calling (UI) thread.
    // False when the thread was asked to quit.
    virtual bool pump() = 0;
    // Sleeps until input arrives, wake() is called, or ms pass.
    virtual void waitForInput(int ms) = 0;
    virtual void wake() = 0;  // any thread
};

}  // namespace rgw::platform
