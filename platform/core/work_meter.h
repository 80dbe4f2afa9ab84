#pragma once
// Metering a thread's own work: the CPU time (CLOCK_THREAD_CPUTIME_ID) the thread spends inside
// code marked as metered, such as a library's entry points and event handlers, without the time
// its waits spend dispatching other code's events. A benchmark puts a WorkMeter on the session
// thread; without one the marks cost a check of a thread-local pointer.

namespace platform {

class WorkMeter {
  public:
    WorkMeter();  // this thread's meter for as long as it lives
    ~WorkMeter();
    WorkMeter(const WorkMeter&) = delete;
    WorkMeter& operator=(const WorkMeter&) = delete;

    // CPU seconds of metered work so far, a scope still open included.
    double Seconds() const;
    static WorkMeter* Active();

  private:
    friend class MeteredWork;
    friend class UnmeteredWait;
    void Enter();
    void Leave();

    int depth_ = 0;  // open metered scopes since the innermost wait
    double openedAt_ = 0;
    double seconds_ = 0;
    WorkMeter* previous_;
};

// Marks a scope as metered work; nested scopes count once.
class MeteredWork {
  public:
    MeteredWork() : meter_(WorkMeter::Active()) {
        if (meter_ != nullptr) meter_->Enter();
    }
    ~MeteredWork() {
        if (meter_ != nullptr) meter_->Leave();
    }
    MeteredWork(const MeteredWork&) = delete;
    MeteredWork& operator=(const MeteredWork&) = delete;

  private:
    WorkMeter* meter_;
};

// A wait inside metered work: what the wait dispatches counts only where it marks itself.
class UnmeteredWait {
  public:
    UnmeteredWait();
    ~UnmeteredWait();
    UnmeteredWait(const UnmeteredWait&) = delete;
    UnmeteredWait& operator=(const UnmeteredWait&) = delete;

  private:
    WorkMeter* meter_;
    int depth_ = 0;
};

}  // namespace platform
