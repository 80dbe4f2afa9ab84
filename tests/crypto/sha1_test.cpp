/*
 * Tests SHA-1 (Sha1Digest and the incremental Sha1Context) against the FIPS 180-4 examples and
 * against OpenSSL's SHA1. The tests cover every length up to three blocks, and uneven pieces with
 * the context reused after Final. These suites run on both block functions. Where the build has
 * SHA instructions, it also checks that the portable and accelerated block functions give the same
 * chaining state for random states and 1 to 5 blocks. The last test checks that forcing the
 * portable path can be undone.
 */
#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>

#include "tests/crypto/crypto_test_support.h"
#include "vexorlib/crypto/sha1.h"
#include "vexorlib/crypto/sha1_compress.h"

namespace vexor {
namespace {

using test::ToHex;

// Hashes the string's bytes with the library and returns lower-case hex, matching the form of the
// published digests.
std::string Digest(const std::string& message) {
    uint8_t digest[kSha1DigestSize];
    Sha1Digest(message.data(), message.size(), digest);
    return ToHex(digest, sizeof(digest));
}

// Hashes the same bytes with OpenSSL. These are the expected values for the random-data tests.
std::string OpenSslDigest(const uint8_t* data, size_t length) {
    uint8_t digest[SHA_DIGEST_LENGTH];
    SHA1(data, length, digest);
    return ToHex(digest, sizeof(digest));
}

class Sha1 : public test::OnEachSha1Path {};

// FIPS 180-4 examples.
TEST_P(Sha1, PublishedVectors) {
    EXPECT_EQ(Digest("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(Digest("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
    // One million 'a' bytes span thousands of blocks. The empty string below is hashed as a single
    // block of padding only.
    EXPECT_EQ(Digest(std::string(1000000, 'a')), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
    EXPECT_EQ(Digest(""), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
}

// Every length up to three blocks, among them 55 (padding fits), 56 to 63 (an extra padding
// block) and 64 (a whole block of padding).
TEST_P(Sha1, EveryLengthMatchesOpenSsl) {
    std::mt19937 random(1);
    // 3 * 64 + 1 = 193 bytes. The loop hashes every prefix from 0 to 193 bytes, so each padding
    // case occurs at each block count.
    const auto data = test::RandomBytes(random, 3 * kSha1BlockSize + 1);
    for (size_t length = 0; length <= data.size(); ++length) {
        uint8_t digest[kSha1DigestSize];
        Sha1Digest(data.data(), length, digest);
        EXPECT_EQ(ToHex(digest, sizeof(digest)), OpenSslDigest(data.data(), length))
            << "length " << length;
    }
}

// The same 1000 bytes are fed three times in random pieces. Because the generator keeps running,
// each round splits the data differently.
TEST_P(Sha1, PiecewiseUpdatesAndReuseAfterFinal) {
    std::mt19937 random(2);
    const auto data = test::RandomBytes(random, 1000);
    const std::string expected = OpenSslDigest(data.data(), data.size());

    Sha1Context context;
    // Final has to leave the context ready for a new message. Otherwise rounds 1 and 2 would carry
    // state from the round before and not match.
    for (int round = 0; round < 3; ++round) {  // the same context, never re-initialised
        size_t offset = 0;
        while (offset < data.size()) {
            // Piece sizes run from 0 to 129, so empty updates and pieces longer than a 64-byte
            // block both occur. min keeps the last piece inside the data.
            const size_t piece = std::min<size_t>(random() % 130, data.size() - offset);
            context.Update(data.data() + offset, piece);
            offset += piece;
        }
        uint8_t digest[kSha1DigestSize];
        context.Final(digest);
        EXPECT_EQ(ToHex(digest, sizeof(digest)), expected) << "round " << round;
    }
}

VEXOR_ON_EACH_SHA1_PATH(Sha1);

#if defined(VEXOR_HAVE_SHA_NI)
// Both block functions agree on arbitrary chaining states and several blocks at once.
TEST(Sha1BlockFunctions, AcceleratedMatchesPortable) {
    // The code may be compiled in while the running processor lacks the instructions, so support
    // is checked at run time as well.
    if (!Sha1ShaNiSupported()) GTEST_SKIP() << "this processor has no SHA instructions";
    std::mt19937 random(3);
    for (size_t blocks = 1; blocks <= 5; ++blocks) {
        const auto data = test::RandomBytes(random, blocks * kSha1BlockSize);
        uint32_t portable[5];
        // Random chaining words instead of the standard initial state. The copy into accelerated
        // makes both functions start from the same five words.
        for (auto& word : portable) word = random();
        uint32_t accelerated[5];
        std::memcpy(accelerated, portable, sizeof(portable));
        Sha1CompressPortable(portable, data.data(), blocks);
        Sha1CompressShaNi(accelerated, data.data(), blocks);
        EXPECT_EQ(0, std::memcmp(portable, accelerated, sizeof(portable))) << blocks;
    }
}
#endif

// A plain TEST without the fixture, so it restores the global setting itself. After
// ForceSha1Portable(false), the active path follows what the processor supports.
TEST(Sha1BlockFunctions, ForcingPortableIsReversible) {
    ForceSha1Portable(true);
    EXPECT_FALSE(Sha1ShaNiActive());
    ForceSha1Portable(false);
    EXPECT_EQ(Sha1ShaNiActive(), Sha1ShaNiSupported());
}

}  // namespace
}  // namespace vexor
