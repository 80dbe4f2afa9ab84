/*
 * Both clocks follow the active FakeClock when there is one: monotonic time is its fixed start
 * offset plus the fake elapsed ms, and local time is its start date plus the same elapsed ms.
 * Otherwise one process-wide QElapsedTimer, started on the first real reading, supplies monotonic
 * time.
 */
#include "platform/ui/clock.h"

#include <QElapsedTimer>

#include "platform/ui/fake_clock.h"

namespace platform {

std::int64_t MonotonicMs() {
    if (const FakeClock* fake = FakeClock::Active()) {
        return FakeClock::kMonotonicStartMs + static_cast<std::int64_t>(fake->Now());
    }
    // Initialised once, on the first call made without a fake clock, so that call returns
    // kMonotonicStartMs plus about zero.
    static const QElapsedTimer started = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    // Offset so that a real reading is never near zero either.
    return FakeClock::kMonotonicStartMs + started.elapsed();
}

QDateTime LocalDateTime() {
    if (const FakeClock* fake = FakeClock::Active()) {
        return fake->LocalStart().addMSecs(static_cast<qint64>(fake->Now()));
    }
    return QDateTime::currentDateTime();
}

}  // namespace platform
