// Received bytes, as a device or a network could send them, through reassembly and every
// accessor of the frame reader.
#include <cstddef>
#include <cstdint>

#include "vexorlib/frames/frame_assembler.h"
#include "vexorlib/frames/frame_reader.h"

namespace {

std::size_t g_sink = 0;  // keeps the reads from being optimised away

void Inspect(std::span<const std::uint8_t> bytes) {
    const vexor::FrameView frame(bytes);
    std::size_t sink = 0;
    if (frame.IsCommand()) {
        sink += frame.key().group + frame.HasErrorFlag();
        for (std::size_t i = 0; i < 8; ++i) {
            const auto p = frame.Parameter(i);
            if (!p) break;
            sink += p->AsText().size() + p->AsInt32().value_or(0) + p->AsInt64().has_value();
        }
    }
    if (const auto data = frame.Data()) sink += data->size();
    sink += frame.IsWindowRequest() + frame.Text().size();
    g_sink += sink;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The first byte picks the transport's shape and where the input is cut into reads.
    const auto mode = (data[0] & 1) ? vexor::FrameAssembler::Mode::Stream
                                    : vexor::FrameAssembler::Mode::Messages;
    const std::size_t chunk = 1 + (data[0] >> 1);
    vexor::FrameAssembler assembler(mode, (data[0] & 2) ? 64 : vexor::kMaxFrameSize);
    std::span<const std::uint8_t> rest(data + 1, size - 1);
    while (!rest.empty()) {
        const std::size_t n = std::min(chunk, rest.size());
        assembler.Feed(rest.first(n), Inspect);
        rest = rest.subspan(n);
    }
    return 0;
}
