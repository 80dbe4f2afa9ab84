// Misbehaviour the simulated device can be told to show. Everything off by default.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace devsim {

struct Faults {
    // Every outgoing message is held this long (device clock, see Device::AdvanceTo).
    uint32_t delay_ms = 0;
    // Outgoing frames are counted from 1 after a reset; 0 means off.
    uint32_t drop_nth = 0;       // that frame is never sent
    uint32_t duplicate_nth = 0;  // that frame is sent twice in a row
    // Each message longer than this many bytes goes out as two: [0, split_at) and the rest.
    size_t split_at = 0;
    // Frames produced together (by one Receive or SendText call) are joined, up to this many
    // per message; 0 or 1 means one frame per message.
    uint32_t coalesce = 0;
    // Area read and write final replies: set the error flag, and add this to the total.
    bool error_on_final = false;
    int32_t final_total_offset = 0;
    // Once a transfer has moved this many data frames, the device closes the connection instead
    // of taking its next step (0: at the first step).
    std::optional<uint32_t> close_after_data_frames;
};

}  // namespace devsim
