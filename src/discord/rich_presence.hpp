#pragma once
// Discord rich presence over the Discord client's local IPC pipe.
#include <cstddef>
#include <cstdint>
#include <string>

namespace rgw {

struct App;

namespace discord {

inline constexpr uint32_t kPresenceIntervalMs = 15000;
inline constexpr uint32_t kMaxFrameBytes = 65536;
// What one pass reads from the pipe at most: Discord's replies to a handshake
// and an activity are a few frames of a few hundred bytes.
inline constexpr int kDrainFramesPerPass = 32;
inline constexpr size_t kDrainBytesPerPass = 2 * (8 + size_t{kMaxFrameBytes});
inline constexpr const char* kPresenceState = "Keeping the rig clean and quick";

// The SET_ACTIVITY payload for one update.
std::string activityPayload(uint32_t nonce, uint32_t pid, long long startTime);
// An 8-byte frame header: op code and length, little-endian.
std::string frameHeader(uint32_t op, uint32_t length);

}  // namespace discord

// Called by the host loop on every pass; returns at once unless it writes.
void richPresenceTick(App& app);
// Closes the pipe when open (program exit).
void richPresenceClose(App& app);

}  // namespace rgw
