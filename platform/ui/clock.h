#pragma once
// The clocks windows read: a monotonic one for deadlines and count-downs, and the local date and
// time for stamps and file names. While a FakeClock exists both follow it, so a test can let
// half an hour pass.

#include <QDateTime>
#include <cstdint>

namespace platform {

// Milliseconds since an arbitrary start; never goes back, unaffected by clock changes.
std::int64_t MonotonicMs();
inline std::int64_t MonotonicSeconds() {
    return MonotonicMs() / 1000;
}

// The local date and time now.
QDateTime LocalDateTime();

}  // namespace platform
