#pragma once
// A TCP listener on the loopback address 127.0.0.1 only (never any other
// interface), for a browser's redirect back to the program.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace rgw::platform {

class LoopbackConnection {
public:
    virtual ~LoopbackConnection() = default;
    // Waits up to timeoutMs for bytes and returns what arrived (at most max);
    // an empty text when the peer closed; empty optional on time-out or error.
    virtual std::optional<std::string> receive(size_t max, uint32_t timeoutMs) = 0;
    // Sends the whole answer, then ends the sending side (the peer reads to its end).
    virtual bool send(std::string_view bytes) = 0;
};

class LoopbackListener {
public:
    virtual ~LoopbackListener() = default;
    // Waits up to timeoutMs for one connection; null when none came.
    virtual std::unique_ptr<LoopbackConnection> accept(uint32_t timeoutMs) = 0;
};

class Loopback {
public:
    virtual ~Loopback() = default;
    // Listens on 127.0.0.1:port with a backlog of 1; null when the port is
    // taken (on Windows the bind is exclusive, so no other program can share it).
    virtual std::unique_ptr<LoopbackListener> listen(uint16_t port) = 0;
};

Loopback& unavailableLoopback();

}  // namespace rgw::platform
