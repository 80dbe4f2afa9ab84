// SHA-1 (FIPS 180-4). Our own implementation: the keys derived from device passwords must not
// depend on which TLS library happens to be linked.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vexor {

inline constexpr size_t kSha1DigestSize = 20;
inline constexpr size_t kSha1BlockSize = 64;

// The running state of one digest. Final() leaves the context reset, so one context can start the
// next digest at once.
class Sha1Context {
  public:
    Sha1Context();
    // Continues from a chaining state after `bytesDone` bytes (a multiple of the block size), as
    // HMAC does from its precomputed pad states.
    Sha1Context(const uint32_t state[5], uint64_t bytesDone);

    void Update(const void* data, size_t length);
    void Final(uint8_t digest[kSha1DigestSize]);

  private:
    void Reset();

    uint32_t h_[5];
    uint8_t block_[kSha1BlockSize];
    uint32_t index_;     // bytes in block_ (0 to 63)
    uint64_t bitCount_;  // message length so far, in bits
};

void Sha1Digest(const void* data, size_t length, uint8_t digest[kSha1DigestSize]);

// The FIPS 180-4 initial chaining words.
inline constexpr uint32_t kSha1InitialState[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu,
                                                  0x10325476u, 0xC3D2E1F0u};

}  // namespace vexor
