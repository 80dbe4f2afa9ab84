#include "platform/core/event_wait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include "platform/core/tick_count.h"
#include "platform/core/wait_clock.h"

namespace platform {
namespace {

thread_local SteppedWaitClock* t_clock = nullptr;

bool SteppedWait(SteppedWaitClock& clock, const std::function<bool()>& pending,
                 std::uint32_t limitMs) {
    const std::uint32_t start = clock.Now();
    while (pending()) {
        if (clock.Now() - start >= limitMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        clock.Step();
    }
    return true;
}

}  // namespace

SteppedWaitClock::SteppedWaitClock(std::uint32_t stepMs)
    : step_(stepMs > 0 ? stepMs : 1), previous_(t_clock) {
    t_clock = this;
}

SteppedWaitClock::~SteppedWaitClock() {
    t_clock = previous_;
}

SteppedWaitClock* SteppedWaitClock::Active() {
    return t_clock;
}

bool WaitWhile(const std::function<bool()>& pending, std::uint32_t limitMs) {
    if (t_clock != nullptr) return SteppedWait(*t_clock, pending, limitMs);
    const std::uint32_t start = TickCount();
    // A timer at the deadline makes sure the sleeping dispatcher wakes up to notice it.
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.setTimerType(Qt::PreciseTimer);
    deadline.start(static_cast<int>(limitMs));

    while (pending()) {
        const std::uint32_t elapsed = TickCount() - start;
        if (elapsed >= limitMs) return false;
        // Timers may fire a little early; never sleep past the deadline without one armed.
        if (!deadline.isActive()) deadline.start(static_cast<int>(limitMs - elapsed));
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

}  // namespace platform
