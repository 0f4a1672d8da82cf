// The platform's SHA-256 and randomness, against published test vectors.
#include "platform/crypto.hpp"

#include <gtest/gtest.h>

#include "common/text.hpp"

namespace rgw {
namespace {

std::string hexOf(const platform::Sha256Digest& d) {
    std::string s;
    for (uint8_t b : d) s += format("%02x", b);
    return s;
}

// FIPS 180-2 / NIST CAVS examples.
TEST(Crypto, Sha256MatchesPublishedVectors) {
    const struct {
        std::string input;
        const char* digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& c : cases) {
        const auto d = platform::sha256(c.input);
        ASSERT_TRUE(d);
        EXPECT_EQ(hexOf(*d), c.digest) << c.input.substr(0, 10);
    }
}

TEST(Crypto, RandomBytesDiffer) {
    uint8_t a[32] = {}, b[32] = {};
    ASSERT_TRUE(platform::randomBytes(a, sizeof a));
    ASSERT_TRUE(platform::randomBytes(b, sizeof b));
    EXPECT_NE(std::string(a, a + 32), std::string(b, b + 32));
    EXPECT_NE(std::string(a, a + 32), std::string(32, '\0'));
}

}  // namespace
}  // namespace rgw
