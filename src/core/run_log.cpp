/*
 * Keeps a size-limited, timestamped log file and routes notes to it from anywhere in the program.
 * The free functions reach the open log through one shared pointer, which the constructor sets
 * last and the destructor clears. Locks are taken in one order, logMutex first and then the log's
 * own mutex_, so code that runs under mutex_ must not call logNote().
 */
#include "core/run_log.hpp"

#include <cstdio>

#include "common/text.hpp"
#include "platform/files.hpp"
#include "platform/system.hpp"

namespace rgw {

namespace {

std::mutex logMutex;
RunLog* current = nullptr;  // guarded by logMutex

// A log this much larger than it ever grows was not written by this program:
// start afresh rather than read it all.
constexpr uint64_t kReadCap = 64ull * 1024 * 1024;

bool tokenChar(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '_' ||
           c == '%';
}

}  // namespace

void logNote(std::string_view text) {
    std::lock_guard lock(logMutex);
    if (current) current->write(text);
}

void diagnostic(std::string_view text) {
    // The precision bounds the print, since a string_view need not end in a null byte.
    std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
    std::fflush(stderr);
    logNote(text);
}

std::string maskPageTokens(std::string_view text) {
    static constexpr std::string_view kKey = "rgw=";
    static constexpr size_t kShown = 4;
    std::string out;
    size_t at = 0;
    while (at < text.size()) {
        const size_t key = text.find(kKey, at);
        if (key == std::string_view::npos) break;
        size_t end = key + kKey.size();
        out.append(text.substr(at, end - at));
        const size_t start = end;
        while (end < text.size() && tokenChar(text[end])) ++end;
        // A value of up to four characters stays whole, without dots: "rgw=abcd" is unchanged,
        // while "rgw=abcdef&x" becomes "rgw=abcd...&x".
        if (end - start > kShown) {
            out.append(text.substr(start, kShown));
            out.append("...");
        } else {
            out.append(text.substr(start, end - start));
        }
        at = end;
    }
    out.append(text.substr(at));
    return out;
}

std::string_view logTail(std::string_view content, size_t keep) {
    if (content.size() <= keep) return content;
    std::string_view tail = content.substr(content.size() - keep);
    // The cut lands inside a line unless the byte before it ends one.
    if (content[content.size() - keep - 1] == '\n') return tail;
    // With content "ab\ncd\n" and keep 4 the tail is "\ncd\n", and "cd\n" stays. A tail without a
    // line end holds no whole line, so nothing stays.
    const size_t lineEnd = tail.find('\n');
    return lineEnd == std::string_view::npos ? std::string_view() : tail.substr(lineEnd + 1);
}

RunLog::RunLog(platform::Files& files, platform::Clock& clock, const std::string& path) : clock_(clock) {
    const platform::PathStatus st = files.status(path);
    if (st.error != platform::FileError::None) return;  // there, but its size cannot be read: leave it be
    if (st.type == platform::PathType::Directory) return;
    if (st.type == platform::PathType::File && st.size > kLimitBytes) {
        if (st.size > kReadCap) {
            if (files.write(path, std::string()) != platform::FileError::None) return;
        } else {
            platform::FileError err = platform::FileError::None;
            auto old = files.read(path, &err);
            if (!old) return;  // a log that cannot be read is not cut, nor written over
            if (writeFileAtomic(files, path, std::string(logTail(*old, kKeepBytes))) != platform::FileError::None)
                return;
        }
    }
    platform::FileError err = platform::FileError::None;
    file_ = files.openAppend(path, &err);
    if (!file_) return;
    // Published only once the file is open; each earlier return leaves the object closed and
    // logNote() without it.
    std::lock_guard lock(logMutex);
    current = this;
}

RunLog::~RunLog() {
    std::lock_guard lock(logMutex);
    // The lock waits for a note still being written through current. The comparison keeps a log
    // that has since taken over in place.
    if (current == this) current = nullptr;
}

void RunLog::write(std::string_view text) {
    if (!file_) return;
    const platform::LocalTime t = clock_.local(clock_.unixNow());
    std::string line = format("%04d-%02d-%02d %02d:%02d:%02d  ", t.year, t.month, t.day, t.hour, t.minute, t.second);
    // Masking comes first, then line breaks become spaces, so each note stays on one line of the
    // file.
    for (char c : maskPageTokens(text)) line += (c == '\r' || c == '\n') ? ' ' : c;
    line += "\r\n";
    std::lock_guard lock(mutex_);
    file_->write(line);
}

}  // namespace rgw
