/*
 * Meters a thread's CPU time through a thread-local chain of WorkMeters. Each new meter becomes
 * active and hands back to the previous one when destroyed, so meters must end in reverse order of
 * creation. The clock is read only when the outermost metered scope opens and closes.
 * UnmeteredWait banks the open time and zeroes the depth for the duration of a wait.
 */
#include "platform/core/work_meter.h"

#include <ctime>

namespace platform {
namespace {

thread_local WorkMeter* t_meter = nullptr;

double ThreadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

}  // namespace

WorkMeter::WorkMeter() : previous_(t_meter) {
    t_meter = this;
}

WorkMeter::~WorkMeter() {
    t_meter = previous_;
}

WorkMeter* WorkMeter::Active() {
    return t_meter;
}

double WorkMeter::Seconds() const {
    // With a scope open, adds the time since it opened without closing it.
    return depth_ > 0 ? seconds_ + ThreadCpuSeconds() - openedAt_ : seconds_;
}

void WorkMeter::Enter() {
    if (depth_++ == 0) openedAt_ = ThreadCpuSeconds();
}

void WorkMeter::Leave() {
    if (--depth_ == 0) seconds_ += ThreadCpuSeconds() - openedAt_;
}

UnmeteredWait::UnmeteredWait() : meter_(WorkMeter::Active()) {
    if (meter_ == nullptr || meter_->depth_ == 0) return;
    // Closes the open scopes for the wait; handlers inside it open their own from zero.
    depth_ = meter_->depth_;
    // Forcing the depth to 1 lets a single Leave close every open scope and bank their time
    // together.
    meter_->depth_ = 1;
    meter_->Leave();
}

UnmeteredWait::~UnmeteredWait() {
    if (depth_ == 0) return;
    meter_->Enter();
    // Enter has restarted openedAt_ at depth 1; the saved depth then restores the nesting that was
    // open before the wait.
    meter_->depth_ = depth_;
}

}  // namespace platform
