// The host build's randomness and SHA-256: OpenSSL's libcrypto.
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <climits>

#include "platform/crypto.hpp"

namespace rgw::platform {

// A failure in a later chunk leaves the earlier ones written in out, so the buffer counts as
// filled only on true; n == 0 succeeds at once.
bool randomBytes(uint8_t* out, size_t n) {
    while (n > 0) {
        // RAND_bytes takes its count as an int.
        const int chunk = n > INT_MAX ? INT_MAX : static_cast<int>(n);
        if (RAND_bytes(out, chunk) != 1) return false;
        out += chunk;
        n -= static_cast<size_t>(chunk);
    }
    return true;
}

std::optional<Sha256Digest> sha256(std::string_view data) {
    Sha256Digest d{};
    unsigned int len = 0;
    if (EVP_Digest(data.data(), data.size(), d.data(), &len, EVP_sha256(), nullptr) != 1 || len != d.size())
        return std::nullopt;
    return d;
}

}  // namespace rgw::platform
