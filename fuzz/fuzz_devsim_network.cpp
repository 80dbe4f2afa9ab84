// The device simulator's network input (tests/devsim): whatever a host sends before and after
// the upgrade, and whatever arrives on the search port.
#include <cstddef>
#include <cstdint>

#include "tests/devsim/search_answers.h"
#include "tests/devsim/ws_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    (void)devsim::ParseSearchQuery(data, size);

    // The first byte says how the rest is cut into pieces.
    const size_t piece = 1 + (data[0] & 0x3F);
    ++data;
    --size;
    devsim::WsRequestReader request;
    devsim::WsFrameReader frames;
    bool upgraded = false;
    for (size_t at = 0; at < size; at += piece) {
        const size_t n = size - at < piece ? size - at : piece;
        if (!upgraded) {
            const auto state = request.Feed(data + at, n);
            if (state == devsim::WsRequestReader::State::kBad) return 0;
            if (state != devsim::WsRequestReader::State::kComplete) continue;
            upgraded = true;
            (void)devsim::WsUpgradeReply(request.key());
            frames.Feed(request.rest().data(), request.rest().size());
        } else {
            frames.Feed(data + at, n);
        }
        while (auto frame = frames.Next()) {
            if (frame->payload.size() > devsim::WsFrameReader::kMaxPayload) __builtin_trap();
        }
        if (frames.bad()) return 0;
    }
    return 0;
}
