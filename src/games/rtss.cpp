/*
 * Walks the application entries of a shared memory view and returns the first usable frame rate.
 * The header's signature, sizes and offset are checked before the walk relies on them.
 */
#include "games/rtss.hpp"

namespace rgw::games {

namespace {

// Reads the lowest byte first: 01 02 00 00 gives 513. It checks no bounds, so the caller must have
// at + 4 bytes in the view.
uint32_t dword(std::span<const uint8_t> v, size_t at) {
    return static_cast<uint32_t>(v[at]) | static_cast<uint32_t>(v[at + 1]) << 8 |
           static_cast<uint32_t>(v[at + 2]) << 16 | static_cast<uint32_t>(v[at + 3]) << 24;
}

}  // namespace

double rtssFrameRate(std::span<const uint8_t> view, uint32_t pid) {
    using namespace rtss;
    if (view.size() < kHeaderSize) return 0;
    const uint32_t sig = dword(view, kSignature);
    if (sig != 0x52545353u && sig != 0x53535452u) return 0;
    // Held in 64 bits so that offset + i * entrySize cannot wrap round.
    const uint64_t entrySize = dword(view, kAppEntrySize), offset = dword(view, kAppArrOffset);
    const uint64_t count = dword(view, kAppArrSize);
    if (entrySize < 280 || entrySize < kEntryMin || offset >= 65536 || count >= 256) return 0;
    for (uint64_t i = 0; i < count; ++i) {
        const uint64_t at = offset + i * entrySize;
        // Every field read lies inside the view: a foreign or cut mapping ends the walk.
        if (at + kEntryMin > view.size()) return 0;
        const uint32_t entryPid = dword(view, at + kPid);
        if (entryPid == 0 || (pid != 0 && entryPid != pid)) continue;
        const uint32_t t0 = dword(view, at + kTime0), t1 = dword(view, at + kTime1);
        const uint32_t frames = dword(view, at + kFrames), frameTime = dword(view, at + kFrameTime);
        double fps = 0;
        // 120 frames between 1000 and 2000 ms give 120; otherwise a frame time of 8000 µs gives
        // 125.
        if (t1 > t0 && t0 != 0)
            fps = 1000.0 * frames / static_cast<double>(t1 - t0);  // times in ms
        else if (frameTime != 0)
            fps = 1000000.0 / frameTime;  // last frame time in µs
        if (fps > 0) return fps;
    }
    return 0;
}

}  // namespace rgw::games
