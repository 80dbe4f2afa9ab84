/*
 * Computes HMAC-SHA1 by first hashing the padded key into two chaining states, then running the
 * message through an inner hash resumed from one and the inner digest through an outer hash
 * resumed from the other.
 */
#include "vexorlib/crypto/hmac_sha1.h"

#include <cstring>

#include "vexorlib/crypto/secure_zero.h"
#include "vexorlib/crypto/sha1_compress.h"

namespace vexor {

void HmacSha1PreparePads(const void* key, size_t keyLength, HmacSha1Pads* pads) {
    uint8_t block[kSha1BlockSize] = {};
    // A key longer than 64 bytes is replaced by its 20-byte digest; shorter keys are zero-padded
    // to the block.
    if (keyLength > kSha1BlockSize) {
        Sha1Digest(key, keyLength, block);
    } else if (keyLength > 0) {
        std::memcpy(block, key, keyLength);
    }
    const Sha1CompressFn compress = Sha1Compressor();

    for (auto& byte : block) byte ^= 0x36;
    std::memcpy(pads->inner, kSha1InitialState, sizeof(pads->inner));
    compress(pads->inner, block, 1);

    // XOR with 0x36 ^ 0x5C undoes the inner pad and applies the outer one in a single pass.
    for (auto& byte : block) byte ^= 0x36 ^ 0x5C;
    std::memcpy(pads->outer, kSha1InitialState, sizeof(pads->outer));
    compress(pads->outer, block, 1);

    SecureZero(block, sizeof(block));
}

void HmacSha1(const void* key, size_t keyLength, const void* message, size_t messageLength,
              uint8_t mac[kSha1DigestSize]) {
    HmacSha1Pads pads;
    HmacSha1PreparePads(key, keyLength, &pads);

    uint8_t innerDigest[kSha1DigestSize];
    // Starting at 64 bytes done makes Final count the pad block in the message length.
    Sha1Context inner(pads.inner, kSha1BlockSize);
    inner.Update(message, messageLength);
    inner.Final(innerDigest);

    Sha1Context outer(pads.outer, kSha1BlockSize);
    outer.Update(innerDigest, sizeof(innerDigest));
    outer.Final(mac);

    SecureZero(&pads, sizeof(pads));
}

}  // namespace vexor
