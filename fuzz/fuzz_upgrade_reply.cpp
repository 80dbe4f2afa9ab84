// A server's reply to the opening request, in two reads split where the input says.
#include <cstddef>
#include <cstdint>

#include "vexorlib/websocket/ws_handshake.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t cut = std::min<std::size_t>(data[0], size - 1);
    vexor::UpgradeReplyReader reader(vexor::WebSocketAccept("dGhlIHNhbXBsZSBub25jZQ=="));
    std::vector<std::uint8_t> leftover;
    std::span<const std::uint8_t> input(data + 1, size - 1);
    if (reader.Feed(input.first(cut), leftover) == vexor::UpgradeReplyReader::Result::NeedMore) {
        reader.Feed(input.subspan(cut), leftover);
    }
    return 0;
}
