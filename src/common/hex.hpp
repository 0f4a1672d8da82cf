#pragma once
// Bytes as hexadecimal text: digests, random names and protocol state.
#include <cstddef>
#include <cstdint>
#include <string>

namespace rgw {

// Two digits per byte, lower case unless upper.
inline std::string hexOf(const uint8_t* bytes, size_t n, bool upper = false) {
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string out;
    out.reserve(n * 2);
    for (size_t i = 0; i < n; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

}  // namespace rgw
