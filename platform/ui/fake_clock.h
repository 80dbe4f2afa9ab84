#pragma once
// A clock for tests: while one exists, window timers do not run on their own but fire, in time
// order, when the test advances the clock; the monotonic and local clocks of clock.h advance
// with it.

#include <QDateTime>
#include <cstdint>
#include <vector>

namespace platform {

class MessageTarget;

class FakeClock {
  public:
    FakeClock();
    ~FakeClock();
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;

    // Fires every timer that falls due within the next `ms`, each at its own time.
    void Advance(std::uint32_t ms);
    std::uint64_t Now() const { return now_; }
    std::size_t RunningTimers() const { return timers_.size(); }

    // The local time at Now() == 0 (by default 2026-03-14 09:26:53).
    void SetLocalStart(const QDateTime& start) { localStart_ = start; }
    const QDateTime& LocalStart() const { return localStart_; }
    static constexpr std::int64_t kMonotonicStartMs = 1'000'000'000;

    static FakeClock* Active();

  private:
    friend class MessageTarget;
    void Start(MessageTarget* target, std::uintptr_t id, unsigned periodMs);
    void Stop(MessageTarget* target, std::uintptr_t id);
    bool IsRunning(const MessageTarget* target, std::uintptr_t id) const;
    void Forget(MessageTarget* target);

    struct Entry {
        MessageTarget* target;
        std::uintptr_t id;
        unsigned period;
        std::uint64_t due;
        std::uint64_t order;
    };
    std::vector<Entry> timers_;
    std::uint64_t now_ = 0;
    std::uint64_t nextOrder_ = 0;
    QDateTime localStart_{QDate(2026, 3, 14), QTime(9, 26, 53)};
    FakeClock* previous_;
};

}  // namespace platform
