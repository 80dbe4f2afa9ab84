#pragma once
// Tests: "when dialog X opens, do Y". While a script exists, every modal dialog whose template
// has an action queued runs that action once its modal loop is running; the action usually
// clicks, checks what it sees and ends the dialog. A dialog that is still open after the time
// limit is ended with -1 and counted as a fault, so a broken script fails instead of hanging.

#include <deque>
#include <functional>
#include <map>

namespace platform {

class Dialog;

class ScopedModalScript {
  public:
    explicit ScopedModalScript(int timeLimitMs = 5000);
    ~ScopedModalScript();
    ScopedModalScript(const ScopedModalScript&) = delete;
    ScopedModalScript& operator=(const ScopedModalScript&) = delete;

    void When(int templateId, std::function<void(Dialog&)> action);
    // Actions still waiting for their dialog.
    std::size_t Pending() const;
    int TimedOut() const { return timedOut_; }

    static ScopedModalScript* Active();
    std::function<void(Dialog&)> Take(int templateId);
    int TimeLimitMs() const { return timeLimitMs_; }
    void CountTimeout() { ++timedOut_; }

  private:
    std::map<int, std::deque<std::function<void(Dialog&)>>> actions_;
    int timeLimitMs_;
    int timedOut_ = 0;
    ScopedModalScript* previous_;
};

}  // namespace platform
