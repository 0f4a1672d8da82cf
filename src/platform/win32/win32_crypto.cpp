// Randomness and SHA-256 from Windows' CNG (bcrypt.dll).
#include <windows.h>
// after windows.h
#include <bcrypt.h>

#include <climits>

#include "platform/crypto.hpp"

namespace rgw::platform {

namespace {

struct Algorithm {
    BCRYPT_ALG_HANDLE h = nullptr;
    ~Algorithm() {
        if (h) BCryptCloseAlgorithmProvider(h, 0);
    }
};

struct Hash {
    BCRYPT_HASH_HANDLE h = nullptr;
    ~Hash() {
        if (h) BCryptDestroyHash(h);
    }
};

bool ok(NTSTATUS s) {
    return s >= 0;
}

}  // namespace

bool randomBytes(uint8_t* out, size_t n) {
    while (n > 0) {
        const ULONG chunk = n > ULONG_MAX ? ULONG_MAX : static_cast<ULONG>(n);
        if (!ok(BCryptGenRandom(nullptr, out, chunk, BCRYPT_USE_SYSTEM_PREFERRED_RNG))) return false;
        out += chunk;
        n -= chunk;
    }
    return true;
}

std::optional<Sha256Digest> sha256(std::string_view data) {
    Algorithm alg;
    if (!ok(BCryptOpenAlgorithmProvider(&alg.h, BCRYPT_SHA256_ALGORITHM, nullptr, 0))) return std::nullopt;
    Hash hash;
    if (!ok(BCryptCreateHash(alg.h, &hash.h, nullptr, 0, nullptr, 0, 0))) return std::nullopt;
    const auto* p = reinterpret_cast<const UCHAR*>(data.data());
    size_t left = data.size();
    while (left > 0) {
        const ULONG chunk = left > ULONG_MAX ? ULONG_MAX : static_cast<ULONG>(left);
        if (!ok(BCryptHashData(hash.h, const_cast<PUCHAR>(p), chunk, 0))) return std::nullopt;
        p += chunk;
        left -= chunk;
    }
    Sha256Digest d{};
    if (!ok(BCryptFinishHash(hash.h, d.data(), static_cast<ULONG>(d.size()), 0))) return std::nullopt;
    return d;
}

}  // namespace rgw::platform
