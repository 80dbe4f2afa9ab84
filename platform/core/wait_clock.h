#pragma once
// The clock of the event waits (event_wait.h). A fuzzer or test that must not wait out real time
// limits puts a stepped clock in its place for as long as the object lives on its thread: the
// waits then never sleep, and each pass over the thread's events counts as one step of time, so
// a limit of L ms ends after L / step passes, whatever the wall clock says.

#include <cstdint>

namespace platform {

class SteppedWaitClock {
  public:
    explicit SteppedWaitClock(std::uint32_t stepMs = 1);
    ~SteppedWaitClock();
    SteppedWaitClock(const SteppedWaitClock&) = delete;
    SteppedWaitClock& operator=(const SteppedWaitClock&) = delete;

    std::uint32_t Now() const { return now_; }
    void Step() { now_ += step_; }
    // The clock of this thread's waits, or nullptr for the real one.
    static SteppedWaitClock* Active();

  private:
    std::uint32_t step_;
    std::uint32_t now_ = 0;
    SteppedWaitClock* previous_;
};

}  // namespace platform
