#pragma once
// The real Windows machine behind the platform interfaces.
#include <memory>

#include "platform/platform.hpp"

namespace rgw::platform {

struct Win32Platform {
    Win32Platform();
    ~Win32Platform();
    Win32Platform(const Win32Platform&) = delete;
    Win32Platform& operator=(const Win32Platform&) = delete;

    // The UI thread's single-threaded COM apartment, which the shell calls
    // expect; first in, so it is there before any adapter and gone after all.
    struct UiApartment {
        UiApartment();
        ~UiApartment();
        bool joined = false;
    } apartment;

    std::unique_ptr<Files> files;
    std::unique_ptr<Registry> registry;
    std::unique_ptr<Processes> processes;
    std::unique_ptr<Console> console;
    std::unique_ptr<Shell> shell;
    std::unique_ptr<Tray> tray;
    std::unique_ptr<System> system;
    std::unique_ptr<Clock> clock;
    std::unique_ptr<Network> network;
    std::unique_ptr<Programs> programs;
    std::unique_ptr<Pipes> pipes;
    std::unique_ptr<Loopback> loopback;
    std::unique_ptr<Audio> audio;
    std::unique_ptr<Instance> instance;
    Platform platform;  // refers to the adapters above
};

std::unique_ptr<Win32Platform> makeWin32Platform();

// The Windows build's first call, before anything else runs: DLLs are looked
// for in System32 only, the current folder is System32, and ComSpec,
// SystemRoot and windir name Windows' own folders for every child. False when
// any of it failed; the program then does not run.
bool hardenProcessStart();

// For the task runner: joins the thread to the multithreaded COM apartment
// when it starts and leaves it when it ends.
void win32TaskThreadHook(bool starting);

}  // namespace rgw::platform
