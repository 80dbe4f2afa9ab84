/*
 * Derives key bytes from passwords with PBKDF2-HMAC-SHA1. Pbkdf2Sha1BlockRaw computes the HMAC pad
 * states once, builds U1 with Sha1Context, then runs every later iteration as exactly two raw
 * compressions over a reused, pre-padded 64-byte block. Pbkdf2Sha1Block turns the text arguments
 * into lengths, and DeriveKey32 joins blocks 1 and 2 into 32 bytes.
 */
#include "vexorlib/crypto/pbkdf2_sha1.h"

#include <cstring>

#include "vexorlib/crypto/hmac_sha1.h"
#include "vexorlib/crypto/secure_zero.h"
#include "vexorlib/crypto/sha1_compress.h"

namespace vexor {
namespace {

inline void StoreBigEndian(const uint32_t words[5], uint8_t* out) {
    for (int i = 0; i < 5; ++i) {
        out[4 * i] = static_cast<uint8_t>(words[i] >> 24);
        out[4 * i + 1] = static_cast<uint8_t>(words[i] >> 16);
        out[4 * i + 2] = static_cast<uint8_t>(words[i] >> 8);
        out[4 * i + 3] = static_cast<uint8_t>(words[i]);
    }
}

}  // namespace

void Pbkdf2Sha1BlockRaw(const void* password, size_t passwordLength, const void* salt,
                        size_t saltLength, uint32_t blockIndex, uint32_t iterations,
                        uint8_t out[kSha1DigestSize]) {
    HmacSha1Pads pads;
    HmacSha1PreparePads(password, passwordLength, &pads);

    // U1 = HMAC(password, salt || INT(blockIndex)).
    const uint8_t index[4] = {
        static_cast<uint8_t>(blockIndex >> 24), static_cast<uint8_t>(blockIndex >> 16),
        static_cast<uint8_t>(blockIndex >> 8), static_cast<uint8_t>(blockIndex)};
    // Every later HMAC hashes 20 bytes after a pad block: one block each for the inner and the
    // outer hash, with fixed padding and the fixed length (64 + 20) * 8 bits.
    uint8_t block[kSha1BlockSize] = {};
    Sha1Context inner(pads.inner, kSha1BlockSize);
    if (saltLength > 0) inner.Update(salt, saltLength);
    inner.Update(index, sizeof(index));
    inner.Final(block);
    Sha1Context outer(pads.outer, kSha1BlockSize);
    outer.Update(block, kSha1DigestSize);
    outer.Final(block);

    // The padding after the 20-byte message: 0x80 ends it, bytes 21 to 61 stay zero, and the
    // length (64 + 20) * 8 = 672 bits = 0x02A0 fills the last two bytes.
    block[20] = 0x80;
    block[62] = 0x02;
    block[63] = 0xA0;

    // t starts as U1 read back into words and accumulates the XOR of all later U values.
    uint32_t t[5];
    for (int i = 0; i < 5; ++i) {
        t[i] = (uint32_t{block[4 * i]} << 24) | (uint32_t{block[4 * i + 1]} << 16) |
               (uint32_t{block[4 * i + 2]} << 8) | block[4 * i + 3];
    }

    const Sha1CompressFn compress = Sha1Compressor();
    uint32_t state[5];
    // Each pass turns U(j) into U(j+1): the inner compression's state, stored into bytes 0 to 19,
    // is the inner digest, and the outer compression over that gives the new U; the padding in
    // bytes 20 to 63 is never touched. With one iteration the loop is skipped and the result is
    // U1.
    for (uint32_t j = 1; j < iterations; ++j) {
        std::memcpy(state, pads.inner, sizeof(state));
        compress(state, block, 1);
        StoreBigEndian(state, block);
        std::memcpy(state, pads.outer, sizeof(state));
        compress(state, block, 1);
        StoreBigEndian(state, block);
        for (int i = 0; i < 5; ++i) t[i] ^= state[i];
    }
    StoreBigEndian(t, out);

    SecureZero(&pads, sizeof(pads));
    SecureZero(block, sizeof(block));
    SecureZero(state, sizeof(state));
    SecureZero(t, sizeof(t));
}

void Pbkdf2Sha1Block(const void* salt, int saltLength, uint8_t out[kSha1DigestSize],
                     const char* password, uint32_t blockIndex) {
    if (password == nullptr) password = "";
    size_t saltBytes = 0;
    if (salt == nullptr) {
        saltBytes = 0;
    } else if (saltLength > 0) {
        saltBytes = static_cast<size_t>(saltLength);
    } else {
        saltBytes = std::strlen(static_cast<const char*>(salt));
    }
    Pbkdf2Sha1BlockRaw(password, std::strlen(password), salt, saltBytes, blockIndex,
                       kPbkdf2Iterations, out);
}

void DeriveKey32(const char* password, const void* salt, int saltLength,
                 uint8_t key[kDerivedKeySize]) {
    uint8_t blocks[2 * kSha1DigestSize];
    Pbkdf2Sha1Block(salt, saltLength, blocks, password, 1);
    Pbkdf2Sha1Block(salt, saltLength, blocks + kSha1DigestSize, password, 2);
    // The 40 bytes of the two blocks are cut to 32; the rest is wiped with the buffer.
    std::memcpy(key, blocks, kDerivedKeySize);
    SecureZero(blocks, sizeof(blocks));
}

}  // namespace vexor
