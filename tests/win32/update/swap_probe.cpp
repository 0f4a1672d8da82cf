// The "new build" the swap test puts in place: it writes its current folder,
// as UTF-8, to <its own path>.cwd and ends.
#include <windows.h>

#include <string>

#include "platform/win32/handles.hpp"

int main() {
    wchar_t self[MAX_PATH], cwd[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
    const DWORD c = GetCurrentDirectoryW(MAX_PATH, cwd);
    if (n == 0 || n >= MAX_PATH || c == 0 || c >= MAX_PATH) return 1;
    const int len = WideCharToMultiByte(CP_UTF8, 0, cwd, static_cast<int>(c), nullptr, 0, nullptr, nullptr);
    if (len <= 0) return 1;
    std::string text(static_cast<size_t>(len), '\0');
    WideCharToMultiByte(CP_UTF8, 0, cwd, static_cast<int>(c), text.data(), len, nullptr, nullptr);
    const std::wstring out = std::wstring(self, n) + L".cwd";
    rgw::platform::win32::Handle file(
        CreateFileW(out.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    return file && WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
                   written == text.size()
               ? 0
               : 1;
}
