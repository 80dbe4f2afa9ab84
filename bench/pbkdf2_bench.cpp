// One 32-byte key (PBKDF2-HMAC-SHA1, blocks 1 and 2, 4096 iterations) with our code and with
// OpenSSL's PKCS5_PBKDF2_HMAC_SHA1 on the same inputs; prints the ratio ours / OpenSSL.
// On a processor with the SHA instructions the ratio should stay at or below 1.5. Exits 1 when
// it cannot measure.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/support/bench_report.h"
#include "vexorlib/crypto/pbkdf2_sha1.h"
#include "vexorlib/crypto/sha1_compress.h"

namespace {

// A login-style salt: user, "@", 40 hexadecimal digits.
const char kPassword[] = "correct horse battery staple";
const char kSalt[] = "admin@00112233445566778899aabbccddeeff00112233";

// Sets the switch before the timed loop and clears it afterwards, so a portable run does not carry
// over into benchmarks that run later in the same process.
void Ours(benchmark::State& state, bool portable) {
    vexor::ForceSha1Portable(portable);
    uint8_t key[vexor::kDerivedKeySize];
    for (auto _ : state) {
        vexor::DeriveKey32(kPassword, kSalt, 0, key);
        // Marks the key as used, so the derivation in the loop cannot be dropped as dead work.
        benchmark::DoNotOptimize(key);
    }
    vexor::ForceSha1Portable(false);
}

void BM_Pbkdf2Ours(benchmark::State& state) {
    Ours(state, false);
}
void BM_Pbkdf2OursPortable(benchmark::State& state) {
    Ours(state, true);
}

void BM_Pbkdf2OpenSsl(benchmark::State& state) {
    uint8_t key[vexor::kDerivedKeySize];
    for (auto _ : state) {
        // Same password, salt, 4096 iterations and output length as our side; the lengths come
        // from strlen, so the terminating zero is not part of either input.
        PKCS5_PBKDF2_HMAC_SHA1(kPassword, static_cast<int>(std::strlen(kPassword)),
                               reinterpret_cast<const unsigned char*>(kSalt),
                               static_cast<int>(std::strlen(kSalt)), 4096, sizeof(key), key);
        benchmark::DoNotOptimize(key);
    }
}

BENCHMARK(BM_Pbkdf2Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Pbkdf2OursPortable)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Pbkdf2OpenSsl)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Leftover arguments stop the program with status 2 before any benchmark runs.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    int status = 0;
    // Every recorded error is reported, and the ratio is still printed after them.
    for (const auto& error : reporter.errors) status = bench::Failed(error);
    const auto ours = reporter.times.find("BM_Pbkdf2Ours");
    const auto openssl = reporter.times.find("BM_Pbkdf2OpenSsl");
    // A filter that leaves out either side leaves no ratio to compute; the portable run is not
    // needed for it.
    if (ours == reporter.times.end() || openssl == reporter.times.end()) {
        return bench::Failed("no figure for both sides");
    }
    const bool sha = vexor::Sha1ShaNiSupported();
    std::printf("SHA instructions: %s\n", sha ? "yes (used)" : "no (portable code)");
    // Both times share one unit, so the ratio has none: 1,200 µs against 1,000 µs gives 1.2,
    // within the 1.5 goal.
    bench::ReportFigure(std::string("PBKDF2 time ours/OpenSSL") + (sha ? "" : " (portable code)"),
                        ours->second / openssl->second, "", 1.5, bench::Better::Lower);
    return status;
}
