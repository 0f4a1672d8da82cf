#pragma once
// One Rigwarden per user: the claim the start-up takes before anything else.
#include <memory>

#include "platform/instance.hpp"

namespace rgw {

// Claims the one run of this user. When another run holds it, asks that run
// to show its window and returns null: this start then ends with exit code 0,
// before it has read or written any data file.
std::unique_ptr<platform::InstanceClaim> claimSingleInstance(platform::Instance& instance);

}  // namespace rgw
