/*
 * Keeps the test clock's timers in a flat vector and fires them in due order as Advance moves time
 * forward. Each new clock becomes the active one and its destructor restores the one before, so
 * clocks must end in the reverse order of their making. MessageTarget reaches the timers only
 * through the friend functions.
 */
#include "platform/ui/fake_clock.h"

#include <algorithm>

#include "platform/ui/message_target.h"

namespace platform {
namespace {
FakeClock* g_active = nullptr;
}

FakeClock::FakeClock() : previous_(g_active) {
    g_active = this;
}
FakeClock::~FakeClock() {
    g_active = previous_;
}

FakeClock* FakeClock::Active() {
    return g_active;
}

void FakeClock::Start(MessageTarget* target, std::uintptr_t id, unsigned periodMs) {
    // Restarting an identifier replaces its entry, so a target and identifier pair has at most one
    // timer, due one period from now.
    Stop(target, id);
    // A zero period would fire forever within one step.
    const unsigned period = std::max(periodMs, 1u);
    // `order` breaks ties between timers due at the same time: the one started earlier fires
    // first.
    timers_.push_back({target, id, period, now_ + period, nextOrder_++});
}

void FakeClock::Stop(MessageTarget* target, std::uintptr_t id) {
    std::erase_if(timers_, [&](const Entry& e) { return e.target == target && e.id == id; });
}

bool FakeClock::IsRunning(const MessageTarget* target, std::uintptr_t id) const {
    return std::any_of(timers_.begin(), timers_.end(),
                       [&](const Entry& e) { return e.target == target && e.id == id; });
}

void FakeClock::Forget(MessageTarget* target) {
    std::erase_if(timers_, [&](const Entry& e) { return e.target == target; });
}

void FakeClock::Advance(std::uint32_t ms) {
    const std::uint64_t end = now_ + ms;
    for (;;) {
        // Searched anew on every step because the delivered timer may change the vector. A fired
        // timer takes a new order, so it goes behind others due at the same instant: A every 10 ms
        // and B every 20 ms, both started at 0, fire A at 10, then B before A at 20.
        auto next =
            std::min_element(timers_.begin(), timers_.end(), [](const Entry& a, const Entry& b) {
                return a.due != b.due ? a.due < b.due : a.order < b.order;
            });
        if (next == timers_.end() || next->due > end) break;
        now_ = next->due;
        next->due += next->period;
        next->order = nextOrder_++;
        // Copied out before delivery because the callback may add or erase entries, which moves or
        // removes `next`.
        MessageTarget* target = next->target;
        const std::uintptr_t id = next->id;
        target->DeliverTimer(id);  // may start, stop or destroy timers
    }
    // Time ends at the full amount even when no timer fell due.
    now_ = end;
}

}  // namespace platform
