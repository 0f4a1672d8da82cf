/*
 * Carries messages from worker threads to the host loop and gives the protection code one way to
 * compare paths, read and write files and word sizes, times and errors. Events are wrapped as JSON
 * text and queued until the host loop drains them, while notices skip the queue and go straight to
 * a sink. One mutex guards both queue and sink, and it is released before any callback runs. The
 * path tests normalise both sides first, so slash style and trailing backslashes don't affect the
 * result.
 */
#include "protection/protect_common.hpp"

#include <cctype>
#include <utility>

#include "common/name_compare.hpp"
#include "common/text.hpp"
#include "protection/protect_json.hpp"

namespace rgw::protection {

using platform::FileError;

void ProtectionEvents::push(const std::string& ev, const std::string& payload) {
    std::string msg =
        "{\"type\":\"dp\",\"ev\":" + dpQuote(ev) + ",\"payload\":" + (payload.empty() ? "{}" : payload) + "}";
    std::lock_guard lock(mutex_);
    // The oldest message gives way, so a host loop that stops draining costs old events, not ever
    // more memory.
    if (queue_.size() > kMaxWaiting) queue_.pop_front();
    queue_.push_back(std::move(msg));
}

void ProtectionEvents::setNoticeSink(Sink sink) {
    std::lock_guard lock(mutex_);
    sink_ = std::move(sink);
}

void ProtectionEvents::notify(const std::string& title, const std::string& body) {
    // Copied under the lock and called after it: a sink that itself calls push or notify would
    // otherwise block on this mutex.
    Sink sink;
    {
        std::lock_guard lock(mutex_);
        sink = sink_;
    }
    if (sink) sink(title, body);
}

void ProtectionEvents::drain(const std::function<void(const std::string&)>& post) {
    std::deque<std::string> out;
    {
        std::lock_guard lock(mutex_);
        // The swap empties the queue in one step; messages pushed while post runs wait for the
        // next drain.
        out.swap(queue_);
    }
    for (const auto& m : out) post(m);
}

size_t ProtectionEvents::waiting() {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

uint64_t fnv1a(std::string_view bytes, uint64_t h) {
    for (const char c : bytes) {
        // The cast matters where char is signed: a byte from 0x80 up would be sign-extended and
        // flip the upper bits of the hash.
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ULL;
    }
    return h;
}

std::string normalisePath(std::string_view path) {
    std::string p(path);
    for (char& c : p)
        if (c == '/') c = '\\';
    while (p.size() > 3 && p.back() == '\\') p.pop_back();
    return p;
}

bool samePath(std::string_view a, std::string_view b) {
    return sameName(normalisePath(a), normalisePath(b));
}

bool isUnder(std::string_view path, std::string_view base) {
    if (path.empty() || base.empty()) return false;
    const std::string p = normalisePath(path), b = normalisePath(base);
    if (p.size() < b.size()) return false;
    if (!sameName(std::string_view(p).substr(0, b.size()), b)) return false;
    // The prefix must end at a name boundary: C:\DiscordPTB starts with C:\Discord, but its next
    // character is P, not a backslash. A drive root base already ends in one.
    return p.size() == b.size() || p[b.size()] == '\\' || b.back() == '\\';
}

bool isPlainFullPath(std::string_view path) {
    if (path.size() < 3 || !std::isalpha(static_cast<unsigned char>(path[0])) || path[1] != ':' || path[2] != '\\')
        return false;
    // An empty part means a doubled backslash, and a colon past the drive would name an alternate
    // data stream. Forward slashes are refused, not converted, so callers pass the path in
    // backslash form.
    for (const auto& part : split(path.substr(3), '\\'))
        if (part.empty() || part == "." || part == ".." || part.find_first_of("/:") != std::string::npos) return false;
    return true;
}

std::string sizeText(uint64_t bytes) {
    if (bytes < 1024) return format("%llu B", static_cast<unsigned long long>(bytes));
    if (bytes < 1048576) return format("%.1f KB", static_cast<double>(bytes) / 1024.0);
    return format("%.1f MB", static_cast<double>(bytes) / 1048576.0);
}

std::string timeText(platform::Clock& clock, int64_t unixSeconds) {
    if (unixSeconds == 0) return "";
    const platform::LocalTime t = clock.local(unixSeconds);
    return format("%04d-%02d-%02d %02d:%02d", t.year, t.month, t.day, t.hour, t.minute);
}

bool readFileCapped(platform::Files& files, const std::string& path, uint64_t maxBytes, std::string& bytes,
                    bool* truncated) {
    bool cut = false;
    auto data = files.readCapped(path, maxBytes, &cut);
    // Set before the failure return, so the caller's flag is written either way, while bytes keeps
    // its old content on failure.
    if (truncated) *truncated = cut;
    if (!data) return false;
    bytes = std::move(*data);
    return true;
}

FileError writeProtectedFile(platform::Files& files, const std::string& path, const std::string& bytes) {
    if (files.type(path) == platform::PathType::File) files.clearAttributes(path);
    return platform::writeFileAtomic(files, path, bytes);
}

unsigned windowsErrorCode(FileError e) {
    switch (e) {
        case FileError::None: return 0;
        case FileError::NotFound: return 2;        // ERROR_FILE_NOT_FOUND
        case FileError::AccessDenied: return 5;    // ERROR_ACCESS_DENIED
        case FileError::AlreadyExists: return 80;  // ERROR_FILE_EXISTS
        case FileError::DiskFull: return 112;      // ERROR_DISK_FULL
        case FileError::InvalidPath: return 123;   // ERROR_INVALID_NAME
        case FileError::LinkOnTheWay: return 448;  // ERROR_UNTRUSTED_MOUNT_POINT
        case FileError::InUse: return 32;          // ERROR_SHARING_VIOLATION
        case FileError::Other: break;
    }
    return 31;  // ERROR_GEN_FAILURE
}

}  // namespace rgw::protection
