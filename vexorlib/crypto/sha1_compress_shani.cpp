// Built with -msha -msse4.1 (this file only); reached only after the run-time check of
// sha1_compress_dispatch.cpp.
#include <immintrin.h>

#include <cstdint>

#include "vexorlib/crypto/sha1_compress.h"

namespace vexor {
namespace {

// The next four schedule words from the previous sixteen (W[t-16] .. W[t-1] in m0 .. m3).
inline __m128i NextMessage(__m128i m0, __m128i m1, __m128i m2, __m128i m3) {
    return _mm_sha1msg2_epu32(_mm_xor_si128(_mm_sha1msg1_epu32(m0, m1), m2), m3);
}

// Four rounds with round function F. `saved` holds the state from before the previous four
// rounds, whose A (rotated) is this group's E.
template <int F>
inline void FourRounds(__m128i& abcd, __m128i& saved, __m128i message) {
    const __m128i e = _mm_sha1nexte_epu32(saved, message);
    saved = abcd;
    abcd = _mm_sha1rnds4_epu32(abcd, e, F);
}

}  // namespace

void Sha1CompressShaNi(uint32_t state[5], const uint8_t* blocks, size_t blockCount) {
    // Big-endian words, W0 in the highest lane.
    const __m128i byteSwap = _mm_set_epi64x(0x0001020304050607LL, 0x08090a0b0c0d0e0fLL);

    __m128i abcd =
        _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0x1B);
    __m128i e0 = _mm_set_epi32(static_cast<int>(state[4]), 0, 0, 0);

    for (size_t n = 0; n < blockCount; ++n, blocks += 64) {
        const __m128i abcdStart = abcd;
        const __m128i eStart = e0;
        const auto* p = reinterpret_cast<const __m128i*>(blocks);

        __m128i m0 = _mm_shuffle_epi8(_mm_loadu_si128(p + 0), byteSwap);
        __m128i m1 = _mm_shuffle_epi8(_mm_loadu_si128(p + 1), byteSwap);
        __m128i m2 = _mm_shuffle_epi8(_mm_loadu_si128(p + 2), byteSwap);
        __m128i m3 = _mm_shuffle_epi8(_mm_loadu_si128(p + 3), byteSwap);

        // Rounds 0-3: E comes straight from the chaining state.
        __m128i saved = abcd;
        abcd = _mm_sha1rnds4_epu32(abcd, _mm_add_epi32(e0, m0), 0);
        FourRounds<0>(abcd, saved, m1);
        FourRounds<0>(abcd, saved, m2);
        FourRounds<0>(abcd, saved, m3);
        m0 = NextMessage(m0, m1, m2, m3);
        FourRounds<0>(abcd, saved, m0);  // 16-19
        m1 = NextMessage(m1, m2, m3, m0);
        FourRounds<1>(abcd, saved, m1);  // 20-23
        m2 = NextMessage(m2, m3, m0, m1);
        FourRounds<1>(abcd, saved, m2);
        m3 = NextMessage(m3, m0, m1, m2);
        FourRounds<1>(abcd, saved, m3);
        m0 = NextMessage(m0, m1, m2, m3);
        FourRounds<1>(abcd, saved, m0);
        m1 = NextMessage(m1, m2, m3, m0);
        FourRounds<1>(abcd, saved, m1);  // 36-39
        m2 = NextMessage(m2, m3, m0, m1);
        FourRounds<2>(abcd, saved, m2);  // 40-43
        m3 = NextMessage(m3, m0, m1, m2);
        FourRounds<2>(abcd, saved, m3);
        m0 = NextMessage(m0, m1, m2, m3);
        FourRounds<2>(abcd, saved, m0);
        m1 = NextMessage(m1, m2, m3, m0);
        FourRounds<2>(abcd, saved, m1);
        m2 = NextMessage(m2, m3, m0, m1);
        FourRounds<2>(abcd, saved, m2);  // 56-59
        m3 = NextMessage(m3, m0, m1, m2);
        FourRounds<3>(abcd, saved, m3);  // 60-63
        m0 = NextMessage(m0, m1, m2, m3);
        FourRounds<3>(abcd, saved, m0);
        m1 = NextMessage(m1, m2, m3, m0);
        FourRounds<3>(abcd, saved, m1);
        m2 = NextMessage(m2, m3, m0, m1);
        FourRounds<3>(abcd, saved, m2);
        m3 = NextMessage(m3, m0, m1, m2);
        FourRounds<3>(abcd, saved, m3);  // 76-79

        e0 = _mm_sha1nexte_epu32(saved, eStart);
        abcd = _mm_add_epi32(abcd, abcdStart);
    }

    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_shuffle_epi32(abcd, 0x1B));
    state[4] = static_cast<uint32_t>(_mm_extract_epi32(e0, 3));
}

}  // namespace vexor
