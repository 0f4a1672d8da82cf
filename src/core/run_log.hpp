#pragma once
// The run's own notes: the page address, start-up and shutdown steps and
// failures of the page host. They go to standard error (the address to
// standard output), and where the build keeps a log file, to it as well: a
// GUI program on Windows has no console, so the file is all that remains.
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace rgw {

namespace platform {
class AppendFile;
class Clock;
class Files;
}  // namespace platform

// A note on standard error and in the log file, if one is open.
void diagnostic(std::string_view text);
// A note for the log file only (what standard output carries already).
void logNote(std::string_view text);

// The text with each page token ("rgw=" and what follows) cut to its first
// four characters: the log file is readable by every program of the user.
std::string maskPageTokens(std::string_view text);

// What stays of a log of `content` when it is cut to at most `keep` bytes:
// its end, from the first whole line.
std::string_view logTail(std::string_view content, size_t keep);

// The log file rigwarden.log in the data folder. Opening it cuts it back to
// its last kKeepBytes when it has grown past kLimitBytes; while it is open,
// diagnostic() and logNote() write to it. One at a time.
class RunLog {
public:
    static constexpr size_t kLimitBytes = 512 * 1024;
    static constexpr size_t kKeepBytes = 256 * 1024;

    RunLog(platform::Files& files, platform::Clock& clock, const std::string& path);
    ~RunLog();
    RunLog(const RunLog&) = delete;
    RunLog& operator=(const RunLog&) = delete;

    bool open() const { return file_ != nullptr; }
    void write(std::string_view text);

private:
    platform::Clock& clock_;
    std::mutex mutex_;
    std::unique_ptr<platform::AppendFile> file_;
};

}  // namespace rgw
