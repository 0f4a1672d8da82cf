#pragma once
// Factories of the single win32 adapters; Win32Platform puts them together.
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.hpp"

namespace rgw::platform::win32 {

std::unique_ptr<Files> makeFiles();
std::unique_ptr<Registry> makeRegistry();
std::unique_ptr<Processes> makeProcesses();
std::unique_ptr<Console> makeConsole();
// How a console command line is started (win32_console.cpp): the program by
// its full path, the line as given but with /D after cmd.exe's name, and
// System32 as the child's current folder. Empty when the line names no program.
struct ConsoleStart {
    std::wstring program;
    std::wstring commandLine;
    std::wstring folder;
};
std::optional<ConsoleStart> consoleStart(const std::wstring& commandLine);
std::unique_ptr<Shell> makeShell();
// Whether this process runs with an elevated token (win32_shell.cpp).
bool processElevated();
// This process token's TOKEN_USER record, its account's SID inside it, the
// same elevated or not; empty when unreadable (win32_shell.cpp).
std::vector<unsigned char> ownUser();
std::unique_ptr<Tray> makeTray();
std::unique_ptr<System> makeSystem();
std::unique_ptr<Clock> makeClock();
std::unique_ptr<Network> makeNetwork();
std::unique_ptr<Programs> makePrograms();
std::unique_ptr<Pipes> makePipes();        // win32_ipc.cpp
std::unique_ptr<Loopback> makeLoopback();  // win32_ipc.cpp
std::unique_ptr<Audio> makeAudio();        // win32_audio.cpp
std::unique_ptr<Instance> makeInstance();  // win32_instance.cpp
// The event through which a later start asks the run holding the claim to
// show its window: "Local\Rigwarden-<the user's SID>-show" (win32_instance.cpp).
std::wstring showRequestEventName();
// Whether this process runs with Administrator rights (win32_system.cpp).
bool tokenIsAdmin();

// Discord protection (win32_folder_watch.cpp, win32_process_close.cpp).
std::unique_ptr<FolderWatch> makeFolderWatch();
// A changed path as ReadDirectoryChangesW reports it, relative to root (a
// long path), with 8.3 short names (APP-10~1.900) given their long names
// where the path, or the folder above a deleted file, still exists.
std::wstring longRelativeName(const std::wstring& root, const std::wstring& rel);
FileError clearFileAttributes(const std::string& path);
std::optional<std::string> readFileCapped(const std::string& path, uint64_t maxBytes, bool* truncated, FileError* err);
bool closeProcessWindows(uint32_t pid);
bool waitProcessExit(uint32_t pid, uint32_t ms);
// Discord protection's startup inventory (win32_signatures.cpp, win32_tasks.cpp).
Signature fileSignature(const std::string& path);
std::optional<std::vector<ScheduledTask>> rootScheduledTasks();

}  // namespace rgw::platform::win32
