#include "platform/win32/win32_platform.hpp"

#include <objbase.h>
#include <windows.h>

#include "platform/win32/win32_adapters.hpp"

namespace rgw::platform {

Win32Platform::Win32Platform()
    : files(win32::makeFiles()),
      registry(win32::makeRegistry()),
      processes(win32::makeProcesses()),
      console(win32::makeConsole()),
      shell(win32::makeShell()),
      tray(win32::makeTray()),
      system(win32::makeSystem()),
      clock(win32::makeClock()),
      network(win32::makeNetwork()),
      programs(win32::makePrograms()),
      pipes(win32::makePipes()),
      loopback(win32::makeLoopback()),
      audio(win32::makeAudio()),
      instance(win32::makeInstance()),
      platform{*files,   *registry, *processes, *console,  *shell, *tray,    *system, *clock, &win32TaskThreadHook,
               *network, *programs, *pipes,     *loopback, *audio, *instance} {}

Win32Platform::~Win32Platform() = default;

Win32Platform::UiApartment::UiApartment()
    : joined(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE))) {}

Win32Platform::UiApartment::~UiApartment() {
    if (joined) CoUninitialize();
}

std::unique_ptr<Win32Platform> makeWin32Platform() {
    return std::make_unique<Win32Platform>();
}

void win32TaskThreadHook(bool starting) {
    // Only a successful CoInitializeEx is balanced by CoUninitialize.
    thread_local bool initialised = false;
    if (starting) {
        if (!initialised) initialised = SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
    } else if (initialised) {
        CoUninitialize();
        initialised = false;
    }
}

}  // namespace rgw::platform
