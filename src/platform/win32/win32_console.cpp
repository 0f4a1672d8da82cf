// Hidden console commands with an optional captured pipe and a time limit.
#include <windows.h>

#include <algorithm>
#include <cwctype>
#include <mutex>

#include "platform/command_line.hpp"
#include "platform/shared/console_text.hpp"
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

std::wstring lowerCase(std::wstring text) {
    std::transform(text.begin(), text.end(), text.begin(), [](wchar_t c) { return std::towlower(c); });
    return text;
}

// Appends the bytes the pipe holds now, zero bytes included (UTF-16 output
// has one in every other byte). False once every writer has closed it and it
// is empty.
bool drain(HANDLE pipe, std::string& bytes) {
    for (;;) {
        DWORD available = 0;
        if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr)) return false;
        if (available == 0) return true;
        char chunk[4096];
        DWORD got = 0;
        if (!ReadFile(pipe, chunk, std::min<DWORD>(available, sizeof chunk), &got, nullptr) || got == 0) return false;
        bytes.append(chunk, got);
    }
}

// A console tool started with CREATE_NO_WINDOW gets a console of its own,
// whose output code page is the system's OEM page (this process, without a
// console, has none to ask); PowerShell writes to a pipe in it too.
std::string decoded(std::string_view bytes) {
    return decodeConsoleOutput(bytes, GetOEMCP());
}

class Win32Console final : public Console {
public:
    int run(const std::string& commandLine, std::string* output, uint32_t timeoutMs,
            const std::atomic<bool>* stop) override {
        std::optional<std::wstring> wide = toWide(commandLine);
        if (!wide || wide->empty()) return -1;
        const std::optional<ConsoleStart> start = consoleStart(*wide);
        if (!start) return -1;
        const bool capture = output != nullptr;

        Handle readEnd, writeEnd;
        if (capture) {
            // Both ends start non-inheritable; the read end stays so. A roomy
            // buffer keeps a chatty tool from waiting on the polling below.
            if (!CreatePipe(readEnd.put(), writeEnd.put(), nullptr, 64 * 1024)) return -1;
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

        // CreateProcessW may write to the command line.
        std::vector<wchar_t> buffer(start->commandLine.begin(), start->commandLine.end());
        buffer.push_back(L'\0');
        PROCESS_INFORMATION pi{};
        BOOL started = FALSE;
        {
            std::lock_guard lock(startMutex());
            if (capture) SetHandleInformation(writeEnd.get(), HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
            started = CreateProcessW(start->program.c_str(), buffer.data(), nullptr, nullptr, capture ? TRUE : FALSE,
                                     CREATE_NO_WINDOW, nullptr, start->folder.c_str(), &si, &pi);
            writeEnd.reset();  // the child holds its own copy now
        }
        if (!started) return -1;
        ProcessHandles child(pi);

        // The time limit bounds the whole run: a tool (or a child of it) that
        // holds its output open past the limit gives what it printed so far.
        // A stop request ends the wait the same way; the tool runs on.
        const ULONGLONG deadline = GetTickCount64() + timeoutMs;
        auto stopping = [stop] { return stop && stop->load(); };
        bool pipeOpen = capture;
        std::string bytes;  // decoded whole at the end: a character may span two reads
        for (;;) {
            if (pipeOpen) pipeOpen = drain(readEnd.get(), bytes);
            const bool exited = WaitForSingleObject(child.process.get(), 0) == WAIT_OBJECT_0;
            if ((exited && !pipeOpen) || stopping()) break;
            const ULONGLONG now = GetTickCount64();
            if (now >= deadline) break;
            // Short steps while there is output to read or a stop to notice.
            const ULONGLONG step = pipeOpen ? 10 : stop ? 50 : deadline - now;
            const DWORD wait = static_cast<DWORD>(std::min<ULONGLONG>(step, deadline - now));
            if (exited)
                Sleep(wait);
            else
                WaitForSingleObject(child.process.get(), wait);
        }
        readEnd.reset();
        if (capture) *output += decoded(bytes);

        DWORD code = 1;
        if (!GetExitCodeProcess(child.process.get(), &code)) code = 1;
        return static_cast<int>(code);  // STILL_ACTIVE (259) for a tool left running
    }

    int runProgram(const std::string& exe, const std::vector<std::string>& args, std::string* output,
                   uint32_t timeoutMs, const std::atomic<bool>* stop) override {
        if (exe.find('"') != std::string::npos) return -1;
        const std::optional<std::wstring> program = toWide(exe);
        const std::optional<std::wstring> line = toWide(programCommandLine(exe, args));
        const std::wstring folder = systemFolder();  // as for console commands
        if (!program || program->empty() || !line || folder.empty()) return -1;

        Handle readEnd, writeEnd;
        if (!CreatePipe(readEnd.put(), writeEnd.put(), nullptr, 64 * 1024)) return -1;
        // Ending the job ends whatever the program started too.
        Handle job(CreateJobObjectW(nullptr, nullptr));
        if (job) {
            JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
            limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
            SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits);
        }
        STARTUPINFOW si{};
        si.cb = sizeof si;
        si.dwFlags = STARTF_USESHOWWINDOW | STARTF_USESTDHANDLES;
        si.wShowWindow = SW_HIDE;
        si.hStdInput = nullptr;
        si.hStdOutput = writeEnd.get();
        si.hStdError = writeEnd.get();
        std::vector<wchar_t> buffer(line->begin(), line->end());
        buffer.push_back(L'\0');
        PROCESS_INFORMATION pi{};
        BOOL started = FALSE;
        {
            std::lock_guard lock(startMutex());
            SetHandleInformation(writeEnd.get(), HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
            started = CreateProcessW(program->c_str(), buffer.data(), nullptr, nullptr, TRUE,
                                     CREATE_NO_WINDOW | CREATE_SUSPENDED, nullptr, folder.c_str(), &si, &pi);
            writeEnd.reset();
        }
        if (!started) return -1;
        ProcessHandles child(pi);
        if (job) AssignProcessToJobObject(job.get(), child.process.get());
        ResumeThread(child.thread.get());

        std::string out;                 // bytes as the program wrote them
        auto readSome = [&]() -> bool {  // false when the pipe holds nothing now
            DWORD available = 0;
            if (!PeekNamedPipe(readEnd.get(), nullptr, 0, nullptr, &available, nullptr) || available == 0) return false;
            char chunk[4096];
            DWORD got = 0;
            if (!ReadFile(readEnd.get(), chunk, std::min<DWORD>(available, sizeof chunk), &got, nullptr) || got == 0)
                return false;
            if (out.size() < kProgramOutputCap)
                out.append(chunk, std::min<size_t>(got, kProgramOutputCap - out.size()));
            return true;
        };
        const ULONGLONG start = GetTickCount64();
        for (;;) {
            if (readSome()) continue;
            if (WaitForSingleObject(child.process.get(), 100) == WAIT_OBJECT_0) {
                while (readSome()) {
                }
                break;
            }
            if (GetTickCount64() - start > timeoutMs || (stop && stop->load())) {
                if (job)
                    TerminateJobObject(job.get(), 1);
                else
                    TerminateProcess(child.process.get(), 1);
                WaitForSingleObject(child.process.get(), 2000);
                break;
            }
        }
        if (output) *output += decoded(out);
        DWORD code = 0;
        if (!GetExitCodeProcess(child.process.get(), &code)) return -1;
        return static_cast<int>(code);
    }
};

}  // namespace

// The program is started by its full path. Started by a bare name, Windows
// would look in this executable's own folder first, so a cmd.exe planted
// beside a downloaded rigwarden.exe would run (elevated, when the program is).
// Bare names are taken from System32 only; PowerShell from its own folder
// there. A name with a folder in it is used as given.
//
// cmd.exe gets /D: without it, it first runs the AutoRun command of
// HKCU\Software\Microsoft\Command Processor, which any program of the user
// can set. And cmd looks for the tools its line names (ping, netsh, the
// commands after a pipe) in its current folder before PATH: System32 as that
// folder makes the first place it looks hold Windows' own tools, whichever
// folder the program was started from.
std::optional<ConsoleStart> consoleStart(const std::wstring& commandLine) {
    std::wstring first;
    size_t end = 0;  // just past the program's name in the line
    if (!commandLine.empty() && commandLine[0] == L'"') {
        const size_t close = commandLine.find(L'"', 1);
        if (close == std::wstring::npos) return std::nullopt;
        first = commandLine.substr(1, close - 1);
        end = close + 1;
    } else {
        end = std::min(commandLine.find_first_of(L" \t"), commandLine.size());
        first = commandLine.substr(0, end);
    }
    if (first.empty()) return std::nullopt;
    const std::wstring system = systemFolder();
    if (system.empty()) return std::nullopt;

    ConsoleStart start{first, commandLine, system};
    if (first.find_first_of(L"\\/:") == std::wstring::npos) {
        const std::wstring lower = lowerCase(first);
        if (lower == L"powershell" || lower == L"powershell.exe") {
            start.program = system + L"\\WindowsPowerShell\\v1.0\\powershell.exe";
        } else {
            if (lower.find(L'.') == std::wstring::npos) first += L".exe";
            start.program = system + L"\\" + first;
        }
    }
    const std::wstring name = lowerCase(start.program.substr(start.program.find_last_of(L"\\/:") + 1));
    if (name == L"cmd.exe") start.commandLine.insert(end, L" /D");
    return start;
}

std::unique_ptr<Console> makeConsole() {
    return std::make_unique<Win32Console>();
}

}  // namespace rgw::platform::win32
