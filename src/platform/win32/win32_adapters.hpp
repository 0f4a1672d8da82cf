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
std::unique_ptr<Audio> makeAudio();        // win32_audio.cpp
// Whether this process runs with Administrator rights (win32_system.cpp).
bool tokenIsAdmin();
// ShellExecuteEx "runas" with the process kept, waited for up to timeoutMs (win32_audio.cpp).
ElevatedRun runElevatedAndWait(const std::string& exe, uint32_t timeoutMs);

// Discord protection (win32_folder_watch.cpp, win32_process_close.cpp).
std::unique_ptr<FolderWatch> makeFolderWatch();
FileError clearFileAttributes(const std::string& path);
std::optional<std::string> readFileCapped(const std::string& path, uint64_t maxBytes, bool* truncated, FileError* err);
bool closeProcessWindows(uint32_t pid);
bool waitProcessExit(uint32_t pid, uint32_t ms);
// Discord protection's startup inventory (win32_signatures.cpp, win32_tasks.cpp).
Signature fileSignature(const std::string& path);
std::optional<std::vector<ScheduledTask>> rootScheduledTasks();

}  // namespace rgw::platform::win32
