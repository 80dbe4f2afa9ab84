// Message window timers on the stepped wait clock: they fall due in steps, not real time, so a
// session whose identify starts from a timer gets identified without waiting out real time.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "platform/core/event_wait.h"
#include "platform/core/tick_count.h"
#include "platform/core/wait_clock.h"
#include "tests/devsim/identity_profile.h"
#include "tests/support/simulated_device.h"
#include "vexorlib/session/session_messages.h"

namespace platform {
namespace {

// Records the clock's time at each of its timers' messages; a handler of the test may act too.
class TimerWindow : public MessageWindow {
  public:
    std::vector<std::pair<std::uintptr_t, std::uint32_t>> fired;
    std::function<void(std::uintptr_t)> onTimer;

  protected:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM) override {
        if (msg != WM_TIMER) return 0;
        fired.emplace_back(wParam, SteppedWaitClock::Active()->Now());
        if (onTimer) onTimer(wParam);
        return 0;
    }
};

void Pass(std::uint32_t ms) {
    WaitWhile([] { return true; }, ms);
}

using Fired = std::vector<std::pair<std::uintptr_t, std::uint32_t>>;

TEST(SteppedClockTimers, FireInStepsOfTheClock) {
    struct Case {
        const char* name;
        std::uint32_t step;
        unsigned period;
        std::uint32_t run;
        Fired expected;
    };
    const Case cases[] = {
        {"due after its period, again after each", 1, 10, 35, {{1, 10}, {1, 20}, {1, 30}}},
        {"a period shorter than a step fires once a step", 10, 1, 30, {{1, 10}, {1, 20}, {1, 30}}},
        {"a period between steps fires at the step after", 4, 10, 24, {{1, 12}, {1, 24}}},
        {"a zero period is one step", 5, 0, 15, {{1, 5}, {1, 10}, {1, 15}}},
        {"not due before its period", 1, 50, 49, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SteppedWaitClock clock(c.step);
        TimerWindow window;
        window.SetTimer(1, c.period);
        Pass(c.run);
        EXPECT_EQ(window.fired, c.expected);
        EXPECT_TRUE(window.IsTimerRunning(1));
    }
}

TEST(SteppedClockTimers, ALargerStepFiresWhatFallsDueWithinIt) {
    SteppedWaitClock clock;
    TimerWindow window;
    window.SetTimer(1, 3);
    window.SetTimer(2, 25);
    Pass(4);
    clock.SetStep(10);
    Pass(40);  // steps end at 14, 24, 34, 44
    const Fired expected = {{1, 3}, {1, 14}, {1, 24}, {2, 34}, {1, 34}, {1, 44}};
    EXPECT_EQ(window.fired, expected);
    clock.SetStep(0);  // at least one millisecond
    Pass(1);
    EXPECT_EQ(clock.Now(), 45u);
}

TEST(SteppedClockTimers, StoppedRestartedAndOrdered) {
    SteppedWaitClock clock;
    TimerWindow window;
    window.SetTimer(1, 5);
    window.SetTimer(2, 3);
    window.SetTimer(3, 4);
    window.KillTimer(3);
    EXPECT_FALSE(window.IsTimerRunning(3));
    // Restarting from inside its own message: due a new period after that step.
    window.onTimer = [&](std::uintptr_t id) {
        if (id == 2) window.SetTimer(2, 10);
        if (id == 1) window.KillTimer(1);
    };
    Pass(14);
    const Fired expected = {{2, 3}, {1, 5}, {2, 13}};
    EXPECT_EQ(window.fired, expected);
    EXPECT_FALSE(window.IsTimerRunning(1));
}

TEST(SteppedClockTimers, AWindowDestroyedByATimerOrTheClockEndingStopsThem) {
    TimerWindow killer;
    auto doomed = std::make_unique<TimerWindow>();
    {
        SteppedWaitClock clock;
        // Both due at 2, the killer first (started first): the doomed one's must not fire then.
        killer.SetTimer(1, 2);
        doomed->SetTimer(1, 2);
        killer.onTimer = [&](std::uintptr_t) { doomed.reset(); };
        Pass(3);
        EXPECT_EQ(doomed, nullptr);
        EXPECT_EQ(killer.fired.size(), 1u);
        EXPECT_TRUE(killer.IsTimerRunning(1));
    }
    // The clock took its timers with it; the window lives on without them.
    EXPECT_FALSE(killer.IsTimerRunning(1));
}

TEST(SteppedClockTimers, AWaitInsideATimerStepsTheClockOnward) {
    SteppedWaitClock clock;
    TimerWindow window;
    window.SetTimer(1, 2);
    window.SetTimer(2, 5);
    window.onTimer = [&](std::uintptr_t id) {
        if (id != 1) return;
        window.KillTimer(1);
        Pass(10);  // a request waiting in the handler, from 2 to 12
    };
    Pass(4);
    EXPECT_EQ(clock.Now(), 12u);
    Pass(3);
    // 2 fires inside that wait and goes on after it; the step that started the wait fires
    // nothing twice.
    const Fired expected = {{1, 2}, {2, 5}, {2, 10}, {2, 15}};
    EXPECT_EQ(window.fired, expected);
}

// identify starts from a session timer; on the stepped clock the session is ready after a few
// dozen passes without any real time passing.
TEST(SteppedClockTimers, IdentifyRunsWithoutRealTime) {
    SteppedWaitClock clock;
    vexor::CWndMain session;
    testsupport::SimulatedDevice link(session, vexor::FrameAssembler::Mode::Messages);
    devsim::IdentityProfile profile;
    devsim::InstallIdentityHandlers(link.device, profile);
    session.setConnectType(CONNECT_WS);
    const std::uint32_t start = TickCount();
    session.SendMessage(vexor::WM_TRANSPORT_STATUS, DEVSTAT_WS_READY, vexor::kStageUpgraded);
    EXPECT_TRUE(WaitWhile([&] { return !session.ready(); }, 10'000));
    EXPECT_LT(clock.Now(), 1000u);
    EXPECT_LT(TickCount() - start, 5000u);
}

}  // namespace
}  // namespace platform
