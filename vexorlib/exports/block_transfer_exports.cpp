/*
 * Exports block reads and writes on the current session. Reads go into caller buffers of
 * kBlockBufferSize bytes, and writes take their length from the block itself. IsDHCP reads the
 * kEnvsArea block into a buffer of its own and takes its DHCP flag.
 */
#include <vector>

#include "vexorlib.h"
#include "vexorlib/blocks/envs_codec.h"
#include "vexorlib/blocks/export_length.h"
#include "vexorlib/session/session_access.h"
#include "vexorlib/session/wnd_main.h"

namespace {

// A block is at most 65535 bytes; callers pass buffers of at least this much.
constexpr std::size_t kBlockBufferSize = 65536;
constexpr std::uint8_t kEnvsArea = 1;
constexpr std::uint8_t kAppEnvArea = 6;

int ReadBlock(std::uint8_t sub2, void* buffer) {
    auto* s = vexor::Session();
    // A missing session and a null buffer both report LIBERR_TIMEOUT.
    if (s == nullptr || buffer == nullptr) return LIBERR_TIMEOUT;
    return s->ReadBlock(sub2, buffer, kBlockBufferSize);
}

}  // namespace

extern "C" {

VEXORLIB_API int GetENVS(void* buffer) { return ReadBlock(kEnvsArea, buffer); }

VEXORLIB_API int GetAPPENV(void* buffer) { return ReadBlock(kAppEnvArea, buffer); }

VEXORLIB_API int SetENVS(const void* block) {
    auto* s = vexor::Session();
    if (s == nullptr) return LIBERR_TIMEOUT;
    // This is checked after the session, so a null block with no session still gives
    // LIBERR_TIMEOUT.
    if (block == nullptr) return 0;
    const auto* bytes = static_cast<const std::uint8_t*>(block);
    return s->WriteBlock(kEnvsArea, {bytes, vexor::ExportedBlockLength(block)});
}

VEXORLIB_API uint8_t IsDHCP(void) {
    std::vector<std::uint8_t> work(kBlockBufferSize);
    const int n = GetENVS(work.data());
    // Any count below one, whether an error or an empty read, gives 0.
    return n < 1 ? 0 : vexor::DhcpFlagOfBlock(work.data(), static_cast<std::size_t>(n));
}

}  // extern "C"
