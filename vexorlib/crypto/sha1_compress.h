// The SHA-1 block function in two forms, the portable one and one on the x86 SHA instructions,
// chosen once at run time by what the processor offers.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vexor {

// Compresses `blockCount` consecutive 64-byte blocks into the chaining state.
using Sha1CompressFn = void (*)(uint32_t state[5], const uint8_t* blocks, size_t blockCount);

void Sha1CompressPortable(uint32_t state[5], const uint8_t* blocks, size_t blockCount);
#if defined(VEXOR_HAVE_SHA_NI)
void Sha1CompressShaNi(uint32_t state[5], const uint8_t* blocks, size_t blockCount);
#endif

// The block function to use now.
Sha1CompressFn Sha1Compressor();

// True when this build carries the SHA-instruction path and the processor can run it.
bool Sha1ShaNiSupported();
// True when Sha1Compressor() currently is the SHA-instruction path.
bool Sha1ShaNiActive();
// Tests and benchmarks: run the portable path even where the SHA instructions exist.
void ForceSha1Portable(bool force);

}  // namespace vexor
