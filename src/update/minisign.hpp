#pragma once
// Ed25519 signatures in minisign's format: the release signature that proves
// an update was made by Rigwarden's maker. Verification uses libsodium.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rgw::minisign {

struct PublicKey {
    std::array<uint8_t, 8> keyId{};
    std::array<uint8_t, 32> key{};
};

// A public key as minisign writes it: the base64 line ("RWQ..."), alone or
// after its "untrusted comment:" line. Empty when it is not one.
std::optional<PublicKey> parsePublicKey(std::string_view text);

enum class Result { Valid, Malformed, UnknownKey, BadSignature };

// Checks a .minisig text over data against the keys: the key id must name one
// of them, the signature (plain or BLAKE2b-prehashed) must verify, and so must
// the global signature over the signature and the trusted comment. When the
// result is Valid and trustedComment is given, it receives that comment (the
// text after "trusted comment: "), which the key's owner signed.
Result verify(std::string_view data, std::string_view signatureText, const std::vector<PublicKey>& keys,
              std::string* trustedComment = nullptr);

// Ed25519 over a message (libsodium); exposed for the published test vectors.
bool ed25519Verify(const uint8_t* signature64, std::string_view message, const uint8_t* publicKey32);

}  // namespace rgw::minisign
