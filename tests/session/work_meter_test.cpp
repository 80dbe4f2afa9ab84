// The work meter counts the thread's CPU time inside metered scopes once, however deep, and
// leaves out what a wait inside them dispatches unless that marks itself as metered too.
#include <gtest/gtest.h>

#include <QTimer>
#include <ctime>
#include <functional>

#include "platform/core/event_wait.h"
#include "platform/core/work_meter.h"

namespace platform {
namespace {

double ThreadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// Burns `ms` of this thread's CPU time.
void Spin(double ms) {
    const double end = ThreadCpuMs() + ms;
    while (ThreadCpuMs() < end) {
    }
}

void Metered(double ms) {
    const MeteredWork work;
    Spin(ms);
}

// A wait of the scope's own, during which the event loop runs `handlers`.
void WaitRunning(const std::vector<std::function<void()>>& handlers) {
    std::size_t done = 0;
    for (const auto& h : handlers) {
        QTimer::singleShot(0, [&done, h] {
            h();
            ++done;
        });
    }
    WaitWhile([&] { return done < handlers.size(); }, 5000);
}

TEST(WorkMeter, CountsMeteredCpuTimeOnce) {
    struct Case {
        const char* name;
        std::function<void()> run;
        double expectedMs;
    };
    const Case cases[] = {
        {"a metered scope", [] { Metered(20); }, 20},
        {"work outside any scope", [] { Spin(20); }, 0},
        {"nested scopes count once",
         [] {
             const MeteredWork outer;
             Spin(10);
             Metered(10);
         },
         20},
        {"a wait leaves out what others do in it and counts metered handlers",
         [] {
             const MeteredWork outer;
             Spin(5);
             WaitRunning({[] { Spin(20); }, [] { Metered(10); }});
             Spin(5);
         },
         20},
        {"a wait outside any scope still counts metered handlers",
         [] {
             WaitRunning({[] { Spin(15); }, [] { Metered(10); }});
         },
         10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WorkMeter meter;
        c.run();
        const double ms = meter.Seconds() * 1e3;
        EXPECT_GE(ms, c.expectedMs);
        EXPECT_LT(ms, c.expectedMs + 8);
    }
}

TEST(WorkMeter, WithoutAMeterScopesAndWaitsDoNothing) {
    ASSERT_EQ(WorkMeter::Active(), nullptr);
    {
        const MeteredWork work;
        const UnmeteredWait wait;
    }
    const WorkMeter meter;
    EXPECT_EQ(WorkMeter::Active(), &meter);
    EXPECT_EQ(meter.Seconds(), 0.0);
}

}  // namespace
}  // namespace platform
