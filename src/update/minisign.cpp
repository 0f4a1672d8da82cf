#include "update/minisign.hpp"

#include <sodium.h>

#include <cstring>

#include "common/text.hpp"

namespace rgw::minisign {

namespace {

// The non-empty lines of a short text, CR LF or LF ended; at most `max` of them.
std::vector<std::string_view> lines(std::string_view text, size_t max) {
    std::vector<std::string_view> out;
    while (!text.empty() && out.size() <= max) {
        const size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!line.empty()) out.push_back(line);
        if (nl == std::string_view::npos) break;
        text.remove_prefix(nl + 1);
    }
    return out;
}

// Exactly n bytes of standard base64 (padding allowed), else empty.
std::optional<std::vector<uint8_t>> base64(std::string_view text, size_t n) {
    if (text.size() > 4 * ((n + 2) / 3)) return std::nullopt;
    std::vector<uint8_t> out(n);
    size_t len = 0;
    const char* end = nullptr;
    if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &len, &end,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        len != n || end != text.data() + text.size())
        return std::nullopt;
    return out;
}

constexpr std::string_view kUntrusted = "untrusted comment:";
constexpr std::string_view kTrusted = "trusted comment: ";

}  // namespace

bool ed25519Verify(const uint8_t* signature64, std::string_view message, const uint8_t* publicKey32) {
    if (sodium_init() < 0) return false;
    return crypto_sign_verify_detached(signature64, reinterpret_cast<const unsigned char*>(message.data()),
                                       message.size(), publicKey32) == 0;
}

std::optional<PublicKey> parsePublicKey(std::string_view text) {
    if (text.size() > 1024) return std::nullopt;
    auto ls = lines(text, 2);
    if (ls.size() == 2 && startsWith(ls[0], kUntrusted)) ls.erase(ls.begin());
    if (ls.size() != 1) return std::nullopt;
    std::string_view line = ls[0];
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    const auto raw = base64(line, 42);
    if (!raw || (*raw)[0] != 'E' || (*raw)[1] != 'd') return std::nullopt;
    PublicKey k;
    std::memcpy(k.keyId.data(), raw->data() + 2, 8);
    std::memcpy(k.key.data(), raw->data() + 10, 32);
    return k;
}

Result verify(std::string_view data, std::string_view signatureText, const std::vector<PublicKey>& keys,
              std::string* trustedComment) {
    if (signatureText.size() > 4096) return Result::Malformed;
    const auto ls = lines(signatureText, 4);
    if (ls.size() != 4 || !startsWith(ls[0], kUntrusted) || !startsWith(ls[2], kTrusted)) return Result::Malformed;
    const auto sig = base64(ls[1], 74);
    const auto global = base64(ls[3], 64);
    if (!sig || !global) return Result::Malformed;
    const bool prehashed = (*sig)[0] == 'E' && (*sig)[1] == 'D';
    if (!prehashed && !((*sig)[0] == 'E' && (*sig)[1] == 'd')) return Result::Malformed;
    const PublicKey* key = nullptr;
    for (const auto& k : keys)
        if (std::memcmp(k.keyId.data(), sig->data() + 2, 8) == 0) key = &k;
    if (!key) return Result::UnknownKey;
    if (sodium_init() < 0) return Result::BadSignature;

    std::string message;
    if (prehashed) {
        unsigned char digest[crypto_generichash_BYTES_MAX];
        if (crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(data.data()), data.size(),
                               nullptr, 0) != 0)
            return Result::BadSignature;
        message.assign(reinterpret_cast<const char*>(digest), sizeof digest);
    } else {
        message.assign(data);
    }
    const uint8_t* signature = sig->data() + 10;
    if (!ed25519Verify(signature, message, key->key.data())) return Result::BadSignature;
    // The trusted comment is signed together with the signature itself.
    const std::string_view comment = ls[2].substr(kTrusted.size());
    std::string trusted(reinterpret_cast<const char*>(signature), 64);
    trusted.append(comment);
    if (!ed25519Verify(global->data(), trusted, key->key.data())) return Result::BadSignature;
    if (trustedComment) trustedComment->assign(comment);
    return Result::Valid;
}

}  // namespace rgw::minisign
