// Closing a program politely: WM_CLOSE to its top-level windows, then a bounded wait.
#include <windows.h>

#include "platform/win32/handles.hpp"
#include "platform/win32/win32_adapters.hpp"

namespace rgw::platform::win32 {

namespace {

struct CloseRequest {
    DWORD pid = 0;
    bool asked = false;
};

BOOL CALLBACK askToClose(HWND hwnd, LPARAM param) {
    auto* req = reinterpret_cast<CloseRequest*>(param);
    DWORD owner = 0;
    GetWindowThreadProcessId(hwnd, &owner);
    if (owner == req->pid && PostMessageW(hwnd, WM_CLOSE, 0, 0)) req->asked = true;
    return TRUE;
}

}  // namespace

bool closeProcessWindows(uint32_t pid) {
    if (pid == 0 || pid == GetCurrentProcessId()) return false;
    CloseRequest req{pid, false};
    EnumWindows(askToClose, reinterpret_cast<LPARAM>(&req));
    return req.asked;
}

bool waitProcessExit(uint32_t pid, uint32_t ms) {
    Handle h(OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    if (!h) return GetLastError() == ERROR_INVALID_PARAMETER;  // no such process: it has ended
    if (WaitForSingleObject(h.get(), ms) != WAIT_OBJECT_0) return false;
    DWORD code = 0;
    return GetExitCodeProcess(h.get(), &code) && code != STILL_ACTIVE;
}

}  // namespace rgw::platform::win32
