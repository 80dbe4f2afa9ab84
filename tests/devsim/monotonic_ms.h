#pragma once
// Milliseconds of the monotonic clock, for the simulator's deadlines and pauses.

#include <chrono>
#include <cstdint>

namespace devsim {

inline uint64_t MonotonicMs() {
    using namespace std::chrono;
    return static_cast<uint64_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace devsim
