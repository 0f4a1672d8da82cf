#pragma once
// One Rigwarden per user: the claim the start-up takes before anything else.
#include <cstdint>
#include <memory>

#include "platform/instance.hpp"

namespace rgw {

// Claims the one run of this user. When another run holds it, asks that run
// to show its window and returns null: this start then ends with exit code 0,
// before it has read or written any data file.
// waitMs: how long to keep trying first, for a start that replaces a run
// which is ending (the restart as administrator).
std::unique_ptr<platform::InstanceClaim> claimSingleInstance(platform::Instance& instance, uint32_t waitMs = 0);

// How long a restarted run waits for the one it replaces: that one's Exit
// ends within 2 s, so this leaves room for a slow PC.
inline constexpr uint32_t kRestartWaitMs = 10'000;

}  // namespace rgw
