/*
 * Waits by dispatching the thread's events until a condition clears or a time limit passes,
 * measured either in real ticks or on a SteppedWaitClock. Constructing a SteppedWaitClock makes it
 * the thread's active clock and links the one before it through previous_; the destructor restores
 * that one, so clocks have to be destroyed in the reverse order of their construction. While a
 * clock is active, WaitWhile advances it in fixed steps instead of sleeping, and each Step fires
 * the MessageWindow timers started on it in order of their due times.
 */
#include "platform/core/event_wait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>

#include "platform/core/message_window.h"
#include "platform/core/tick_count.h"
#include "platform/core/wait_clock.h"
#include "platform/core/work_meter.h"

namespace platform {
namespace {

// The innermost live SteppedWaitClock of this thread, or null when there is none.
thread_local SteppedWaitClock* t_clock = nullptr;

// Never sleeps: each round dispatches pending events and then advances the clock by one step. With
// a limit of 100 and a step of 10, it gives up after ten steps, when Now() - start reaches 100.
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

// A step of 0 becomes 1, so a stepped wait always ends.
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

void SteppedWaitClock::Step() {
    now_ += step_;
    const std::uint64_t step = ++steps_;
    const auto due = [this, step](const Timer& t) {
        // The signed 32-bit difference stays correct across the wraparound of now_: with now_
        // 0x00000005 and due 0xFFFFFFFE the difference is 7, so the timer is due.
        return t.firedInStep != step && static_cast<std::int32_t>(now_ - t.due) >= 0;
    };
    for (;;) {
        // The earliest first; a handler may start, stop or destroy timers, or wait (and step)
        // itself, so the search starts over after each.
        auto next = timers_.end();
        for (auto it = timers_.begin(); it != timers_.end(); ++it) {
            if (due(*it) &&
                (next == timers_.end() || static_cast<std::int32_t>(it->due - next->due) < 0)) {
                next = it;
            }
        }
        if (next == timers_.end()) return;
        next->firedInStep = step;
        // The next due time counts from now_, not from the missed one, so a late timer fires once
        // rather than catching up.
        next->due = now_ + next->period;
        // The iterator is not used after this call, since the handler may change timers_.
        next->window->FireTimer(next->id);
    }
}

void SteppedWaitClock::Start(MessageWindow* window, std::uintptr_t id, unsigned periodMs) {
    Stop(window, id);
    // Stopping first keeps one entry per window and id; a period of 0 becomes 1.
    const std::uint32_t period = std::max(periodMs, 1u);
    timers_.push_back({window, id, period, now_ + period, 0});
}

void SteppedWaitClock::Stop(MessageWindow* window, std::uintptr_t id) {
    std::erase_if(timers_, [&](const Timer& t) { return t.window == window && t.id == id; });
}

bool SteppedWaitClock::IsRunning(const MessageWindow* window, std::uintptr_t id) const {
    return std::any_of(timers_.begin(), timers_.end(),
                       [&](const Timer& t) { return t.window == window && t.id == id; });
}

void SteppedWaitClock::Forget(MessageWindow* window) {
    std::erase_if(timers_, [&](const Timer& t) { return t.window == window; });
}

// Falls back to TickCount when no stepped clock is active on this thread.
std::uint32_t WaitClockNow() {
    return t_clock != nullptr ? t_clock->Now() : TickCount();
}

bool WaitWhile(const std::function<bool()>& pending, std::uint32_t limitMs) {
    const UnmeteredWait unmetered;
    if (t_clock != nullptr) return SteppedWait(*t_clock, pending, limitMs);
    const std::uint32_t start = TickCount();
    // A timer at the deadline makes sure the sleeping dispatcher wakes up to notice it.
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.setTimerType(Qt::PreciseTimer);
    deadline.start(static_cast<int>(limitMs));

    while (pending()) {
        // Unsigned subtraction gives the right elapsed time even when the tick count wraps.
        const std::uint32_t elapsed = TickCount() - start;
        if (elapsed >= limitMs) return false;
        // Timers may fire a little early; never sleep past the deadline without one armed.
        if (!deadline.isActive()) deadline.start(static_cast<int>(limitMs - elapsed));
        // WaitForMoreEvents lets the thread sleep until some event, the deadline timer included,
        // arrives.
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

}  // namespace platform
