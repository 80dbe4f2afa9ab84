// HMAC-SHA1 (RFC 2104, block size 64).
#pragma once

#include <cstddef>
#include <cstdint>

#include "vexorlib/crypto/sha1.h"

namespace vexor {

// The SHA-1 chaining states after the key XOR 0x36 block and after the key XOR 0x5C block: the
// part of every HMAC that depends on the key alone, computed once per key.
struct HmacSha1Pads {
    uint32_t inner[5];
    uint32_t outer[5];
};

void HmacSha1PreparePads(const void* key, size_t keyLength, HmacSha1Pads* pads);

void HmacSha1(const void* key, size_t keyLength, const void* message, size_t messageLength,
              uint8_t mac[kSha1DigestSize]);

}  // namespace vexor
