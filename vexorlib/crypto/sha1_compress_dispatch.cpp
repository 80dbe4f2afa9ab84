/*
 * Chooses the SHA-1 block function: the processor is probed once, the best function is held in an
 * atomic pointer, and ForceSha1Portable can switch between the portable path and the best one at
 * any time.
 */
#include <atomic>

#include "vexorlib/crypto/sha1_compress.h"

#if defined(VEXOR_HAVE_SHA_NI)
#include <cpuid.h>
#endif

namespace vexor {
namespace {

bool ProcessorHasShaNi() {
#if defined(VEXOR_HAVE_SHA_NI)
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    // CPUID leaf 7 must exist before it is queried.
    if (__get_cpuid_max(0, nullptr) < 7) return false;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
    // SSSE3 and SSE4.1 (leaf 1, ECX bits 9 and 19) and the SHA extensions (leaf 7, EBX bit 29) are
    // all required.
    const bool ssse3 = (ecx & (1u << 9)) != 0;
    const bool sse41 = (ecx & (1u << 19)) != 0;
    if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) return false;
    const bool sha = (ebx & (1u << 29)) != 0;
    return ssse3 && sse41 && sha;
#else
    return false;
#endif
}

Sha1CompressFn BestCompressor() {
#if defined(VEXOR_HAVE_SHA_NI)
    if (Sha1ShaNiSupported()) return &Sha1CompressShaNi;
#endif
    return &Sha1CompressPortable;
}

std::atomic<Sha1CompressFn>& Current() {
    // A function-local static is initialised once, on first use, even with several threads
    // calling.
    static std::atomic<Sha1CompressFn> current{BestCompressor()};
    return current;
}

}  // namespace

bool Sha1ShaNiSupported() {
    static const bool supported = ProcessorHasShaNi();
    return supported;
}

Sha1CompressFn Sha1Compressor() {
    return Current().load(std::memory_order_relaxed);
}

bool Sha1ShaNiActive() {
    // Anything other than the portable function counts as the SHA-instruction path.
    return Sha1Compressor() != &Sha1CompressPortable;
}

void ForceSha1Portable(bool force) {
    Current().store(force ? &Sha1CompressPortable : BestCompressor(), std::memory_order_relaxed);
}

}  // namespace vexor
