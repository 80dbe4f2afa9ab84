#pragma once
#include <cstdint>

namespace platform {

// Milliseconds of a monotonic clock, wrapping at 2^32 like the tick counter callers were
// written for: compute elapsed time as an unsigned 32-bit difference.
std::uint32_t TickCount();

}  // namespace platform
