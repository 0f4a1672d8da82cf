// The RTSS shared-memory reader over any view: it never reads outside the
// view (ASan guards the exact copy), and gives a finite, non-negative rate.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "games/rtss.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An exact-size copy, so a read one byte past the view's end is caught.
    auto view = std::make_unique<uint8_t[]>(size);
    if (size) std::memcpy(view.get(), data, size);
    uint32_t pid = 0;
    if (size >= 4) std::memcpy(&pid, data + size - 4, 4);
    for (uint32_t p : {0u, pid}) {
        const double fps = rgw::games::rtssFrameRate({view.get(), size}, p);
        if (!std::isfinite(fps) || fps < 0) std::abort();
    }
    return 0;
}
