// Whole settings blocks to and from an identified device.
#include <algorithm>
#include <cstring>

#include "vexorlib/session/wnd_main.h"

namespace vexor {

// Reads area 2/sub2 into the transfer buffer and copies at most capacity bytes into out, dropping
// the rest. Returns the number of bytes copied, LIBERR_TIMEOUT when not connected, or lastError_
// when the read fails.
int CWndMain::ReadBlock(std::uint8_t sub2, void* out, std::size_t capacity) {
    if (!ready_ || !IsTransportUp()) return LIBERR_TIMEOUT;
    if (!AreaRead(2, sub2)) return lastError_;
    const std::size_t n = std::min<std::size_t>(transferLength_, capacity);
    if (n > 0) std::memcpy(out, transfer_.data(), n);
    return static_cast<int>(n);
}

int CWndMain::WriteBlock(std::uint8_t sub2, std::span<const std::uint8_t> block) {
    if (!ready_ || !IsTransportUp()) return LIBERR_TIMEOUT;
    // Returns the block's size when the 4/2/sub2 write succeeds, and 0 when it fails.
    return AreaWrite({4, 2, sub2}, block) ? static_cast<int>(block.size()) : 0;
}

}  // namespace vexor
