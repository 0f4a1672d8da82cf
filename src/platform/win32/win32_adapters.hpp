#pragma once
// Factories of the single win32 adapters; Win32Platform puts them together.
#include <memory>

#include "platform/platform.hpp"

namespace rgw::platform::win32 {

std::unique_ptr<Files> makeFiles();
std::unique_ptr<Registry> makeRegistry();
std::unique_ptr<Processes> makeProcesses();
std::unique_ptr<Console> makeConsole();
std::unique_ptr<Shell> makeShell();
std::unique_ptr<Tray> makeTray();
std::unique_ptr<System> makeSystem();
std::unique_ptr<Clock> makeClock();
std::unique_ptr<Network> makeNetwork();
std::unique_ptr<Programs> makePrograms();
std::unique_ptr<Pipes> makePipes();        // win32_ipc.cpp
std::unique_ptr<Loopback> makeLoopback();  // win32_ipc.cpp

}  // namespace rgw::platform::win32
