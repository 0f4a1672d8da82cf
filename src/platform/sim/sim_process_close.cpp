// Simulated processes asked to close: one that closes on request quits at
// once; any other keeps running until it is ended.
#include "platform/sim/sim_machine.hpp"

namespace rgw::platform::sim {

bool SimProcesses::closeWindows(uint32_t pid) {
    std::lock_guard lock(mutex_);
    for (auto it = procs_.begin(); it != procs_.end(); ++it) {
        if (it->info.pid != pid) continue;
        m_.journal({{"kind", "close"}, {"pid", pid}, {"name", it->info.name}, {"closed", it->closesOnRequest}});
        if (it->closesOnRequest) procs_.erase(it);
        return true;
    }
    return false;
}

bool SimProcesses::waitForExit(uint32_t pid, uint32_t) {
    // Nothing ends on its own here, so waiting longer would change nothing.
    std::lock_guard lock(mutex_);
    for (const auto& p : procs_)
        if (p.info.pid == pid) return false;
    return true;
}

}  // namespace rgw::platform::sim
