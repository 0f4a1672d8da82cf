// Hidden console commands with an optional captured pipe and a time limit.
#include <windows.h>

#include <cstring>
#include <mutex>

#include "platform/win32/handles.hpp"
#include "platform/win32/win32_adapters.hpp"
#include "platform/win32/win32_text.hpp"

namespace rgw::platform::win32 {

namespace {

// A pipe's write end is inheritable only while its own child is being created,
// so a child started by a concurrent run never holds another run's pipe open.
std::mutex& startMutex() {
    static std::mutex m;
    return m;
}

class Win32Console final : public Console {
public:
    int run(const std::string& commandLine, std::string* output, uint32_t timeoutMs) override {
        std::optional<std::wstring> wide = toWide(commandLine);
        if (!wide || wide->empty()) return -1;
        const bool capture = output != nullptr;

        Handle readEnd, writeEnd;
        if (capture) {
            // Both ends start non-inheritable; the read end stays so.
            if (!CreatePipe(readEnd.put(), writeEnd.put(), nullptr, 0)) return -1;
        }

        STARTUPINFOW si{};
        si.cb = sizeof si;
        si.dwFlags = STARTF_USESHOWWINDOW;
        si.wShowWindow = SW_HIDE;
        if (capture) {
            si.dwFlags |= STARTF_USESTDHANDLES;
            si.hStdInput = nullptr;
            si.hStdOutput = writeEnd.get();
            si.hStdError = writeEnd.get();
        }

        std::vector<wchar_t> buffer(wide->begin(), wide->end());  // CreateProcessW may write to it
        buffer.push_back(L'\0');
        PROCESS_INFORMATION pi{};
        BOOL started = FALSE;
        {
            std::lock_guard lock(startMutex());
            if (capture) SetHandleInformation(writeEnd.get(), HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
            started = CreateProcessW(nullptr, buffer.data(), nullptr, nullptr, capture ? TRUE : FALSE, CREATE_NO_WINDOW,
                                     nullptr, nullptr, &si, &pi);
            writeEnd.reset();  // the child holds its own copy now
        }
        if (!started) return -1;
        ProcessHandles child(pi);

        if (capture) {
            char chunk[512];
            for (;;) {
                DWORD got = 0;
                if (!ReadFile(readEnd.get(), chunk, sizeof chunk - 1, &got, nullptr) || got == 0) break;
                chunk[got] = '\0';
                output->append(chunk, strlen(chunk));
            }
            readEnd.reset();
        }

        WaitForSingleObject(child.process.get(), timeoutMs);
        DWORD code = 1;
        if (!GetExitCodeProcess(child.process.get(), &code)) code = 1;
        return static_cast<int>(code);
    }
};

}  // namespace

std::unique_ptr<Console> makeConsole() {
    return std::make_unique<Win32Console>();
}

}  // namespace rgw::platform::win32
