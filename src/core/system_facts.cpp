/*
 * Computes the used share of the disk, truncated, with 0 for no total.
 */
#include "core/system_facts.hpp"

namespace rgw {

int SystemFacts::diskUsedPercent() const {
    if (diskTotal == 0) return 0;
    // A third free leaves 66.67, which the cast cuts to 66.
    return static_cast<int>(100.0 - static_cast<double>(diskFree) * 100.0 / static_cast<double>(diskTotal));
}

}  // namespace rgw
