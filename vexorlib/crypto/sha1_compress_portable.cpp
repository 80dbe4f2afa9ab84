/*
 * Runs the standard 80 SHA-1 rounds on each 64-byte block and adds the result into the chaining
 * state, with words read big-endian.
 */
#include <cstdint>

#include "vexorlib/crypto/sha1_compress.h"

namespace vexor {
namespace {

inline uint32_t Rol(uint32_t x, int n) {
    // n is always 1, 5 or 30 here, so neither shift reaches 32.
    return (x << n) | (x >> (32 - n));
}

inline uint32_t LoadBigEndian(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

}  // namespace

// The 80-word schedule is kept as a rolling window of 16 words; the rounds are unrolled by
// groups so that the round function and constant are fixed in each.
void Sha1CompressPortable(uint32_t state[5], const uint8_t* blocks, size_t blockCount) {
    for (size_t n = 0; n < blockCount; ++n, blocks += 64) {
        uint32_t w[16];
        for (int i = 0; i < 16; ++i) w[i] = LoadBigEndian(blocks + 4 * i);

        uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
        // W[t] = rol1(W[t-3] ^ W[t-8] ^ W[t-14] ^ W[t-16]); mod 16 these are slots t+13, t+8, t+2
        // and t, and the result overwrites slot t, whose old word W[t-16] is no longer needed.
        auto schedule = [&w](int t) {
            const uint32_t v =
                Rol(w[(t + 13) & 15] ^ w[(t + 8) & 15] ^ w[(t + 2) & 15] ^ w[t & 15], 1);
            w[t & 15] = v;
            return v;
        };
        auto step = [&](uint32_t f, uint32_t k, uint32_t word) {
            const uint32_t temp = Rol(a, 5) + f + e + k + word;
            e = d;
            d = c;
            c = Rol(b, 30);
            b = a;
            a = temp;
        };

        for (int t = 0; t < 16; ++t) step((b & c) | (~b & d), 0x5A827999u, w[t]);
        for (int t = 16; t < 20; ++t) step((b & c) | (~b & d), 0x5A827999u, schedule(t));
        for (int t = 20; t < 40; ++t) step(b ^ c ^ d, 0x6ED9EBA1u, schedule(t));
        for (int t = 40; t < 60; ++t) step((b & c) | (b & d) | (c & d), 0x8F1BBCDCu, schedule(t));
        for (int t = 60; t < 80; ++t) step(b ^ c ^ d, 0xCA62C1D6u, schedule(t));

        // Each block's result is added into the state, which the next block starts from.
        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
        state[4] += e;
    }
}

}  // namespace vexor
