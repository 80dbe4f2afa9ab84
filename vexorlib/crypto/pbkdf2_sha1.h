// PBKDF2-HMAC-SHA1 (RFC 8018), one 20-byte block per call, as every password-derived key of the
// system is made: 4096 iterations, blocks 1 and 2, the first 32 bytes kept.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vexorlib/crypto/sha1.h"

namespace vexor {

inline constexpr uint32_t kPbkdf2Iterations = 4096;
inline constexpr size_t kDerivedKeySize = 32;

// Block `blockIndex` (1, 2, ...) with 4096 iterations. `password` is a NUL-terminated text (NULL
// counts as empty). A `saltLength` of 0 or less means `salt` is a NUL-terminated text; a positive
// one is its byte count (such salts may hold zero bytes).
void Pbkdf2Sha1Block(const void* salt, int saltLength, uint8_t out[kSha1DigestSize],
                     const char* password, uint32_t blockIndex);

// The general form behind it: any password bytes and iteration count (at least 1).
void Pbkdf2Sha1BlockRaw(const void* password, size_t passwordLength, const void* salt,
                        size_t saltLength, uint32_t blockIndex, uint32_t iterations,
                        uint8_t out[kSha1DigestSize]);

// The 32-byte key: block 1 followed by the first 12 bytes of block 2. Salt as above.
void DeriveKey32(const char* password, const void* salt, int saltLength,
                 uint8_t key[kDerivedKeySize]);

}  // namespace vexor
