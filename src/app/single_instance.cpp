/*
 * Retries the per-user claim every 100 ms until waitMs has passed, then asks the run that holds it
 * to show its window.
 */
#include "app/single_instance.hpp"

#include <chrono>
#include <thread>

#include "core/run_log.hpp"

namespace rgw {

std::unique_ptr<platform::InstanceClaim> claimSingleInstance(platform::Instance& instance, uint32_t waitMs) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        if (auto claim = instance.claim()) return claim;
        // Checked after the attempt, so a waitMs of 0 still tries once.
        if (std::chrono::steady_clock::now() >= until) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (instance.askToShow())
        diagnostic("Rigwarden is running already: its window is shown instead");
    else
        diagnostic("Rigwarden is running already, and could not be asked to show its window");
    return nullptr;
}

}  // namespace rgw
