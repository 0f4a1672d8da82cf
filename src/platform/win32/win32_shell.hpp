#pragma once
// Pieces of the Win32 shell adapter that its tests look at on their own.
#include <windows.h>

#include <functional>
#include <string>
#include <string_view>

namespace rgw::platform::win32 {

// Runs call where shell extensions can live, and waits for it: in place on a
// thread that is in a single-threaded apartment already (the UI thread),
// else on a short-lived thread of its own joined to one. ShellExecuteEx and
// the Recycle Bin may load extensions that need an STA, while the task thread
// is in the multithreaded apartment and a bare thread is in none. An
// exception from call reaches the caller.
void runInShellApartment(const std::function<void()>& call);

// The foreground window, as seen when an elevation prompt is about to show.
struct ForegroundWindow {
    HWND window = nullptr;
    DWORD pid = 0;
    std::wstring image;  // its process's executable; empty when that cannot be read
};

// The owner window of a prompt the shell shows for the program (the UAC
// consent): the foreground window when it is one of the program's own or the
// page's app window (a window of appBrowser, the browser executable the app
// window was started with). The consent comes to the front only for the
// foreground window; without an owner it only flashes in the taskbar. Another
// program's window is never made the owner.
HWND promptOwner(const ForegroundWindow& foreground, DWORD ownPid, std::wstring_view appBrowser);

}  // namespace rgw::platform::win32
