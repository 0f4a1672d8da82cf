#pragma once
// Client ends of local named pipes (\\.\pipe\<name>), as the Discord client's
// IPC endpoint is reached. Any local program may serve such a name, so
// nothing here waits on the other end: reads take only what is waiting, and a
// write the other end does not take within kPipeWriteLimitMs fails.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace rgw::platform {

// How long a write may wait for the other end to take its bytes.
inline constexpr uint32_t kPipeWriteLimitMs = 50;

class PipeConnection {
public:
    virtual ~PipeConnection() = default;
    // Writes all bytes, waiting at most kPipeWriteLimitMs for the other end to
    // take them; false when the pipe is broken, the write failed or the limit
    // passed. After false, part of the bytes may have gone: drop the pipe.
    virtual bool write(std::string_view bytes) = 0;
    // Bytes that can be read now without waiting; empty when the pipe is broken.
    virtual std::optional<uint32_t> available() = 0;
    // Up to max bytes that are waiting, left in the pipe; empty when broken.
    virtual std::optional<std::string> peek(size_t max) = 0;
    // Exactly n bytes; call only with n at most available(). False on failure.
    virtual bool read(std::string& out, size_t n) = 0;
};

class Pipes {
public:
    virtual ~Pipes() = default;
    // Opens an existing pipe for reading and writing, unshared; null when
    // no such pipe exists or it cannot be opened.
    virtual std::unique_ptr<PipeConnection> openExisting(const std::string& name) = 0;
};

// A machine without named pipes: nothing opens.
Pipes& unavailablePipes();

}  // namespace rgw::platform
