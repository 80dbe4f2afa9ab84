// The simulator's serial side fed arbitrary host bytes: probes, frames, the switch to the
// bootloader, its command lines, test block and image.
#include <cstddef>
#include <cstdint>

#include "tests/devsim/serial_line.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    devsim::Device dev;
    dev.send = [](devsim::Bytes) {};
    devsim::SerialLine line(dev);
    line.send = [](devsim::Bytes) {};
    line.restart = [&line](devsim::SerialLine::Mode m) { line.SetMode(m); };
    line.drop = [] {};
    // The first byte picks the mode and the faults, the second how the rest is cut up.
    if (data[0] & 0x01) line.SetMode(devsim::SerialLine::Mode::kBootloader);
    line.faults.split_ready_line = data[0] & 0x02;
    if (data[0] & 0x04) line.faults.drop_after_image_bytes = 1 + (data[0] >> 3);
    const size_t piece = 1 + (data[1] & 0x3F);
    data += 2;
    size -= 2;
    for (size_t at = 0; at < size; at += piece) line.Receive(data + at, std::min(piece, size - at));
    return 0;
}
