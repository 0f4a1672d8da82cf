#pragma once
// Frame rates from RivaTuner Statistics Server's shared memory
// ("RTSSSharedMemoryV2"), read strictly inside the mapped view.
#include <cstdint>
#include <span>

namespace rgw::games {

inline constexpr const char* kRtssMapping = "RTSSSharedMemoryV2";

// Byte offsets of RTSS's published header and application entry.
namespace rtss {
inline constexpr size_t kSignature = 0, kAppEntrySize = 8, kAppArrOffset = 12, kAppArrSize = 16, kHeaderSize = 20;
inline constexpr size_t kPid = 0, kTime0 = 268, kTime1 = 272, kFrames = 276, kFrameTime = 280, kEntryMin = 284;
}  // namespace rtss

// The first positive frame rate of the entry of pid (0: any entry); 0 when
// the view is not RTSS's, is cut short, or holds no such entry.
double rtssFrameRate(std::span<const uint8_t> view, uint32_t pid);

}  // namespace rgw::games
