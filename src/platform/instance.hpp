#pragma once
// One Rigwarden per user at a time. The first start holds a claim for its
// whole run; a later start asks it to show its window and ends, so two runs
// never share a quarantine session or save over each other's data files.
#include <memory>

namespace rgw::platform {

// Held for the run: the claim ends when this is destroyed, or with the
// process however it ends (a crashed run never blocks the next start).
class InstanceClaim {
public:
    virtual ~InstanceClaim() = default;
};

class Instance {
public:
    virtual ~Instance() = default;
    // The claim for this user, or null when another run holds it. A name
    // taken by another program that will not let us have it counts as
    // another run too.
    virtual std::unique_ptr<InstanceClaim> claim() = 0;
    // Asks the run that holds the claim to show its window, as the tray's
    // "Show" does; it acts at its next message pump, never waiting on this
    // call. False when the request could not be handed over.
    virtual bool askToShow() = 0;
};

// For platforms put together without one (tests): every claim is granted.
Instance& unavailableInstance();

}  // namespace rgw::platform
