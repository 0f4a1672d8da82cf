#pragma once
// Randomness from the operating system and SHA-256, for anything that needs
// unguessable values or checks downloaded bytes. The Windows build uses CNG
// (BCrypt), the host build OpenSSL's libcrypto.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace rgw::platform {

// Fills n bytes from the system's cryptographic generator; false (and the
// bytes left unspecified) when it cannot deliver them.
bool randomBytes(uint8_t* out, size_t n);

using Sha256Digest = std::array<uint8_t, 32>;
// Empty when the hash provider is unavailable.
std::optional<Sha256Digest> sha256(std::string_view data);

}  // namespace rgw::platform
