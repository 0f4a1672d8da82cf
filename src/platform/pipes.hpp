#pragma once
// Client ends of local named pipes (\\.\pipe\<name>), as the Discord client's
// IPC endpoint is reached. Every call returns at once: nothing here waits for
// the other end to write.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace rgw::platform {

class PipeConnection {
public:
    virtual ~PipeConnection() = default;
    // Writes all bytes; false when the pipe is broken or the write failed.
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
