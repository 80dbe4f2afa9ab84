// A server's byte stream through the WebSocket reader, cut into reads where the input says.
#include <cstddef>
#include <cstdint>

#include "vexorlib/websocket/ws_frame.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t chunk = 1 + data[0];
    vexor::WebSocketReader reader(4096);
    std::size_t seen = 0;
    const vexor::WebSocketReader::Events events{
        [&](std::span<const std::uint8_t> m) { seen += m.size(); },
        [&](std::span<const std::uint8_t> p) { seen += p.size(); },
        [&](std::uint16_t code) { seen += code; },
        [&](std::uint16_t code, const char*) { seen += code; }};
    std::span<const std::uint8_t> rest(data + 1, size - 1);
    while (!rest.empty()) {
        const std::size_t n = std::min(chunk, rest.size());
        reader.Feed(rest.first(n), events);
        rest = rest.subspan(n);
    }
    return seen == 0xFFFFFFFF;  // never; keeps `seen` alive
}
