#pragma once
// Running processes, and hidden console commands.
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace rgw::platform {

struct ProcessInfo {
    uint32_t pid = 0;
    std::string name;  // image name, e.g. "steam.exe"
    std::string path;  // full image path, empty when it cannot be read
    uint64_t workingSet = 0;
    // Opened for query and memory read, and its counters read. Processes of
    // other accounts and protected ones are not, and the tools leave them alone.
    bool readable = true;
};

class Processes {
public:
    virtual ~Processes() = default;
    virtual std::vector<ProcessInfo> list() = 0;
    virtual bool trimWorkingSet(uint32_t pid) = 0;
    // Ends the process with exit code 0. On failure, *error (when given) gets
    // the system's text for why.
    virtual bool terminate(uint32_t pid, std::string* error = nullptr) = 0;

    // ---- The game watcher's reads: both open the process with limited query
    // rights only, which most processes of other accounts grant too.
    // Kernel plus user time in 100 ns units; empty when the process cannot be opened.
    virtual std::optional<uint64_t> cpuTime(uint32_t pid) = 0;
    // The full image path (Windows form); empty when it cannot be read.
    virtual std::string imagePath(uint32_t pid) = 0;
    // ---- Discord protection: closing a program politely
    // Asks every top-level window of the process to close (WM_CLOSE); false
    // when it has none that could be asked.
    virtual bool closeWindows(uint32_t pid) {
        (void)pid;
        return false;
    }
    // Waits up to ms for the process to end; true once it has ended (or is gone).
    virtual bool waitForExit(uint32_t pid, uint32_t ms) {
        (void)ms;
        for (const auto& p : list())
            if (p.pid == pid) return false;
        return true;
    }
};

class Console {
public:
    virtual ~Console() = default;
    // Runs a complete command line hidden. Appends what it prints to *output
    // when output is given, as UTF-8 (decodeConsoleOutput: UTF-16 or the
    // console's code page). Returns the exit code, -1 when it could not start,
    // 259 when it still runs after the time limit. The limit bounds the whole
    // run, the reading of the output included: a command that holds its output
    // open past the limit gives what it printed so far and 259.
    //
    // When *stop (if given) is or becomes true, run returns within moments
    // what a time limit reached now would give; the command is left running
    // on its own.
    virtual int run(const std::string& commandLine, std::string* output, uint32_t timeoutMs,
                    const std::atomic<bool>* stop = nullptr) = 0;

    // Starts the program itself (no shell in between), hidden, with the
    // command line programCommandLine (command_line.hpp) builds. Standard output and error go to
    // *output (when given) up to kProgramOutputCap bytes; more is read and
    // dropped. At the time limit, or once *stop (when given) is true, the
    // process is ended with exit code 1. Returns the exit code, -1 when it
    // could not be started.
    virtual int runProgram(const std::string& exe, const std::vector<std::string>& args, std::string* output,
                           uint32_t timeoutMs, const std::atomic<bool>* stop = nullptr) {
        (void)exe, (void)args, (void)output, (void)timeoutMs, (void)stop;
        return -1;
    }
};

inline constexpr size_t kProgramOutputCap = 1048576;

}  // namespace rgw::platform
