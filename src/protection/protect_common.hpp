#pragma once
// What every part of Discord protection shares: the event channel to the
// tab page, path and text helpers, capped reads and atomic writes.
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.hpp"

namespace rgw::protection {

// Finished {"type":"dp",...} messages waiting for the host loop to post them.
class ProtectionEvents {
public:
    using Sink = std::function<void(const std::string& title, const std::string& body)>;
    static constexpr size_t kMaxWaiting = 500;

    void push(const std::string& ev, const std::string& payload);  // any thread
    void setNoticeSink(Sink sink);
    void notify(const std::string& title, const std::string& body);  // the sink runs outside the lock
    // Hands every waiting message to post, oldest first (the host loop only).
    void drain(const std::function<void(const std::string&)>& post);
    size_t waiting();

private:
    std::mutex mutex_;
    std::deque<std::string> queue_;
    Sink sink_;
};

// '/' becomes '\'; trailing backslashes go, except a drive root's.
std::string normalisePath(std::string_view path);
// path is base or lies below it (whole names, case ignored); false when either is empty.
bool isUnder(std::string_view path, std::string_view base);
bool samePath(std::string_view a, std::string_view b);
// A full drive path ("X:\...") without "." or ".." parts.
bool isPlainFullPath(std::string_view path);

// FNV-1a, 64 bits; seed chains one text after another.
uint64_t fnv1a(std::string_view bytes, uint64_t seed = 14695981039346656037ULL);

std::string sizeText(uint64_t bytes);
// "YYYY-MM-DD HH:MM" in local time; empty for 0.
std::string timeText(platform::Clock& clock, int64_t unixSeconds);

// Reads at most maxBytes; false when the file cannot be opened or a non-empty
// file gave nothing.
bool readFileCapped(platform::Files& files, const std::string& path, uint64_t maxBytes, std::string& bytes,
                    bool* truncated = nullptr);
// Temporary file beside the target, moved over it; a read-only, hidden or
// system target is made plain first. The target is never left cut short.
platform::FileError writeProtectedFile(platform::Files& files, const std::string& path, const std::string& bytes);

// The Windows error code a file error stands for, for messages that name one.
unsigned windowsErrorCode(platform::FileError e);

// The four Discord flavors, in the order they are looked for.
inline constexpr const char* kFlavors[] = {"Discord", "DiscordPTB", "DiscordCanary", "DiscordDevelopment"};

}  // namespace rgw::protection
