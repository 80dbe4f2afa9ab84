// The synchronous request: it dispatches the thread's events while it waits, sleeps when idle,
// and ends only on the reply to its own request or on its time limit.
#include <gtest/gtest.h>

#include <QTimer>
#include <ctime>

#include "platform/core/tick_count.h"
#include "platform/core/wait_clock.h"
#include "vexorlib/session/wnd_main.h"

namespace vexor {
namespace {

using Bytes = std::vector<std::uint8_t>;

double CpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

Bytes Reply(CommandKey key, std::int32_t value, bool error = false) {
    auto frame = std::move(CommandFrameWriter(0, key).Int32(value)).Finish();
    if (error) frame[4] |= kReplyErrorFlag;
    return frame;
}

// A session whose transport is the test: sent frames are recorded, replies are delivered later
// from the event loop as a transport would.
class SessionWait : public ::testing::Test {
protected:
    void SetUp() override {
        session.SetSendHook(
            [this](std::span<const std::uint8_t> bytes) {
                sent.emplace_back(bytes.begin(), bytes.end());
                return sendResult;
            },
            FrameAssembler::Mode::Messages);
        session.setConnectType(CONNECT_WS);
    }
    void DeliverAfter(int ms, Bytes frame) {
        QTimer::singleShot(ms, &session, [this, frame] { session.Receive(frame); });
    }
    Bytes Command(CommandKey key) { return BuildCommand(session.sequence(), key); }

    CWndMain session;
    std::vector<Bytes> sent;
    int sendResult = 1;
};

TEST_F(SessionWait, TimeLimitEndsTheWaitWithoutSpinning) {
    int ticks = 0;
    QTimer other;
    QObject::connect(&other, &QTimer::timeout, [&] { ++ticks; });
    other.start(100);

    const std::uint32_t start = platform::TickCount();
    const double cpuStart = CpuSeconds();
    EXPECT_FALSE(session.Request({1, 1, 1}, Command({1, 1, 1})));
    const std::uint32_t wall = platform::TickCount() - start;
    const double cpu = CpuSeconds() - cpuStart;

    EXPECT_EQ(session.lastError(), LIBERR_TIMEOUT);
    EXPECT_GE(wall, 3000u);
    EXPECT_LT(wall, 3300u);
    EXPECT_GE(ticks, 25);  // the caller's own events kept running
    EXPECT_LT(cpu, 0.05 * wall / 1000.0) << "cpu " << cpu << " s over " << wall << " ms";
}

TEST_F(SessionWait, ReplyEndsTheWaitPromptly) {
    DeliverAfter(20, Reply({1, 1, 1}, 4096));
    const std::uint32_t start = platform::TickCount();
    EXPECT_FALSE(session.Request({2, 2, 1}, {Command({2, 2, 1})}, 1000));
    // The 1/1/1 reply answers nothing outstanding: the 2/2/1 request timed out.
    EXPECT_EQ(session.lastError(), LIBERR_TIMEOUT);

    DeliverAfter(20, Reply({2, 2, 1}, 0));
    const std::uint32_t t0 = platform::TickCount();
    EXPECT_TRUE(session.Request({2, 2, 1}, {Command({2, 2, 1})}, 1000));
    EXPECT_LT(platform::TickCount() - t0, 500u);
    EXPECT_GE(platform::TickCount() - start, 1000u);
}

TEST_F(SessionWait, LateReplyDoesNotEndTheNextRequest) {
    // The first request times out; its reply turns up during the second request's wait.
    EXPECT_FALSE(session.Request({2, 2, 1}, {Command({2, 2, 1})}, 50));
    DeliverAfter(30, Reply({2, 2, 1}, 0));
    DeliverAfter(200, Reply({5, 2, 2}, 0));
    const std::uint32_t start = platform::TickCount();
    EXPECT_TRUE(session.Request({5, 2, 2}, {Command({5, 2, 2})}, 2000));
    EXPECT_GE(platform::TickCount() - start, 180u);
}

TEST_F(SessionWait, RepliesThatAnswerTheirRequest) {
    struct Case {
        CommandKey request;
        CommandKey reply;
        bool answers;
    };
    const Case cases[] = {
        {{2, 1, 2}, {2, 1, 3}, true},   // output switches answer with either sub2
        {{2, 1, 3}, {2, 1, 2}, true},
        {{5, 2, 2}, {5, 2, 6}, true},   // a reboot acknowledged as 5/2/6
        {{2, 2, 1}, {2, 2, 2}, false},
        {{3, 2, 1}, {3, 2, 6}, false},  // another area's final reply
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int{c.request.group} << "/" << int{c.request.sub} << "/"
                                        << int{c.request.sub2});
        DeliverAfter(5, Reply(c.reply, 0));
        EXPECT_EQ(session.Request(c.request, {Command(c.request)}, 150), c.answers);
    }
}

TEST_F(SessionWait, NothingSentIsASendError) {
    sendResult = 0;
    EXPECT_FALSE(session.Request({1, 1, 1}, Command({1, 1, 1})));
    EXPECT_EQ(session.lastError(), LIBERR_SEND);

    sendResult = 1;
    session.setConnectType(CONNECT_NONE);  // no transport: nothing goes out
    EXPECT_FALSE(session.Request({1, 1, 1}, Command({1, 1, 1})));
    EXPECT_EQ(session.lastError(), LIBERR_SEND);
}

// On a stepped clock a limit costs passes of the event loop, not real time, and replies from the
// event loop still end the wait.
TEST_F(SessionWait, SteppedClockEndsTheLimitWithoutRealTime) {
    platform::SteppedWaitClock clock(10);
    const std::uint32_t start = platform::TickCount();
    EXPECT_FALSE(session.Request({1, 1, 1}, Command({1, 1, 1})));
    EXPECT_EQ(session.lastError(), LIBERR_TIMEOUT);
    EXPECT_EQ(clock.Now(), kDefaultTimeLimitMs);
    EXPECT_LT(platform::TickCount() - start, 1000u);

    DeliverAfter(0, Reply({2, 2, 1}, 0));
    EXPECT_TRUE(session.Request({2, 2, 1}, {Command({2, 2, 1})}, 1000));
    EXPECT_LT(clock.Now(), kDefaultTimeLimitMs + 100);
}

}  // namespace
}  // namespace vexor
