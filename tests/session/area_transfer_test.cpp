// Whole areas in and out against the device simulator, over both kinds of transport and with
// the device misbehaving in the ways a real link can.
#include <gtest/gtest.h>

#include <cstdio>

#include "platform/core/wait_clock.h"
#include "tests/support/simulated_device.h"

namespace vexor {

// The transport a mode stands for, in test names and in GetParam() as gtest prints it.
static const char* AreaTransportName(FrameAssembler::Mode mode) {
    // Messages is named WebSocket and any other mode Serial. The same text serves as the test-name
    // suffix and as the printed value of GetParam().
    return mode == FrameAssembler::Mode::Messages ? "WebSocket" : "Serial";
}
// Kept in vexor, outside the anonymous namespace, so that gtest finds it by argument-dependent
// lookup on the enum's enclosing namespace.
static void PrintTo(FrameAssembler::Mode mode, std::ostream* os) {
    *os << AreaTransportName(mode);
}

namespace {

using Bytes = std::vector<std::uint8_t>;
using Mode = FrameAssembler::Mode;

// Byte i is (i * 31 + 7) mod 256, so 7, 38, 69 and so on. Because 31 is odd, the bytes repeat only
// every 256, so a window put at the wrong offset shows as a mismatch unless it is shifted by a
// multiple of 256.
Bytes Pattern(std::size_t n) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i * 31 + 7);
    return b;
}

// The progress callback is given a free function, so the counts it receives land in this global,
// which each test using it clears first.
std::vector<int> g_progress;
void RecordProgress(int done) {
    g_progress.push_back(done);
}

// Runs every test once per transport. The session is declared first, so it is built before the
// simulated device that holds it and is destroyed after it.
class AreaTransfer : public ::testing::TestWithParam<Mode> {
  protected:
    CWndMain session;
    testsupport::SimulatedDevice link{session, GetParam()};
};

// 20,000 bytes split as 8192 + 8192 + 3616, so the device sends three data frames. The zero
// discard and bad-frame counts show that each frame it got from the session parsed cleanly.
TEST_P(AreaTransfer, ReadOfTwentyThousandBytes) {
    const Bytes area = Pattern(20000);
    link.device.SetArea(2, 1, area);
    ASSERT_TRUE(session.AreaRead(2, 1)) << session.lastError();
    EXPECT_EQ(Bytes(session.transferData().begin(), session.transferData().end()), area);
    // Three data frames of at most 8192 bytes, each answered by a new window request.
    EXPECT_EQ(link.SentOfType(FrameType::Data, true), 4u);
    EXPECT_EQ(link.device.stats().discarded_bytes, 0u);
    EXPECT_EQ(link.device.stats().bad_frames, 0u);
}

TEST_P(AreaTransfer, FinalTotalsThatDisagree) {
    link.device.SetArea(2, 1, Pattern(20000));
    link.device.SetArea(2, 6, Pattern(20000));
    // With an offset of -1, a 20,000-byte area ends with a claimed total of 19,999, and the read
    // of 2/1 fails with LIBERR_LENGTH. The offset stays set for both reads of 2/6 below.
    link.device.faults.final_total_offset = -1;  // the device claims 19,999
    EXPECT_FALSE(session.AreaRead(2, 1));
    EXPECT_EQ(session.lastError(), LIBERR_LENGTH);
    // The application block's plain reply is not checked...
    EXPECT_TRUE(session.AreaRead(2, 6)) << session.lastError();
    // ...but a flagged one with a real total is.
    link.device.faults.error_on_final = true;
    EXPECT_FALSE(session.AreaRead(2, 6));
    EXPECT_EQ(session.lastError(), LIBERR_LENGTH);
}

TEST_P(AreaTransfer, MissingAreaIsNotAnError) {
    // The int{sub2} in the trace prints the key as a number, not as a character.
    for (std::uint8_t sub2 : {1, 2, 4}) {
        SCOPED_TRACE(int{sub2});
        link.device.RemoveArea(2, sub2);
        EXPECT_TRUE(session.AreaRead(2, sub2)) << session.lastError();
        EXPECT_EQ(session.transferData().size(), 0u);
    }
}

TEST_P(AreaTransfer, EmptyAreaEndsAtOnce) {
    link.device.SetArea(2, 2, {});
    EXPECT_TRUE(session.AreaRead(2, 2)) << session.lastError();
    EXPECT_EQ(session.transferData().size(), 0u);
}

// The progress values are running totals: 10 after the data frame, and 10 again after the empty
// closing frame.
TEST_P(AreaTransfer, WriteSendsTheBlockAndEndsWithAnEmptyDataFrame) {
    g_progress.clear();
    session.callbacks().progress = RecordProgress;
    const Bytes block = Pattern(10);
    ASSERT_TRUE(session.AreaWrite({4, 2, 1}, block)) << session.lastError();
    ASSERT_NE(link.device.Written(2, 1), nullptr);
    EXPECT_EQ(*link.device.Written(2, 1), block);
    // One data frame of 10 bytes, then one of 0 bytes for the second window request.
    EXPECT_EQ(link.SentOfType(FrameType::Data, false), 2u);
    EXPECT_EQ(g_progress, (std::vector<int>{10, 10}));
    // Detached so that no later code in this test calls the recorder.
    session.callbacks().progress = nullptr;
}

TEST_P(AreaTransfer, WriteOfSeveralWindows) {
    // 8192 is exactly one window, 20000 takes three, and 65535 takes eight. Each write to 2/2
    // replaces what the device holds, which the check after it proves.
    for (std::size_t size : {std::size_t{8192}, std::size_t{20000}, std::size_t{65535}}) {
        SCOPED_TRACE(size);
        const Bytes block = Pattern(size);
        ASSERT_TRUE(session.AreaWrite({4, 2, 2}, block)) << session.lastError();
        EXPECT_EQ(*link.device.Written(2, 2), block);
    }
    // The certificate area announces its total first.
    const Bytes certs = Pattern(3000);
    ASSERT_TRUE(session.AreaWrite({4, 2, 4}, certs)) << session.lastError();
    EXPECT_EQ(*link.device.Written(2, 4), certs);
}

TEST_P(AreaTransfer, WriteTotalsThatDisagree) {
    // The same +1 mismatch fails with LIBERR_SEND for area 2/1 but with LIBERR_TRANSFER for key
    // 4/1/0, so the error depends on the kind of area written.
    link.device.faults.final_total_offset = 1;
    EXPECT_FALSE(session.AreaWrite({4, 2, 1}, Pattern(100)));
    EXPECT_EQ(session.lastError(), LIBERR_SEND);
    EXPECT_FALSE(session.AreaWrite({4, 1, 0}, Pattern(100)));
    EXPECT_EQ(session.lastError(), LIBERR_TRANSFER);
}

TEST_P(AreaTransfer, SurvivesSplitJoinedAndDelayedReplies) {
    const Bytes area = Pattern(20000);
    link.device.SetArea(2, 1, area);
    struct Case {
        const char* name;
        devsim::Faults faults;
    };
    std::vector<Case> cases;
    // The split points range from the first bytes of a frame up to 8199, just past one 8192-byte
    // window. Each case replaces all the faults, so only one is active at a time, and both
    // directions are run under it.
    for (std::size_t at : {1, 3, 4, 7, 8, 9, 100, 8199}) {
        devsim::Faults f;
        f.split_at = at;
        cases.push_back({"split", f});
    }
    devsim::Faults coalesce;
    coalesce.coalesce = 4;
    cases.push_back({"coalesce", coalesce});
    devsim::Faults delay;
    delay.delay_ms = 30;
    cases.push_back({"delay", delay});
    for (const auto& c : cases) {
        // split_at is printed for every case. For coalesce and delay it is the default value.
        SCOPED_TRACE(testing::Message() << c.name << " " << c.faults.split_at);
        link.device.faults = c.faults;
        ASSERT_TRUE(session.AreaRead(2, 1)) << session.lastError();
        EXPECT_EQ(Bytes(session.transferData().begin(), session.transferData().end()), area);
        ASSERT_TRUE(session.AreaWrite({4, 2, 1}, area)) << session.lastError();
        EXPECT_EQ(*link.device.Written(2, 1), area);
    }
}

TEST_P(AreaTransfer, LostReplyTimesOutAndTheNextRequestStillWorks) {
    link.device.SetArea(2, 1, Pattern(100));
    // The session gets no data frame, so the read can end only on its time limit.
    link.device.faults.drop_nth = 1;  // the first data frame never comes
    {
        // The stepped clock is scoped to the failing read, so its limit costs event-loop passes
        // rather than seconds, and the retry below runs on the normal clock again.
        const platform::SteppedWaitClock clock;  // the time limit in steps
        EXPECT_FALSE(session.AreaRead(2, 1));
    }
    EXPECT_EQ(session.lastError(), LIBERR_TIMEOUT);
    link.device.faults = {};
    // Both the faults and the device's state are reset before the retry, which then must succeed
    // with all 100 bytes.
    link.device.Reset();
    EXPECT_TRUE(session.AreaRead(2, 1)) << session.lastError();
    EXPECT_EQ(session.transferData().size(), 100u);
}

// The name generator gives the suffixes WebSocket and Serial.
INSTANTIATE_TEST_SUITE_P(Transports, AreaTransfer, ::testing::Values(Mode::Messages, Mode::Stream),
                         [](const auto& p) { return std::string(AreaTransportName(p.param)); });

}  // namespace
}  // namespace vexor

namespace vexor {
namespace {

// Reads the whole file a byte at a time. A missing file gives an empty vector, which the test
// catches for the ENVS fixture by the ASSERT_FALSE below.
std::vector<std::uint8_t> ReadFixture(const char* name) {
    std::FILE* f =
        std::fopen((std::string(VEXOR_SOURCE_DIR "/tests/fixtures/") + name).c_str(), "rb");
    std::vector<std::uint8_t> bytes;
    if (f == nullptr) return bytes;
    for (int c; (c = std::fgetc(f)) != EOF;) bytes.push_back(static_cast<std::uint8_t>(c));
    std::fclose(f);
    return bytes;
}

TEST(SettingsBlocks, ReadAndWrittenThroughTheSession) {
    CWndMain session;
    testsupport::SimulatedDevice link{session, FrameAssembler::Mode::Messages};
    const auto envs = ReadFixture("envs_vx200.bin");
    const auto appenv = ReadFixture("appenv_vx200.bin");
    ASSERT_FALSE(envs.empty());
    link.device.SetArea(2, 1, envs);
    link.device.SetArea(2, 6, appenv);

    std::vector<std::uint8_t> buffer(256 * 1024);
    // ReadBlock answers -1 until setReady(true). Block 1 reads area 2/1 and block 6 reads 2/6, and
    // a successful read returns the byte count.
    EXPECT_EQ(session.ReadBlock(1, buffer.data(), buffer.size()), -1);  // not identified yet
    session.setReady(true);
    ASSERT_EQ(session.ReadBlock(1, buffer.data(), buffer.size()), static_cast<int>(envs.size()));
    EXPECT_TRUE(std::equal(envs.begin(), envs.end(), buffer.begin()));
    ENVSInfo info{};
    EXPECT_EQ(DecodeENVS(buffer.data(), &info), 0);
    ASSERT_EQ(session.ReadBlock(6, buffer.data(), buffer.size()), static_cast<int>(appenv.size()));

    ASSERT_EQ(session.WriteBlock(1, envs), static_cast<int>(envs.size()));
    EXPECT_EQ(*link.device.Written(2, 1), envs);

    link.device.RemoveArea(2, 1);  // an absent block reads as empty
    EXPECT_EQ(session.ReadBlock(1, buffer.data(), buffer.size()), 0);
    // With the write's totals disagreeing, WriteBlock returns 0. The offset is still set for the
    // read that follows, which therefore returns LIBERR_LENGTH, not a count.
    link.device.faults.final_total_offset = 5;
    EXPECT_EQ(session.WriteBlock(1, envs), 0);
    link.device.SetArea(2, 1, envs);
    EXPECT_EQ(session.ReadBlock(1, buffer.data(), buffer.size()), LIBERR_LENGTH);
}

}  // namespace
}  // namespace vexor
