#pragma once
// The clock of the event waits (event_wait.h). A fuzzer or test that must not wait out real time
// limits puts a stepped clock in its place for as long as the object lives on its thread: the
// waits then never sleep, and each pass over the thread's events counts as one step of time, so
// a limit of L ms ends after L / step passes, whatever the wall clock says. Message window timers
// started while it lives run on it too: each falls due after its period in steps and fires at the
// end of the step that reaches it (at most once a step, as a timer message is never queued
// twice); timers still running when the clock ends stop with it.

#include <cstdint>
#include <vector>

namespace platform {

class MessageWindow;

class SteppedWaitClock {
  public:
    explicit SteppedWaitClock(std::uint32_t stepMs = 1);
    ~SteppedWaitClock();
    SteppedWaitClock(const SteppedWaitClock&) = delete;
    SteppedWaitClock& operator=(const SteppedWaitClock&) = delete;

    std::uint32_t Now() const { return now_; }
    // The time each step adds from the next one on (at least 1 ms): a caller that knows nothing
    // but time can end the waits any more lets it run faster.
    void SetStep(std::uint32_t stepMs) { step_ = stepMs > 0 ? stepMs : 1; }
    // One step of time; fires the timers it brings due.
    void Step();
    // The clock of this thread's waits, or nullptr for the real one.
    static SteppedWaitClock* Active();

  private:
    friend class MessageWindow;
    void Start(MessageWindow* window, std::uintptr_t id, unsigned periodMs);
    void Stop(MessageWindow* window, std::uintptr_t id);
    bool IsRunning(const MessageWindow* window, std::uintptr_t id) const;
    void Forget(MessageWindow* window);

    struct Timer {
        MessageWindow* window;
        std::uintptr_t id;
        std::uint32_t period;
        std::uint32_t due;
        std::uint64_t firedInStep;
    };
    std::uint32_t step_;
    std::uint32_t now_ = 0;
    std::uint64_t steps_ = 0;
    std::vector<Timer> timers_;
    SteppedWaitClock* previous_;
};

}  // namespace platform
