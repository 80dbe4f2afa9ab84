/*
 * Tests UsbProbe with a counting random source, so every probe byte is known in advance. Start
 * resets the probe, NextProbe hands out a byte followed by CR until twenty-one have gone out, and
 * Feed sorts what the device sent into firmware answer, bootloader ready line, bad answer or still
 * pending. The answer transform ExpectedProbeAnswer is checked on its own. Each classification
 * case feeds its reads one at a time and checks the outcome after each, and that probing() stays
 * true only while the last outcome is pending.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "vexorlib/usb/usb_probe.h"

namespace {

using vexor::usb::ExpectedProbeAnswer;
using vexor::usb::ProbeOutcome;
using vexor::usb::UsbProbe;

// The span points into the string's own storage, so the string must outlive it. Temporaries such
// as Bytes("A") last to the end of the full expression, which covers the Feed call.
std::span<const std::uint8_t> Bytes(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Random numbers 0, 1, 2, ... so that every draw is known.
std::function<unsigned()> Counting() {
    // The shared counter lets every copy of the returned function draw from the same sequence.
    auto n = std::make_shared<unsigned>(0);
    return [n] { return (*n)++; };
}

TEST(UsbProbe, SendsTwentyOneProbesThenGivesUp) {
    UsbProbe probe(Counting());
    probe.Start();
    std::string sent;
    while (auto bytes = probe.NextProbe()) {
        EXPECT_EQ((*bytes)[1], 0x0D);
        sent += static_cast<char>((*bytes)[0]);
    }
    // r = 0..22 without 13 and 14: "!" onwards, never "." or "/".
    EXPECT_EQ(sent, "!\"#$%&'()*+,-01234567");
    EXPECT_EQ(sent.size(), 21u);
    EXPECT_EQ(probe.probeCount(), 21);
    EXPECT_EQ(probe.outcome(), ProbeOutcome::kNoAnswer);
    EXPECT_FALSE(probe.probing());
    EXPECT_EQ(probe.Feed(Bytes("100 Ready")), ProbeOutcome::kNoAnswer);  // too late
}

TEST(UsbProbe, ProbeBytesStayInTheirRangeWithTheSystemRandom) {
    UsbProbe probe;
    probe.Start();
    for (int i = 0; i < 21; ++i) {
        const auto bytes = probe.NextProbe();
        ASSERT_TRUE(bytes);
        const char c = static_cast<char>((*bytes)[0]);
        EXPECT_TRUE(c >= '!' && c <= '>' && c != '.' && c != '/') << c;
    }
}

// A set of 256 distinct results for 256 inputs shows the transform never maps two bytes to the
// same answer.
TEST(UsbProbe, AnswerTransformIsOneToOneAndNeverLooksLikeTheBootloader) {
    std::set<std::uint8_t> answers;
    for (int b = 0; b < 256; ++b) answers.insert(ExpectedProbeAnswer(static_cast<std::uint8_t>(b)));
    EXPECT_EQ(answers.size(), 256u);
    // Only the probe range is checked. An answer of '1' could not be told apart from the first
    // byte of "100 Ready".
    for (int b = '!'; b <= '>'; ++b) {
        EXPECT_NE(ExpectedProbeAnswer(static_cast<std::uint8_t>(b)), '1');
    }
}

TEST(UsbProbe, ClassifiesWhatTheDeviceSends) {
    const std::uint8_t first = '!';  // the first probe with Counting()
    const std::string right(1, static_cast<char>(ExpectedProbeAnswer(first)));
    // With Counting() the first three probes are '!', '"' and '#', so '#' is the third. '>' is
    // never reached in three probes.
    const std::string forThird(1, static_cast<char>(ExpectedProbeAnswer('#')));
    const std::string neverSent(1, static_cast<char>(ExpectedProbeAnswer('>')));
    struct Case {
        const char* name;
        int probesBefore;                 // probes sent before the first read
        std::vector<std::string> reads;   // one Feed each
        std::vector<ProbeOutcome> after;  // outcome after each read
    };
    using O = ProbeOutcome;
    const Case cases[] = {
        {"right answer", 1, {right}, {O::kFirmware}},
        {"right answer with more bytes behind it", 1, {right + "xyz"}, {O::kFirmware}},
        {"wrong answer", 1, {"A"}, {O::kBadAnswer}},
        {"bootloader ready", 1, {"100 Ready\r\n"}, {O::kBootloader}},
        {"bootloader ready in two reads", 1, {"1", "00 Ready\r\n"}, {O::kPending, O::kBootloader}},
        {"bootloader ready byte by byte",
         1,
         {"1", "0", "0", " "},
         {O::kPending, O::kPending, O::kPending, O::kBootloader}},
        {"a start of the bootloader line that goes wrong",
         1,
         {"10", "1"},
         {O::kPending, O::kBadAnswer}},
        {"stale bytes before the first probe", 0, {"garbage", right}, {O::kPending, O::kFirmware}},
        {"late answer to the first of three probes", 3, {right}, {O::kFirmware}},
        {"answer to the third probe", 3, {forThird}, {O::kFirmware}},
        {"answer to a probe never sent", 3, {neverSent}, {O::kBadAnswer}},
        {"a line that only begins like the bootloader", 1, {"1000"}, {O::kBadAnswer}},
    };
    for (const auto& c : cases) {
        UsbProbe probe(Counting());
        probe.Start();
        // These probes go out before any bytes arrive, so a late answer can match any of them.
        for (int i = 0; i < c.probesBefore; ++i) ASSERT_TRUE(probe.NextProbe());
        for (std::size_t i = 0; i < c.reads.size(); ++i) {
            // With no probe sent first, the first read arrives while nothing is out and is left
            // pending. The probe goes out only before the second read, which then answers it.
            if (i == 1 && c.probesBefore == 0) {
                ASSERT_TRUE(probe.NextProbe());
            }
            EXPECT_EQ(probe.Feed(Bytes(c.reads[i])), c.after[i]) << c.name << ", read " << i;
        }
        // probing() must end together with the outcome: still true only if the last read left it
        // pending.
        EXPECT_EQ(probe.probing(), c.after.back() == O::kPending) << c.name;
    }
}

TEST(UsbProbe, StartsAfreshForEachOpen) {
    UsbProbe probe(Counting());
    probe.Start();
    ASSERT_TRUE(probe.NextProbe());
    EXPECT_EQ(probe.Feed(Bytes("A")), ProbeOutcome::kBadAnswer);
    // A second Start clears the count and the earlier bad answer.
    probe.Start();
    EXPECT_TRUE(probe.probing());
    EXPECT_EQ(probe.probeCount(), 0);
    // After one probe, "100 " completes the ready line (see the byte-by-byte case). With none sent
    // since Start, the same bytes only stay pending.
    EXPECT_EQ(probe.Feed(Bytes("100 ")), ProbeOutcome::kPending);  // nothing sent yet
}

}  // namespace
