// The Windows build's first step, before anything can load a DLL or start a
// program.
#include <windows.h>

#include <string>

#include "platform/win32/win32_platform.hpp"
#include "platform/win32/win32_text.hpp"

namespace rgw::platform {

bool hardenProcessStart() {
    // Every DLL that is no KnownDLL is delay-loaded (cmake/windows-delay-load.cmake),
    // so none is loaded before this: from now on they come from System32 only,
    // never from the exe's folder (Downloads, a TEMP folder after an update)
    // or the current folder. GLFW's and the shell's own LoadLibrary calls too.
    if (!SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32)) return false;

    // Started by a double-click, the current folder is the exe's own; console
    // tools and cmd look there first for what they start.
    const std::wstring system = win32::systemFolder();
    if (system.empty() || !SetCurrentDirectoryW(system.c_str())) return false;

    // cmd starts the commands after a pipe through ComSpec, and scripts name
    // tools by %SystemRoot%: variables any program of the user can set for
    // the next session. Children get Windows' own folders instead.
    wchar_t windows[MAX_PATH];
    const UINT n = GetSystemWindowsDirectoryW(windows, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return false;
    return SetEnvironmentVariableW(L"ComSpec", (system + L"\\cmd.exe").c_str()) &&
           SetEnvironmentVariableW(L"SystemRoot", windows) && SetEnvironmentVariableW(L"windir", windows);
}

}  // namespace rgw::platform
