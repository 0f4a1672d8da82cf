#pragma once
// The simulated PC's named pipes and loopback listener.
//   pipes/<name>   a Unix socket standing for \\.\pipe\<name>: a check (or a
//                  test) serves it to play the Discord client's IPC endpoint
// The loopback listener is a real TCP socket on 127.0.0.1, so a check can
// call it with curl; machine.json "loopbackPorts" maps a port the program asks
// for to the one really used ({"17891": 0}: any free port), and the journal
// names both.
#include "platform/loopback.hpp"
#include "platform/pipes.hpp"

namespace rgw::platform::sim {

class SimMachine;

class SimPipes final : public Pipes {
public:
    explicit SimPipes(SimMachine& m) : m_(m) {}
    std::unique_ptr<PipeConnection> openExisting(const std::string& name) override;

private:
    SimMachine& m_;
};

class SimLoopback final : public Loopback {
public:
    explicit SimLoopback(SimMachine& m) : m_(m) {}
    std::unique_ptr<LoopbackListener> listen(uint16_t port) override;

private:
    SimMachine& m_;
};

}  // namespace rgw::platform::sim
