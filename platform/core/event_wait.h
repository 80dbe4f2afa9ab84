#pragma once
// Waiting for an answer without blocking the thread's other work: every event of the thread is
// dispatched (windows keep painting, timers and socket notifications keep firing) and the thread
// sleeps while nothing is pending.

#include <cstdint>
#include <functional>

namespace platform {

// Dispatches events until `pending` turns false or `limitMs` have passed.
// Returns true when `pending` turned false, false on the time limit.
bool WaitWhile(const std::function<bool()>& pending, std::uint32_t limitMs);

// The time in ms on the clock that WaitWhile measures its limits with: the thread's stepped clock
// where one is active (wait_clock.h), else the tick count.
std::uint32_t WaitClockNow();

}  // namespace platform
