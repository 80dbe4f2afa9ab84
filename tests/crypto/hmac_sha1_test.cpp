/*
 * Checks HMAC-SHA1 in three ways, each run once on the portable SHA-1 block function and once on
 * the accelerated one. The first is the published RFC 2202 vectors. The second compares against
 * OpenSSL's HMAC over a grid of key and message lengths. The third checks that an empty key gives
 * the same MAC as 64 zero bytes. Each check goes through Mac, which hands the vectors' pointers
 * and sizes to HmacSha1 and returns the digest as lower-case hex, the same form as the expected
 * strings.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <random>
#include <string>
#include <vector>

#include "tests/crypto/crypto_test_support.h"
#include "vexorlib/crypto/hmac_sha1.h"

namespace vexor {
namespace {

using test::FromHex;
using test::ToHex;

std::string Mac(const std::vector<uint8_t>& key, const std::vector<uint8_t>& message) {
    uint8_t mac[kSha1DigestSize];
    HmacSha1(key.data(), key.size(), message.data(), message.size(), mac);
    return ToHex(mac, sizeof(mac));
}

std::vector<uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

// One published case: key bytes, message bytes and the expected 20-byte MAC as 40 hex digits.
struct Rfc2202Case {
    std::vector<uint8_t> key;
    std::vector<uint8_t> message;
    const char* mac;
};

// An empty subclass, so TEST_P has a suite name of its own that VEXOR_ON_EACH_SHA1_PATH can
// instantiate for both paths.
class HmacSha1Test : public test::OnEachSha1Path {};

// RFC 2202 section 3, all seven (case 5 with the full, untruncated MAC).
TEST_P(HmacSha1Test, Rfc2202Vectors) {
    // Keys of 20, 4, 20, 25, 20, 80 and 80 bytes. The last two are longer than the 64-byte block,
    // so they exercise the branch where the key is first hashed.
    const std::vector<Rfc2202Case> cases = {
        {std::vector<uint8_t>(20, 0x0b), Bytes("Hi There"),
         "b617318655057264e28bc0b6fb378c8ef146be00"},
        {Bytes("Jefe"), Bytes("what do ya want for nothing?"),
         "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
        {std::vector<uint8_t>(20, 0xaa), std::vector<uint8_t>(50, 0xdd),
         "125d7342b9ac11cd91a39af48aa17b4f63f175d3"},
        {FromHex("0102030405060708090a0b0c0d0e0f10111213141516171819"),
         std::vector<uint8_t>(50, 0xcd), "4c9007f4026250c6bc8414f9bf50c86c2d7235da"},
        {std::vector<uint8_t>(20, 0x0c), Bytes("Test With Truncation"),
         "4c1a03424b55e07fe7f27be1d58bb9324a9a5a04"},
        {std::vector<uint8_t>(80, 0xaa),
         Bytes("Test Using Larger Than Block-Size Key - Hash Key First"),
         "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
        {std::vector<uint8_t>(80, 0xaa),
         Bytes("Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data"),
         "e8e99d0f45237d786d6bbaa7965c7808bbff1a91"},
    };
    // Reports i + 1 so that a failure names the RFC's own case number, which counts from 1.
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(Mac(cases[i].key, cases[i].message), cases[i].mac) << "case " << i + 1;
    }
}

// Key lengths around the block size (a key over 64 bytes is replaced by its digest) and
// message lengths around the padding limits, against OpenSSL.
TEST_P(HmacSha1Test, MatchesOpenSslAroundBlockSizes) {
    // A fixed seed, so every run and both paths see the same keys and messages.
    std::mt19937 random(4);
    // 63, 64 and 65 cover a key just under the block size, exactly at it and just over it (hashed
    // first). 0 covers the empty key.
    for (size_t keyLength : {0, 1, 20, 63, 64, 65, 100}) {
        // The inner hash reads the 64-byte key block and then the message. A 55-byte message makes
        // 119 bytes, whose padding still fits, while 56 makes 120 and needs an extra block. 119
        // and 120 hit the same limit one block later.
        for (size_t messageLength : {0, 20, 55, 56, 63, 64, 119, 120, 200}) {
            const auto key = test::RandomBytes(random, keyLength);
            const auto message = test::RandomBytes(random, messageLength);
            uint8_t expected[EVP_MAX_MD_SIZE];
            unsigned expectedLength = 0;
            // (OpenSSL refuses a null key pointer even with length 0.)
            const uint8_t emptyKey = 0;
            // HMAC returns null on failure. ASSERT_NE then ends the test, so no garbage buffer is
            // compared.
            ASSERT_NE(nullptr, HMAC(EVP_sha1(), key.empty() ? &emptyKey : key.data(),
                                    static_cast<int>(key.size()), message.data(), message.size(),
                                    expected, &expectedLength));
            EXPECT_EQ(Mac(key, message), ToHex(expected, expectedLength))
                << "key " << keyLength << " message " << messageLength;
        }
    }
}

// HMAC pads a short key with zeros up to the 64-byte block, so an empty key and 64 zero bytes must
// give the same MAC.
TEST_P(HmacSha1Test, EmptyKeyIsAnAllZeroKeyBlock) {
    const auto message = Bytes("message");
    EXPECT_EQ(Mac({}, message), Mac(std::vector<uint8_t>(64, 0), message));
}

VEXOR_ON_EACH_SHA1_PATH(HmacSha1Test);

}  // namespace
}  // namespace vexor
