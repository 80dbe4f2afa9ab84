// Requests started from inside another request's wait, as the program's timers and callbacks
// start them: each keeps its own reply, error and time limit, and transfers do not nest.
#include <gtest/gtest.h>

#include <QTimer>
#include <functional>
#include <string>

#include "platform/core/tick_count.h"
#include "tests/support/simulated_device.h"

namespace vexor {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::int64_t kUptimeMs = 90061000;  // 1 day, 1 hour, 1 minute and 1 second
constexpr const char* kUptimeText = "1days / 01:01:01";
constexpr const char* kIpv4 = "192.0.2.7";

Bytes AreaPattern(std::size_t n) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i * 13 + 5);
    return b;
}

// What one level of the nesting runs, and how its result is checked.
enum class Op {
    Ack,     // 2/2/1 with its own limit of 600 ms
    Uptime,  // QueryUptime: 5/1/0, answered into the uptime text (the others wait 200 ms)
    Ipv4,    // QueryNetText: a 5/3/0 text command, answered into the address text
    Envs,    // ReadBlock of the ENVS area (3/2/1, 20,000 bytes)
    App,     // ReadBlock of the application area (3/2/6)
};

struct Level {
    Op op;
    int startAfterMs;  // into the wait of the level outside it (ignored for the outermost)
    bool ok;
    int error;
};

struct NestingCase {
    const char* name;
    std::uint32_t delayMs;      // the device holds every message this long
    std::uint64_t dropNth;      // the device never sends its Nth frame; 0 none
    std::vector<Level> levels;  // outermost first
};

void PrintTo(const NestingCase& c, std::ostream* os) {
    *os << c.name;
}

class NestedRequest : public ::testing::TestWithParam<NestingCase> {
  protected:
    void SetUp() override {
        session.setReady(true);
        session.setTimeLimit(200);
        link.device.SetArea(2, 1, envs);
        link.device.SetArea(2, 6, AreaPattern(300));
        link.device.SetHandler(2, 2, 1,
                               [](const devsim::Command&) { return devsim::Reply::Int(0); });
        link.device.SetHandler(5, 1, 0, [](const devsim::Command&) {
            return devsim::Reply{false, {devsim::Int64Param(kUptimeMs)}};
        });
        link.device.SetHandler(
            5, 3, 0, [](const devsim::Command& c) -> std::optional<devsim::Reply> {
                if (c.params.empty() || c.params[0].AsText() != "mmap/net1 ioctl get ipaddr") {
                    return devsim::Reply::Int(-1, true);
                }
                return devsim::Reply{false, {devsim::TextParam(kIpv4)}};
            });
    }

    struct Result {
        bool ok = false;
        int error = 0;
        int length = 0;
        Bytes block;
    };

    Result Run(Op op) {
        Result r;
        switch (op) {
            case Op::Ack:
                r.ok =
                    session.Request({2, 2, 1}, {BuildCommand(session.sequence(), {2, 2, 1})}, 600);
                break;
            case Op::Uptime:
                r.ok = session.QueryUptime();
                break;
            case Op::Ipv4:
                r.ok = session.QueryNetText(CWndMain::NetText::Ipv4);
                break;
            case Op::Envs:
            case Op::App: {
                r.block.assign(65536, 0);
                r.length =
                    session.ReadBlock(op == Op::Envs ? 1 : 6, r.block.data(), r.block.size());
                r.ok = r.length > 0;
                r.block.resize(r.length > 0 ? static_cast<std::size_t>(r.length) : 0);
                break;
            }
        }
        // Read before anything else can run: the error this call reports is its own.
        if (op != Op::Envs && op != Op::App) r.error = session.lastError();
        if ((op == Op::Envs || op == Op::App) && r.length < 0) r.error = r.length;
        return r;
    }

    // Runs level `i`, after arming the timer that starts level i + 1 inside its wait.
    void RunLevel(const std::vector<Level>& levels, std::size_t i, std::vector<Result>& results) {
        if (i + 1 < levels.size()) {
            QTimer::singleShot(levels[i + 1].startAfterMs, &session,
                               [&, i] { RunLevel(levels, i + 1, results); });
        }
        results[i] = Run(levels[i].op);
    }

    CWndMain session;
    testsupport::SimulatedDevice link{session, FrameAssembler::Mode::Messages};
    Bytes envs = AreaPattern(20000);
};

TEST_P(NestedRequest, EachLevelEndsOnItsOwnReplyOrLimit) {
    const NestingCase& c = GetParam();
    link.device.faults.delay_ms = c.delayMs;
    link.device.faults.drop_nth = c.dropNth;
    std::vector<Result> results(c.levels.size());
    RunLevel(c.levels, 0, results);

    for (std::size_t i = 0; i < c.levels.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "level " << i);
        const Level& want = c.levels[i];
        const Result& got = results[i];
        EXPECT_EQ(got.ok, want.ok);
        EXPECT_EQ(got.error, want.error);
        if (!got.ok) continue;
        switch (want.op) {
            case Op::Uptime:
                EXPECT_EQ(session.device().uptime.view(), kUptimeText);
                break;
            case Op::Ipv4:
                EXPECT_EQ(session.device().ipv4.view(), kIpv4);
                break;
            case Op::Envs:
                EXPECT_EQ(got.block, envs) << "the transfer's bytes were disturbed";
                break;
            default:
                break;
        }
    }
}

// Frames the device sends are counted from 1 in the order it answers.
const NestingCase kCases[] = {
    {"InnerAnsweredOuterNever",
     0,
     1,
     {{Op::Ack, 0, false, LIBERR_TIMEOUT}, {Op::Uptime, 50, true, 0}}},
    {"OuterAnsweredDuringInnerWait", 100, 0, {{Op::Uptime, 0, true, 0}, {Op::Ipv4, 20, true, 0}}},
    {"InnerTimesOutOuterAnsweredLater",
     400,
     2,
     {{Op::Ack, 0, true, 0}, {Op::Uptime, 20, false, LIBERR_TIMEOUT}}},
    {"TransferDataArrivesDuringInnerWait",
     20,
     0,
     {{Op::Envs, 0, true, 0}, {Op::Uptime, 5, true, 0}}},
    {"NestedTransferRefused", 20, 0, {{Op::Envs, 0, true, 0}, {Op::App, 5, false, LIBERR_SEND}}},
    {"ThreeLevels",
     100,
     0,
     {{Op::Ack, 0, true, 0}, {Op::Uptime, 10, true, 0}, {Op::Ipv4, 10, true, 0}}},
};

INSTANTIATE_TEST_SUITE_P(Cases, NestedRequest, ::testing::ValuesIn(kCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(NestedTransfer, RefusedAtOnceWithoutSendingAnything) {
    CWndMain session;
    testsupport::SimulatedDevice link{session, FrameAssembler::Mode::Messages};
    link.device.SetArea(2, 1, AreaPattern(20000));
    link.device.faults.delay_ms = 100;  // the outer read waits some 400 ms
    std::size_t sentBefore = 0;
    bool readOk = true;
    bool writeOk = true;
    int readError = 0;
    int writeError = 0;
    std::uint32_t refusedIn = 0;
    QTimer::singleShot(10, &session, [&] {
        sentBefore = link.sent.size();
        const std::uint32_t start = platform::TickCount();
        readOk = session.AreaRead(2, 6);
        readError = session.lastError();
        writeOk = session.AreaWrite({4, 2, 1}, AreaPattern(10));
        writeError = session.lastError();
        refusedIn = platform::TickCount() - start;
        EXPECT_EQ(link.sent.size(), sentBefore) << "a refused transfer sent frames";
    });
    ASSERT_TRUE(session.AreaRead(2, 1)) << session.lastError();
    EXPECT_FALSE(readOk);
    EXPECT_FALSE(writeOk);
    EXPECT_EQ(readError, LIBERR_SEND);
    EXPECT_EQ(writeError, LIBERR_SEND);
    EXPECT_LT(refusedIn, 1000u) << "the refusals waited for a time limit";
    EXPECT_EQ(Bytes(session.transferData().begin(), session.transferData().end()),
              AreaPattern(20000));
    EXPECT_EQ(link.device.Written(2, 1), nullptr);
}

}  // namespace
}  // namespace vexor
