// Stands in for the browser in the app window test: writes the command line it
// was started with, as UTF-16, to the file named by RGW_RECORD_ARGS.
#include <windows.h>

#include <string>

#include "platform/win32/handles.hpp"

int main() {
    wchar_t target[MAX_PATH * 2];
    DWORD n = GetEnvironmentVariableW(L"RGW_RECORD_ARGS", target, MAX_PATH * 2);
    if (n == 0 || n >= MAX_PATH * 2) return 2;
    // Written under another name and moved, so the test never reads half of it.
    std::wstring part = std::wstring(target) + L".part";
    const wchar_t* line = GetCommandLineW();
    {
        rgw::platform::win32::Handle out(
            CreateFileW(part.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!out) return 1;
        DWORD written = 0;
        const DWORD bytes = static_cast<DWORD>(wcslen(line) * sizeof(wchar_t));
        if (!WriteFile(out.get(), line, bytes, &written, nullptr) || written != bytes) return 1;
    }
    return MoveFileExW(part.c_str(), target, MOVEFILE_REPLACE_EXISTING) ? 0 : 1;
}
