#pragma once
// Pieces of the Win32 tray adapter that its tests look at on their own.
#include <windows.h>
// after windows.h
#include <shellapi.h>

namespace rgw::platform::win32 {

// A failed add of the icon (Explorer still starting) is tried again on this
// timer of the tray window, every kTrayRetryMs, at most kTrayRetries times.
inline constexpr UINT_PTR kTrayRetryTimer = 1;
inline constexpr UINT kTrayRetryMs = 2000;
inline constexpr int kTrayRetries = 5;

// Every Shell_NotifyIconW call of the tray goes through this function; a
// test puts in one that fails as a starting Explorer does, and nullptr
// restores Shell_NotifyIconW.
using NotifyIconFunction = BOOL(WINAPI*)(DWORD, PNOTIFYICONDATAW);
void setTrayNotifyIconFunction(NotifyIconFunction call);

}  // namespace rgw::platform::win32
