// Running processes: Toolhelp snapshot, image path and working set.
#include <windows.h>
// after windows.h
#include <psapi.h>
#include <tlhelp32.h>

#include "platform/win32/handles.hpp"
#include "platform/win32/win32_adapters.hpp"
#include "platform/win32/win32_game_support.hpp"
#include "platform/win32/win32_text.hpp"

namespace rgw::platform::win32 {

namespace {

std::string imagePath(HANDLE process) {
    std::wstring buf(MAX_PATH, L'\0');
    for (int attempt = 0; attempt < 4; ++attempt) {
        DWORD len = static_cast<DWORD>(buf.size());
        if (QueryFullProcessImageNameW(process, 0, buf.data(), &len)) return toUtf8(std::wstring_view(buf.data(), len));
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) break;
        buf.resize(buf.size() * 4);
    }
    return {};
}

void readDetails(ProcessInfo& info) {
    info.readable = false;
    Handle h(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_VM_READ, FALSE, info.pid));
    if (!h) h.reset(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, info.pid));
    if (!h) return;  // another account's, protected or gone: name only
    info.path = imagePath(h.get());
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (GetProcessMemoryInfo(h.get(), &counters, sizeof counters)) {
        info.workingSet = counters.WorkingSetSize;
        info.readable = true;
    }
}

class Win32Processes final : public Processes {
public:
    std::vector<ProcessInfo> list() override {
        std::vector<ProcessInfo> out;
        Handle snap(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
        if (!snap) return out;
        PROCESSENTRY32W entry{};
        entry.dwSize = sizeof entry;
        for (BOOL ok = Process32FirstW(snap.get(), &entry); ok; ok = Process32NextW(snap.get(), &entry)) {
            ProcessInfo info;
            info.pid = entry.th32ProcessID;
            info.name = toUtf8(entry.szExeFile);
            if (info.pid != 0)
                readDetails(info);
            else
                info.readable = false;
            out.push_back(std::move(info));
        }
        return out;
    }

    bool trimWorkingSet(uint32_t pid) override {
        Handle h(OpenProcess(PROCESS_SET_QUOTA | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
        return h && EmptyWorkingSet(h.get());
    }

    bool terminate(uint32_t pid, std::string* error) override {
        if (pid == 0 || pid == GetCurrentProcessId()) {
            if (error) *error = lastErrorText(ERROR_ACCESS_DENIED);
            return false;
        }
        Handle h(OpenProcess(PROCESS_TERMINATE, FALSE, pid));
        if (h && TerminateProcess(h.get(), 0)) return true;
        if (error) *error = lastErrorText(GetLastError());
        return false;
    }

    // The game watcher's reads (win32_game_support.cpp).
    std::optional<uint64_t> cpuTime(uint32_t pid) override { return processCpuTime(pid); }
    std::string imagePath(uint32_t pid) override { return processImagePath(pid); }
    bool closeWindows(uint32_t pid) override { return closeProcessWindows(pid); }
    bool waitForExit(uint32_t pid, uint32_t ms) override { return waitProcessExit(pid, ms); }
};

}  // namespace

std::unique_ptr<Processes> makeProcesses() {
    return std::make_unique<Win32Processes>();
}

}  // namespace rgw::platform::win32
