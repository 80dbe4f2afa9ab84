// The simulated device fed arbitrary host bytes: framing, parameters, transfers and faults.
#include <cstddef>
#include <cstdint>

#include "tests/devsim/device.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    devsim::Device dev;
    // The first bytes pick the faults and how the rest is cut into pieces.
    dev.faults.drop_nth = data[0] & 0x07;
    dev.faults.duplicate_nth = (data[0] >> 3) & 0x07;
    dev.faults.split_at = data[1] & 0x1F;
    dev.faults.coalesce = data[1] >> 5;
    dev.faults.delay_ms = data[2] & 0x03;
    dev.faults.error_on_final = data[2] & 0x04;
    dev.faults.final_total_offset = static_cast<int8_t>(data[2] & 0xF0);
    if (data[3] & 0x80) dev.faults.close_after_data_frames = data[3] & 0x07;
    const size_t piece = 1 + (data[3] & 0x3F);
    dev.SetWriteCapacity(40000);
    dev.SetArea(2, 1, devsim::Bytes(20000, 0xA5));
    dev.SetArea(3, 0, {});
    dev.SetHandler(1, 1, 1, [](const devsim::Command& c) -> std::optional<devsim::Reply> {
        if (c.params.empty()) return devsim::Reply::Int(8192);
        return devsim::Reply{false, c.params};
    });
    dev.send = [](devsim::Bytes) {};
    data += 4;
    size -= 4;
    uint64_t now = 0;
    for (size_t at = 0; at < size; at += piece) {
        dev.Receive(data + at, std::min(piece, size - at));
        dev.AdvanceTo(++now);
    }
    dev.AdvanceTo(now + 10);
    return 0;
}
