#include "app/single_instance.hpp"

#include "common/run_log.hpp"

namespace rgw {

std::unique_ptr<platform::InstanceClaim> claimSingleInstance(platform::Instance& instance) {
    if (auto claim = instance.claim()) return claim;
    if (instance.askToShow())
        diagnostic("Rigwarden is running already: its window is shown instead");
    else
        diagnostic("Rigwarden is running already, and could not be asked to show its window");
    return nullptr;
}

}  // namespace rgw
