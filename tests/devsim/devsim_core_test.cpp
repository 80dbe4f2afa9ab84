// The simulator checked on its own, from host bytes written out by hand, so that it can later
// judge the library's frame code rather than mirror it.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/devsim/device.h"
#include "tests/devsim/envs_store.h"

namespace devsim {
namespace {

// Parses whitespace-separated hex tokens, so "50 0C" gives {0x50, 0x0C}. std::stoul throws on a
// token that is not hex.
Bytes Hex(const std::string& text) {
    Bytes out;
    std::istringstream in(text);
    std::string byte;
    while (in >> byte) out.push_back(static_cast<uint8_t>(std::stoul(byte, nullptr, 16)));
    return out;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Position-dependent filler: byte i is i*7 + (i>>8), truncated, so byte 1 is 7 and byte 256 is 1
// rather than 0. Each 256-byte stretch differs from the one before, so a chunk taken from the
// wrong offset fails the comparison.
Bytes Pattern(size_t n) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
    return b;
}

// Host frames, by hand. seq is the host's own counter and is not checked by the device.
Bytes HostCommand(uint8_t group, uint8_t sub, uint8_t sub2, uint8_t seq = 0) {
    // A command frame: mark 0x50, type 0 with the given seq, body length 4, group with no flags,
    // sub and sub2 packed in one byte, and parameter length 0. Sub and sub2 must each fit in a
    // nibble.
    return Bytes{0x50, seq, 0x00, 0x04, group, static_cast<uint8_t>(sub << 4 | sub2), 0, 0};
}
// The same command carrying one integer parameter: body length 12 and parameter length 8, followed
// by the parameter's header and four value bytes, big-endian.
Bytes HostCommandInt(uint8_t group, uint8_t sub, uint8_t sub2, uint32_t v) {
    return Bytes{0x50,
                 0x00,
                 0x00,
                 0x0C,
                 group,
                 static_cast<uint8_t>(sub << 4 | sub2),
                 0x00,
                 0x08,
                 0x00,
                 0x02,
                 0x00,
                 0x04,
                 static_cast<uint8_t>(v >> 24),
                 static_cast<uint8_t>(v >> 16),
                 static_cast<uint8_t>(v >> 8),
                 static_cast<uint8_t>(v)};
}
// A window request on the data type (0x10): mark 0x40, a zero, then the window big-endian. The
// default of 8192 matches the device's own write window.
Bytes HostWindow(uint16_t n = 8192) {
    return Bytes{
        0x50, 0x10, 0x00, 0x04, 0x40, 0x00, static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)};
}
// A data frame: two zero bytes, the count big-endian, then the bytes. The body length is 4 plus
// the count, so HostData({}) is the eight-byte frame that ends a write with no declared total.
Bytes HostData(const Bytes& data) {
    const size_t body = 4 + data.size();
    Bytes f{0x50, 0x10, static_cast<uint8_t>(body >> 8),        static_cast<uint8_t>(body),
            0x00, 0x00, static_cast<uint8_t>(data.size() >> 8), static_cast<uint8_t>(data.size())};
    f.insert(f.end(), data.begin(), data.end());
    return f;
}

struct Harness {
    Device dev;
    std::vector<Bytes> messages;
    int closes = 0;

    Harness() {
        dev.send = [this](Bytes b) { messages.push_back(std::move(b)); };
        dev.close = [this] { ++closes; };
    }
    void Feed(const Bytes& b) { dev.Receive(b); }
    Bytes Stream() const {
        Bytes all;
        for (const Bytes& m : messages) all.insert(all.end(), m.begin(), m.end());
        return all;
    }
    // The output cut into frames by the header's length alone.
    std::vector<Bytes> Frames() const {
        std::vector<Bytes> frames;
        const Bytes all = Stream();
        size_t at = 0;
        // A trailing partial header is ignored, and a last frame longer than the output is cut
        // short. The output must start on a frame boundary.
        while (at + 4 <= all.size()) {
            const size_t len = 4u + (all[at + 2] << 8 | all[at + 3]);
            frames.emplace_back(
                all.begin() + static_cast<ptrdiff_t>(at),
                all.begin() + static_cast<ptrdiff_t>(std::min(at + len, all.size())));
            at += len;
        }
        return frames;
    }
    void TakeAll() { messages.clear(); }
};

// A final reply as the device encodes it. group_byte includes the error flag (0x23 is group 3
// flagged), subs is the packed sub/sub2 byte, total is the integer parameter, and seq is the
// command counter.
Bytes FinalReply(uint8_t group_byte, uint8_t subs, uint32_t total, uint8_t seq = 0) {
    return Bytes{0x50,
                 seq,
                 0x00,
                 0x0C,
                 group_byte,
                 subs,
                 0x00,
                 0x08,
                 0x00,
                 0x02,
                 0x00,
                 0x04,
                 static_cast<uint8_t>(total >> 24),
                 static_cast<uint8_t>(total >> 16),
                 static_cast<uint8_t>(total >> 8),
                 static_cast<uint8_t>(total)};
}

// frames_received is left out because it says nothing about a faulty host.
void ExpectCleanHost(const Device& dev) {
    const Stats s = dev.stats();
    EXPECT_EQ(s.discarded_bytes, 0u);
    EXPECT_EQ(s.bad_frames, 0u);
    EXPECT_EQ(s.unexpected_frames, 0u);
    EXPECT_EQ(s.oversized_data, 0u);
}

// ---- Area read -------------------------------------------------------------------------------

TEST(DevsimAreaRead, TwentyThousandBytesInThreeWindowsThenTheTotal) {
    Harness h;
    const Bytes area = Pattern(20000);
    h.dev.SetArea(2, 1, area);

    h.Feed(HostCommand(3, 2, 1));
    EXPECT_TRUE(h.messages.empty()) << "the device waits for the first window request";

    Bytes received;
    // The three sizes add up to 20000, and each is limited by the 8192 window.
    const size_t expected_sizes[] = {8192, 8192, 3616};
    for (uint8_t i = 0; i < 3; ++i) {
        h.TakeAll();
        h.Feed(HostWindow());
        ASSERT_EQ(h.messages.size(), 1u);
        const Bytes& f = h.messages[0];
        // Eight bytes come before the data: the frame header and the data header.
        ASSERT_EQ(f.size(), 8 + expected_sizes[i]);
        EXPECT_EQ(f[0], 0x50);
        EXPECT_EQ(f[1], 0x10 | i) << "data frames count on the data counter";
        EXPECT_EQ(size_t(f[2] << 8 | f[3]), 4 + expected_sizes[i]);
        EXPECT_EQ(f[4], 0x00);
        EXPECT_EQ(f[5], 0x00);
        EXPECT_EQ(size_t(f[6] << 8 | f[7]), expected_sizes[i]);
        received.insert(received.end(), f.begin() + 8, f.end());
    }
    EXPECT_EQ(received, area);

    h.TakeAll();
    // The fourth request finds nothing left and gets the final total.
    h.Feed(HostWindow());
    ASSERT_EQ(h.messages.size(), 1u);
    EXPECT_EQ(h.messages[0], FinalReply(0x03, 0x21, 20000));

    h.TakeAll();
    // A request after the final is dropped silently and not counted as bad, as ExpectCleanHost
    // checks.
    h.Feed(HostWindow());
    EXPECT_TRUE(h.messages.empty()) << "the read is over";
    ExpectCleanHost(h.dev);
}

TEST(DevsimAreaRead, AbsentAreaIsRefusedWithErrorFlagAnd16) {
    Harness h;
    // The window request after the refusal finds no read and is ignored. In the expected reply,
    // 0x23 is group 3 flagged, 0x24 packs sub 2 with sub2 4, and 0x10 is kAbsentAreaValue.
    h.Feed(Concat({HostCommand(3, 2, 4), HostWindow()}));
    ASSERT_EQ(h.messages.size(), 1u);
    EXPECT_EQ(h.messages[0], Hex("50 00 00 0C 23 24 00 08 00 02 00 04 00 00 00 10"));
    ExpectCleanHost(h.dev);
}

TEST(DevsimAreaRead, EmptyAreaGivesTheTotalAtOnce) {
    Harness h;
    h.dev.SetArea(3, 0, {});
    // An empty area has nothing to send, so the first window request already draws the final total
    // of 0.
    h.Feed(Concat({HostCommand(3, 3, 0), HostWindow()}));
    ASSERT_EQ(h.messages.size(), 1u);
    EXPECT_EQ(h.messages[0], FinalReply(0x03, 0x30, 0));
}

TEST(DevsimAreaRead, HonoursTheWindowTheHostAsksFor) {
    Harness h;
    h.dev.SetArea(2, 6, Pattern(250));
    h.Feed(HostCommand(3, 2, 6));
    std::vector<size_t> sizes;
    for (int i = 0; i < 4; ++i) {
        h.TakeAll();
        h.Feed(HostWindow(100));
        ASSERT_EQ(h.messages.size(), 1u);
        sizes.push_back(h.messages[0].size());
    }
    // 250 bytes in windows of 100 give data frames of 8+100, 8+100 and 8+50, then the 16-byte
    // final reply.
    EXPECT_EQ(sizes, (std::vector<size_t>{108, 108, 58, 16}));
    EXPECT_EQ(h.messages[0], FinalReply(0x03, 0x26, 250));
}

TEST(DevsimAreaRead, AWindowOfMoreThanAFrameHoldsIsCutToFit) {
    Harness h;
    h.dev.SetArea(2, 1, Pattern(70000));
    h.Feed(Concat({HostCommand(3, 2, 1), HostWindow(0xFFFF)}));
    ASSERT_EQ(h.messages.size(), 1u);
    const Bytes& f = h.messages[0];
    ASSERT_EQ(f.size(), 4u + 0xFFFF);
    // The length field holds 0xFFFF, the most it can carry. Minus the 4-byte data header, the
    // chunk is 0xFFFB (65531), although both the window and the area allow more.
    EXPECT_EQ(Bytes(f.begin(), f.begin() + 8), Hex("50 10 FF FF 00 00 FF FB"));
}

TEST(DevsimAreaRead, ANewReadCommandRestartsTheTransfer) {
    Harness h;
    h.dev.SetArea(2, 1, Pattern(10000));
    h.Feed(Concat({HostCommand(3, 2, 1), HostWindow()}));
    h.TakeAll();
    // The second command drops the transfer already 8192 bytes in, and its first window starts
    // again at byte 0.
    h.Feed(Concat({HostCommand(3, 2, 1), HostWindow()}));
    ASSERT_EQ(h.messages.size(), 1u);
    EXPECT_EQ(h.messages[0].size(), 8u + 8192);
    EXPECT_TRUE(std::equal(h.messages[0].begin() + 8, h.messages[0].end(), Pattern(10000).begin()));
}

// ---- Area write ------------------------------------------------------------------------------

TEST(DevsimAreaWrite, TenBytesEndWithTheZeroByteFrame) {
    Harness h;
    const Bytes block = Pattern(10);
    h.Feed(HostCommand(4, 2, 1));
    ASSERT_EQ(h.messages.size(), 1u);
    // The device asks for a window of 0x2000 (8192) on data seq 0.
    EXPECT_EQ(h.messages[0], Hex("50 10 00 04 40 00 20 00"));

    h.TakeAll();
    h.Feed(HostData(block));
    ASSERT_EQ(h.messages.size(), 1u);
    EXPECT_EQ(h.messages[0], Hex("50 11 00 04 40 00 20 00")) << "asks again: no total was given";
    EXPECT_EQ(h.dev.Written(2, 1), nullptr) << "stored only once complete";

    h.TakeAll();
    // With no declared total, only this zero-byte frame ends the write; the final reply reports
    // 10.
    h.Feed(HostData({}));
    ASSERT_EQ(h.messages.size(), 1u);
    EXPECT_EQ(h.messages[0], FinalReply(0x04, 0x21, 10));
    ASSERT_NE(h.dev.Written(2, 1), nullptr);
    EXPECT_EQ(*h.dev.Written(2, 1), block);
    ExpectCleanHost(h.dev);
}

TEST(DevsimAreaWrite, DeclaredTotalEndsTheWriteWhenAllHaveArrived) {
    Harness h;
    const Bytes block = Pattern(20000);
    h.Feed(HostCommandInt(4, 2, 4, 20000));
    const size_t chunks[] = {8192, 8192, 3616};
    size_t at = 0;
    for (uint8_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(h.messages.size(), 1u);
        // Each chunk follows a request with the next data seq. After the third chunk the total is
        // reached, and the final reply takes the place of a fourth request.
        EXPECT_EQ(h.messages[0], (Bytes{0x50, static_cast<uint8_t>(0x10 | i), 0x00, 0x04, 0x40,
                                        0x00, 0x20, 0x00}));
        h.TakeAll();
        const auto from = block.begin() + static_cast<ptrdiff_t>(at);
        h.Feed(HostData(Bytes(from, from + static_cast<ptrdiff_t>(chunks[i]))));
        at += chunks[i];
    }
    ASSERT_EQ(h.messages.size(), 1u);
    EXPECT_EQ(h.messages[0], FinalReply(0x04, 0x24, 20000));
    ASSERT_NE(h.dev.Written(2, 4), nullptr);
    EXPECT_EQ(*h.dev.Written(2, 4), block);
    ExpectCleanHost(h.dev);
}

TEST(DevsimAreaWrite, DataBeyondTheWindowIsTakenButCounted) {
    Harness h;
    h.Feed(HostCommand(4, 2, 2));
    // 9000 bytes exceed the 8192 window: they are stored whole and counted once as oversized.
    h.Feed(HostData(Pattern(9000)));
    h.Feed(HostData({}));
    ASSERT_NE(h.dev.Written(2, 2), nullptr);
    EXPECT_EQ(h.dev.Written(2, 2)->size(), 9000u);
    EXPECT_EQ(h.dev.stats().oversized_data, 1u);
}

TEST(DevsimAreaWrite, MoreThanTheCapacityIsRefusedAndNothingStored) {
    Harness h;
    h.dev.SetWriteCapacity(16);
    h.Feed(HostCommand(4, 2, 1));
    h.Feed(HostData(Pattern(10)));
    h.TakeAll();
    // 10 + 10 bytes exceed the capacity of 16. The second chunk is dropped, and the write ends
    // with the flag (0x24) and the 10 bytes kept.
    h.Feed(HostData(Pattern(10)));
    ASSERT_EQ(h.messages.size(), 1u);
    EXPECT_EQ(h.messages[0], FinalReply(0x24, 0x21, 10, 0));
    EXPECT_EQ(h.dev.Written(2, 1), nullptr);

    h.TakeAll();
    // A declared 17 against a capacity of 16 is refused at the command, before any window request.
    // It has seq 1 because the earlier final used command seq 0.
    h.Feed(HostCommandInt(4, 2, 4, 17));
    ASSERT_EQ(h.messages.size(), 1u);
    EXPECT_EQ(h.messages[0], FinalReply(0x24, 0x24, 0, 1)) << "a declared total too large";
}

TEST(DevsimAreaWrite, DataOutsideAWriteIsIgnored) {
    Harness h;
    // With no write in progress, the data is counted as unexpected and gets no reply.
    h.Feed(HostData(Pattern(4)));
    EXPECT_TRUE(h.messages.empty());
    EXPECT_EQ(h.dev.stats().unexpected_frames, 1u);
}

// ---- Framing of the host's stream ------------------------------------------------------------

TEST(DevsimFraming, SameAnswersWhateverTheSplit) {
    // Three window requests for a 300-byte read draw a data frame, the final, and one ignored
    // request. Then comes a 5-byte write with no total, ended by a zero-byte frame.
    const Bytes input = Concat({HostCommand(3, 2, 1), HostWindow(), HostWindow(), HostWindow(),
                                HostCommand(4, 2, 1), HostData(Pattern(5)), HostData({})});
    auto run = [&](const std::vector<size_t>& cuts) {
        Harness h;
        h.dev.SetArea(2, 1, Pattern(300));
        size_t from = 0;
        for (size_t cut : cuts) {
            h.dev.Receive(input.data() + from, cut - from);
            from = cut;
        }
        h.dev.Receive(input.data() + from, input.size() - from);
        ExpectCleanHost(h.dev);
        return h.Stream();
    };
    const Bytes whole = run({});
    // The expected output is a 308-byte data frame, a 16-byte read final, two 8-byte window
    // requests and a 16-byte write final.
    ASSERT_EQ(whole.size(), 308u + 16 + 8 + 8 + 16);
    // Every single cut, including empty pieces at 0 and at the end, and then one byte per call,
    // must give output identical to the unsplit run.
    for (size_t cut = 0; cut <= input.size(); ++cut) {
        EXPECT_EQ(run({cut}), whole) << "split at " << cut;
    }
    std::vector<size_t> every_byte;
    for (size_t i = 1; i < input.size(); ++i) every_byte.push_back(i);
    EXPECT_EQ(run(every_byte), whole);
}

TEST(DevsimFraming, JunkIsSkippedUpToTheNextMark) {
    struct Case {
        const char* name;
        Bytes junk;
        uint64_t discarded;
    };
    const Case cases[] = {
        {"bytes before a mark", Hex("00 01 02 FF"), 4},
        {"length below 4", Hex("50 00 00 03"), 4},
        {"length 0 then noise", Hex("50 00 00 00 11 22"), 6},
        {"marks with short lengths", Hex("50 00 00 01 99 50 00 00 02"), 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        // A 3-byte area gives one 11-byte data frame, which shows the framing recovered after the
        // junk.
        h.dev.SetArea(3, 0, Pattern(3));
        h.Feed(Concat({c.junk, HostCommand(3, 3, 0), HostWindow()}));
        ASSERT_EQ(h.messages.size(), 1u);
        EXPECT_EQ(h.messages[0].size(), 11u);
        EXPECT_EQ(h.dev.stats().discarded_bytes, c.discarded);
    }
}

TEST(DevsimFraming, MalformedCommandsGoUnanswered) {
    struct Case {
        const char* name;
        Bytes frame;
    };
    // Each frame is well delimited, so the fault lies inside it. For "integer of 3 bytes", an
    // encoded length of 5 means 3 value bytes padded to 4 with 1 pad byte.
    const Case cases[] = {
        {"flags set in a command", Hex("50 00 00 04 23 21 00 00")},
        {"parameter length short of the frame",
         Hex("50 00 00 0C 04 24 00 04 00 02 00 04 00 00 00 01")},
        {"parameter length past the frame", Hex("50 00 00 04 04 24 00 08")},
        {"reserved parameter byte", Hex("50 00 00 0C 04 24 00 08 01 02 00 04 00 00 00 01")},
        {"unknown value type", Hex("50 00 00 0C 04 24 00 08 00 05 00 04 00 00 00 01")},
        {"integer of 3 bytes", Hex("50 00 00 0C 04 24 00 08 00 02 00 05 00 00 00 01")},
        {"value past the parameters", Hex("50 00 00 0C 04 24 00 08 00 07 00 08 00 00 00 01")},
        {"pad count above the padded length", Hex("50 00 00 08 04 24 00 04 00 07 00 02")},
        {"window request with a body", Hex("50 10 00 05 40 00 20 00 00")},
        {"data frame with a wrong count", Hex("50 10 00 06 00 00 00 01 AA BB")},
        {"window request of 0 bytes", Hex("50 10 00 04 40 00 00 00")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        h.dev.SetArea(2, 1, Pattern(3));
        // The read command first makes a read live, so the window cases reach the window checks.
        // It sends nothing itself until a window arrives.
        h.Feed(HostCommand(3, 2, 1));
        h.Feed(c.frame);
        // Each malformed frame gets no reply and is counted exactly once as bad.
        EXPECT_TRUE(h.messages.empty());
        EXPECT_EQ(h.dev.stats().bad_frames, 1u);
    }
}

TEST(DevsimFraming, CountersPerFrameTypeWrapAfter15) {
    Harness h;
    h.dev.SetHandler(1, 1, 1, [](const Command&) { return Reply::Int(8192); });
    h.dev.SetArea(2, 1, Pattern(2));
    for (int i = 0; i < 16; ++i) h.Feed(HostCommand(1, 1, 1));
    // A data frame between them leaves the command counter alone.
    h.Feed(Concat({HostCommand(3, 2, 1), HostWindow()}));
    h.Feed(HostCommand(1, 1, 1));
    const std::vector<Bytes> frames = h.Frames();
    // The total is 16 replies, one data frame for the 2-byte area (its final is never asked for),
    // and one more reply.
    ASSERT_EQ(frames.size(), 18u);
    for (size_t i = 0; i < 16; ++i) EXPECT_EQ(frames[i][1], i) << i;
    EXPECT_EQ(frames[16][1], 0x10) << "first data frame";
    EXPECT_EQ(frames[17][1], 0x00) << "the 17th reply frame wraps to 0";
}

// ---- Handlers and parameters -----------------------------------------------------------------

TEST(DevsimHandlers, ParametersAreDecodedByTheEncodedLengthRule) {
    Harness h;
    std::vector<Command> seen;
    auto record = [&](const Command& c) -> std::optional<Reply> {
        seen.push_back(c);
        return std::nullopt;
    };
    h.dev.SetHandler(1, 4, 0, record);
    h.dev.SetHandler(5, 3, 0, record);
    h.dev.SetHandler(2, 2, 1, record);
    // "init_net0": 10 value bytes padded to 12, encoded length 14.
    h.Feed(Hex("50 00 00 14 01 40 00 10 00 06 00 0E 69 6E 69 74 5F 6E 65 74 30 00 00 00"));
    // Text with data in the pad-less form: "dfu version" is 12 bytes with its NUL (encoded 12),
    // then 3 binary bytes padded to 4 (encoded 5).
    h.Feed(
        Hex("50 00 00 1C 05 30 00 18 00 06 00 0C 64 66 75 20 76 65 72 73 69 6F 6E 00 "
            "00 07 00 05 AA BB CC 00"));
    // Two integers.
    h.Feed(Hex("50 00 00 14 02 21 00 10 00 02 00 04 00 00 00 01 00 02 00 04 FF FF FF FE"));
    // All three handlers return nothing, so no reply leaves.
    EXPECT_TRUE(h.messages.empty());
    ASSERT_EQ(seen.size(), 3u);
    ASSERT_EQ(seen[0].params.size(), 1u);
    EXPECT_EQ(seen[0].params[0].type, ValueType::kText);
    EXPECT_EQ(seen[0].params[0].value.size(), 10u);
    EXPECT_EQ(seen[0].params[0].AsText(), "init_net0");
    ASSERT_EQ(seen[1].params.size(), 2u);
    EXPECT_EQ(seen[1].params[0].AsText(), "dfu version");
    EXPECT_EQ(seen[1].params[1].value, Hex("AA BB CC"));
    ASSERT_EQ(seen[2].params.size(), 2u);
    EXPECT_EQ(seen[2].params[0].AsInt32(), 1);
    // FF FF FF FE reads as -2 in two's complement. A four-byte value is not a 64-bit integer, so
    // AsInt64 gives nothing.
    EXPECT_EQ(seen[2].params[1].AsInt32(), -2);
    EXPECT_EQ(seen[2].params[1].AsInt64(), std::nullopt);
}

TEST(DevsimHandlers, RepliesAreEncodedByTheEncodedLengthRule) {
    struct Case {
        const char* name;
        Reply reply;
        Bytes expected;
    };
    // Encoded length is the padded length plus the pad count. "" with its NUL is 1 byte padded to
    // 4 (encoded 7); the 6-byte MAC pads to 8 (encoded 0x0A); 9 bytes pad to 12 (encoded 0x0F);
    // integers need no pad.
    const Case cases[] = {
        {"ack", Reply::Ack(), Hex("50 00 00 04 01 12 00 00")},
        {"int with error flag", Reply::Int(20, true),
         Hex("50 00 00 0C 21 12 00 08 00 02 00 04 00 00 00 14")},
        {"64-bit int", Reply{false, {Int64Param(0x0102030405060708)}},
         Hex("50 00 00 10 01 12 00 0C 00 03 00 08 01 02 03 04 05 06 07 08")},
        {"text of 4 with its NUL", Reply{false, {TextParam("abc")}},
         Hex("50 00 00 0C 01 12 00 08 00 06 00 04 61 62 63 00")},
        {"text of 1", Reply{false, {TextParam("")}},
         Hex("50 00 00 0C 01 12 00 08 00 06 00 07 00 00 00 00")},
        {"MAC of 6 bytes", Reply{false, {BinaryParam(Hex("00 11 22 33 44 55"))}},
         Hex("50 00 00 10 01 12 00 0C 00 07 00 0A 00 11 22 33 44 55 00 00")},
        {"binary of 9", Reply{false, {BinaryParam(Pattern(9))}},
         Concat({Hex("50 00 00 14 01 12 00 10 00 07 00 0F"), Pattern(9), Hex("00 00 00")})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        // Every case is sent to 1/1/2, so each expected frame carries the sub byte 0x12.
        h.dev.SetHandler(1, 1, 2, [&](const Command&) { return c.reply; });
        h.Feed(HostCommand(1, 1, 2));
        ASSERT_EQ(h.messages.size(), 1u);
        EXPECT_EQ(h.messages[0], c.expected);
    }
}

TEST(DevsimHandlers, UnknownCommandsAreLeftUnanswered) {
    Harness h;
    h.dev.SetHandler(1, 1, 1, [](const Command&) { return std::nullopt; });
    // 1/1/1 is handled silently, while 1/2/5 has neither a handler nor a built-in meaning and is
    // counted.
    h.Feed(HostCommand(1, 1, 1));
    h.Feed(HostCommand(1, 2, 5));
    EXPECT_TRUE(h.messages.empty());
    EXPECT_EQ(h.dev.stats().unexpected_frames, 1u) << "only the one without a handler";
}

TEST(DevsimHandlers, AHandlerTakesOverABuiltInArea) {
    Harness h;
    h.dev.SetArea(2, 1, Pattern(4));
    h.dev.SetHandler(3, 2, 1, [](const Command&) { return Reply::Int(99, true); });
    // The window that follows finds no read, because the built-in StartRead never ran. The
    // handler's 99 with the flag goes out under 0x23.
    h.Feed(Concat({HostCommand(3, 2, 1), HostWindow()}));
    ASSERT_EQ(h.messages.size(), 1u);
    EXPECT_EQ(h.messages[0], FinalReply(0x23, 0x21, 99));
}

TEST(DevsimHandlers, OutputAndFirmwareLogTexts) {
    Harness h;
    h.dev.SendText(FrameType::kOutput, "hi");
    h.dev.SendText(FrameType::kFirmwareLog, "log");
    ASSERT_EQ(h.messages.size(), 2u);
    // Types 3 and 4 in header byte 1 each start their own counter at 0. The length is 7 for "hi"
    // (four lead bytes, the text, the NUL) and 8 for "log".
    EXPECT_EQ(h.messages[0], Hex("50 30 00 07 00 00 00 00 68 69 00"));
    EXPECT_EQ(h.messages[1], Hex("50 40 00 08 00 00 00 00 6C 6F 67 00"));
}

TEST(DevsimHandlers, AHostAnsweringFromInsideSendGetsOrderedReplies) {
    // A host on a synchronous in-memory link answers each window request before send returns.
    Harness h;
    const Bytes block = Pattern(20000);
    size_t at = 0;
    std::vector<Bytes> frames;
    h.dev.send = [&](Bytes m) {
        frames.push_back(m);
        // Here a window request is the only eight-byte message with 0x40 at byte 4; the final
        // reply is 16 bytes.
        if (m.size() == 8 && m[4] == 0x40) {
            // After 8192, 8192 and 3616 there is no declared total, so the device asks a fourth
            // time. n is then 0, and the zero-byte frame ends the write.
            const size_t n = std::min<size_t>(8192, block.size() - at);
            const Bytes chunk(block.begin() + static_cast<ptrdiff_t>(at),
                              block.begin() + static_cast<ptrdiff_t>(at + n));
            at += n;
            h.dev.Receive(HostData(chunk));
        }
    };
    h.Feed(HostCommand(4, 2, 1));
    // Four window requests go out on data seq 0 to 3, followed by the final reply.
    ASSERT_EQ(frames.size(), 5u);
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(frames[i][1], 0x10 | i);
    EXPECT_EQ(frames[4], FinalReply(0x04, 0x21, 20000));
    ASSERT_NE(h.dev.Written(2, 1), nullptr);
    EXPECT_EQ(*h.dev.Written(2, 1), block);
}

// ---- Faults ----------------------------------------------------------------------------------

TEST(DevsimFaults, DelayHoldsMessagesUntilTheClockReachesThem) {
    Harness h;
    h.dev.faults.delay_ms = 250;
    h.dev.SetArea(2, 1, Pattern(3));
    // With the clock at 1000, messages produced now are due at 1250.
    h.dev.AdvanceTo(1000);
    h.Feed(Concat({HostCommand(3, 2, 1), HostWindow()}));
    EXPECT_TRUE(h.messages.empty());
    EXPECT_EQ(h.dev.NextDue(), 1250u);
    h.dev.AdvanceTo(1100);
    // Produced at 1100, the final reply is due at 1350, behind the data frame.
    h.Feed(HostWindow());
    h.dev.AdvanceTo(1249);
    EXPECT_TRUE(h.messages.empty());
    h.dev.AdvanceTo(1250);
    ASSERT_EQ(h.messages.size(), 1u);
    // 11 bytes is the 8-byte header plus the 3-byte area.
    EXPECT_EQ(h.messages[0].size(), 11u);
    EXPECT_EQ(h.dev.NextDue(), 1350u);
    h.dev.AdvanceTo(5000);
    ASSERT_EQ(h.messages.size(), 2u);
    EXPECT_EQ(h.messages[1], FinalReply(0x03, 0x21, 3));
    EXPECT_EQ(h.dev.NextDue(), std::nullopt);
}

TEST(DevsimFaults, DropAndDuplicateCountOutgoingFrames) {
    Harness h;
    h.dev.SetHandler(1, 1, 1, [](const Command&) { return Reply::Int(1); });
    h.dev.faults.drop_nth = 2;
    h.dev.faults.duplicate_nth = 3;
    // Four replies carry seq 0 to 3. The second is dropped and the third goes out twice, so the
    // messages carry seq 0, 2, 2 and 3.
    for (int i = 0; i < 4; ++i) h.Feed(HostCommand(1, 1, 1));
    ASSERT_EQ(h.messages.size(), 4u);
    EXPECT_EQ(h.messages[0][1], 0x00);
    EXPECT_EQ(h.messages[1][1], 0x02) << "frame 2 (seq 1) was dropped";
    EXPECT_EQ(h.messages[2], h.messages[1]) << "frame 3 went out twice";
    EXPECT_EQ(h.messages[3][1], 0x03);
}

TEST(DevsimFaults, SplitCutsEachMessageAtTheOffset) {
    const Bytes reply = FinalReply(0x03, 0x30, 0);
    // The final reply is 16 bytes. split_at from 1 to 15 gives two pieces, 16 leaves it whole, and
    // joined they always equal the reply.
    for (size_t at = 1; at <= reply.size(); ++at) {
        Harness h;
        h.dev.SetArea(3, 0, {});
        h.dev.faults.split_at = at;
        h.Feed(Concat({HostCommand(3, 3, 0), HostWindow()}));
        const size_t expected_messages = at < reply.size() ? 2 : 1;
        ASSERT_EQ(h.messages.size(), expected_messages) << at;
        EXPECT_EQ(h.messages[0].size(), std::min(at, reply.size()));
        EXPECT_EQ(h.Stream(), reply);
    }
}

TEST(DevsimFaults, CoalesceJoinsFramesThatLeaveTogether) {
    Harness h;
    h.dev.SetHandler(1, 1, 1, [](const Command&) { return Reply::Int(1); });
    h.dev.faults.coalesce = 2;
    const Bytes three = Concat({HostCommand(1, 1, 1), HostCommand(1, 1, 1), HostCommand(1, 1, 1)});
    // With coalesce 2, the three replies from one Receive leave as two frames (32 bytes) and then
    // one (16 bytes).
    h.Feed(three);
    ASSERT_EQ(h.messages.size(), 2u);
    EXPECT_EQ(h.messages[0].size(), 32u);
    EXPECT_EQ(h.messages[1].size(), 16u);
    EXPECT_EQ(h.Frames().size(), 3u);

    // With a delay, the frames produced together still leave as one message.
    h.TakeAll();
    h.dev.faults.delay_ms = 10;
    h.dev.faults.coalesce = 3;
    h.dev.faults.split_at = 20;
    // Coalesce 3 joins all 48 bytes into one message, which the split then cuts into 20 and 28.
    h.Feed(three);
    h.dev.AdvanceTo(10);
    ASSERT_EQ(h.messages.size(), 2u) << "one joined message, then cut at byte 20";
    EXPECT_EQ(h.messages[0].size(), 20u);
    EXPECT_EQ(h.messages[1].size(), 28u);
}

TEST(DevsimFaults, FinalRepliesCarryTheErrorFlagOrAWrongTotal) {
    struct Case {
        const char* name;
        bool error;
        int32_t offset;
        uint8_t read_group_byte, write_group_byte;
        uint32_t read_total, write_total;
    };
    const Case cases[] = {
        {"error flag", true, 0, 0x23, 0x24, 300, 5},
        {"one short", false, -1, 0x03, 0x04, 299, 4},
        {"one over with the flag", true, 1, 0x23, 0x24, 301, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        h.dev.faults.error_on_final = c.error;
        h.dev.faults.final_total_offset = c.offset;
        h.dev.SetArea(2, 1, Pattern(300));
        // The read gives a data frame and then a final on command seq 0. The write without a total
        // gives two window requests, and its final on command seq 1 is frames[4]. The totals
        // become 300 + offset and 5 + offset.
        h.Feed(Concat({HostCommand(3, 2, 1), HostWindow(), HostWindow()}));
        h.Feed(Concat({HostCommand(4, 2, 1), HostData(Pattern(5)), HostData({})}));
        const std::vector<Bytes> frames = h.Frames();
        ASSERT_EQ(frames.size(), 5u);
        EXPECT_EQ(frames[1], FinalReply(c.read_group_byte, 0x21, c.read_total, 0));
        EXPECT_EQ(frames[4], FinalReply(c.write_group_byte, 0x21, c.write_total, 1));
        // The faults change only the reply; the write is stored in every case.
        EXPECT_NE(h.dev.Written(2, 1), nullptr);
    }
}

TEST(DevsimFaults, AbsentAreaRefusalIsNotAFinalTotal) {
    Harness h;
    h.dev.faults.final_total_offset = 5;
    // The refusal goes out on the command alone, and the offset fault leaves its 16 unchanged.
    h.Feed(HostCommand(3, 2, 1));
    ASSERT_EQ(h.messages.size(), 1u);
    EXPECT_EQ(h.messages[0], FinalReply(0x23, 0x21, 16));
}

TEST(DevsimFaults, CloseMidReadAfterTheQueuedFrames) {
    Harness h;
    h.dev.faults.close_after_data_frames = 1;
    h.dev.faults.delay_ms = 5;
    h.dev.SetArea(2, 1, Pattern(9000));
    int frames_at_close = -1;
    h.dev.close = [&] { frames_at_close = static_cast<int>(h.messages.size()); };
    // The delay holds the first data frame. The second window reaches the threshold of 1 and
    // closes, queuing the close behind that frame.
    h.Feed(Concat({HostCommand(3, 2, 1), HostWindow()}));
    h.Feed(HostWindow());
    EXPECT_TRUE(h.dev.closed());
    EXPECT_EQ(frames_at_close, -1) << "the close waits behind the delayed data frame";
    // Input after the close is dropped.
    h.Feed(HostWindow());
    // At 5 the data frame leaves first, and close then sees one message.
    h.dev.AdvanceTo(5);
    EXPECT_EQ(frames_at_close, 1);
    EXPECT_EQ(h.messages.size(), 1u) << "nothing after the close";

    h.dev.Reset();
    h.TakeAll();
    // Reset keeps the faults, so the test clears them itself; the fresh link then answers the read
    // at once.
    h.dev.faults = Faults{};
    h.Feed(Concat({HostCommand(3, 2, 1), HostWindow()}));
    EXPECT_EQ(h.messages.size(), 1u) << "a reset is a new connection";
}

TEST(DevsimFaults, CloseMidWriteStoresNothing) {
    struct Case {
        uint32_t after;
        size_t frames_before_close;
    };
    // With 0 the link closes at the command, before any window request. With 1 it closes after the
    // first data frame and with 2 after the second, leaving one and two requests out. Nothing is
    // stored.
    for (const Case c : {Case{0, 0}, Case{1, 1}, Case{2, 2}}) {
        SCOPED_TRACE(c.after);
        Harness h;
        h.dev.faults.close_after_data_frames = c.after;
        h.Feed(HostCommand(4, 2, 1));
        h.Feed(HostData(Pattern(8192)));
        h.Feed(HostData(Pattern(8)));
        h.Feed(HostData({}));
        EXPECT_EQ(h.closes, 1);
        EXPECT_EQ(h.messages.size(), c.frames_before_close);
        EXPECT_EQ(h.dev.Written(2, 1), nullptr);
    }
}

TEST(DevsimHandlers, ARestartEndsTheLinkOnceTheReplyHasLeft) {
    Harness h;
    h.dev.SetHandler(5, 2, 2, [&h](const Command&) {
        h.dev.CloseAfterReply();
        return Reply::Ack();
    });
    // The 1/2/5 command in the same input arrives after the close and is ignored.
    h.Feed(Concat({HostCommandInt(5, 2, 2, 100), HostCommand(1, 2, 5)}));
    ASSERT_EQ(h.messages.size(), 1u) << "the acknowledgement, nothing after it";
    EXPECT_EQ(h.messages[0], Hex("50 00 00 04 05 22 00 00"));
    EXPECT_EQ(h.closes, 1);

    // Reset clears the closed state and the pending close but keeps the handler, so the next 5/2/2
    // closes again.
    h.dev.Reset();
    h.TakeAll();
    h.Feed(HostCommandInt(5, 2, 2, 100));
    EXPECT_EQ(h.closes, 2) << "a new link restarts again";
}

// ---- Settings block ----------------------------------------------------------------------------

Bytes Fixture(const std::string& name) {
    std::ifstream in(std::string(VEXOR_FIXTURE_DIR) + "/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Rewrites the CRC of the item at `at` after an edit, as a careful host would.
void FixItemCrc(Bytes& block, size_t at) {
    // The item length is little-endian at offset 2 and covers the whole item. Its last two bytes
    // hold the CRC of the rest, low byte first.
    const size_t length = block[at + 2] | block[at + 3] << 8;
    const uint16_t crc = DeviceCrc16(&block[at], length - 2);
    block[at + length - 2] = static_cast<uint8_t>(crc);
    block[at + length - 1] = static_cast<uint8_t>(crc >> 8);
}

TEST(DevsimSettingsBlock, TheDeviceKeepsOnlySoundBlocks) {
    const Bytes good = Fixture("envs_vx200.bin");
    ASSERT_GT(good.size(), 100u);
    ASSERT_EQ(CheckSettingsBlock(good), BlockCheck::kOk);
    const size_t first = 16;  // the product item, 24 bytes
    struct Case {
        const char* name;
        void (*damage)(Bytes&);
        BlockCheck expected;
    };
    // Each case breaks one thing. "item of 6 bytes" rewrites the CRC so that only the length is
    // wrong. "item past the end" sets the length's high byte, which gives 0x4000 + 24 bytes,
    // beyond the block.
    const Case cases[] = {
        {"magic", [](Bytes& b) { b[3] = 'C'; }, BlockCheck::kBadMagic},
        {"header CRC", [](Bytes& b) { b[6] ^= 1; }, BlockCheck::kBadHeaderCrc},
        {"total not the size", [](Bytes& b) { b.push_back(0); }, BlockCheck::kBadLength},
        {"shorter than a header", [](Bytes& b) { b.resize(12); }, BlockCheck::kBadLength},
        {"item CRC", [](Bytes& b) { b[first + 6] ^= 0x20; }, BlockCheck::kBadItem},
        {"item of 6 bytes",
         [](Bytes& b) {
             b[first + 2] = 6;
             FixItemCrc(b, first);
         },
         BlockCheck::kBadItem},
        {"item past the end", [](Bytes& b) { b[first + 3] = 0x40; }, BlockCheck::kBadItem},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case damages its own copy of the fixture.
        Bytes bad = good;
        c.damage(bad);
        EXPECT_EQ(CheckSettingsBlock(bad), c.expected);
    }
    // An edited value with its CRC rewritten is sound; reserved bytes are the device's own.
    Bytes edited = good;
    edited[first + 4] = 'W';
    FixItemCrc(edited, first);
    edited[8] = 0xEE;
    EXPECT_EQ(CheckSettingsBlock(edited), BlockCheck::kOk);
}

// Writes `block` to area 2/1 with a declared total; the device's final reply without its
// sequence byte.
Bytes WriteSettings(Harness& h, const Bytes& block) {
    h.TakeAll();
    // The block is sent in a single data frame, so it must fit the 8192 window, as the next test
    // asserts.
    h.Feed(HostCommandInt(4, 2, 1, static_cast<uint32_t>(block.size())));
    h.TakeAll();
    h.Feed(HostData(block));
    if (h.messages.empty() || h.messages.back().size() < 2) return {};
    Bytes reply = h.messages.back();
    // The sequence byte is zeroed so the comparison does not depend on how many command replies
    // came before.
    reply[1] = 0;
    return reply;
}

Bytes ReadSettings(Harness& h) {
    h.TakeAll();
    // The second window request draws the final. frames[0] is the single data frame, with its
    // payload after 8 header bytes.
    h.Feed(Concat({HostCommand(3, 2, 1), HostWindow(), HostWindow()}));
    const auto frames = h.Frames();
    if (frames.empty() || frames[0].size() < 8) return {};
    return Bytes(frames[0].begin() + 8, frames[0].end());
}

TEST(DevsimSettingsBlock, ASoundWriteIsServedByTheNextReadAndOthersAreRefused) {
    Harness h;
    EnvsStore store;
    store.Install(h.dev);
    const Bytes good = Fixture("envs_vx200.bin");
    ASSERT_LT(good.size(), 8192u) << "read back in one window";
    // The area is first served from another fixture, so reading back good shows the accepted write
    // replaced it.
    h.dev.SetArea(2, 1, Fixture("envs_gw410.bin"));

    EXPECT_EQ(WriteSettings(h, good), FinalReply(0x04, 0x21, static_cast<uint32_t>(good.size())));
    EXPECT_EQ(ReadSettings(h), good);

    Bytes bad = good;
    // A single flipped bit fails the store's check. The write is refused with the flag and a total
    // of 0, and the area is unchanged.
    bad[30] ^= 1;
    EXPECT_EQ(WriteSettings(h, bad), FinalReply(0x24, 0x21, 0));
    EXPECT_EQ(ReadSettings(h), good) << "the device keeps what it had";

    // refuse_all turns down even a sound block.
    store.refuse_all = true;
    EXPECT_EQ(WriteSettings(h, Fixture("envs_gw410.bin")), FinalReply(0x24, 0x21, 0));
    EXPECT_EQ(ReadSettings(h), good);
    // Of the three writes, one was kept and two were refused.
    EXPECT_EQ(store.kept(), 1);
    EXPECT_EQ(store.refused(), 2);

    // Other areas are not its business.
    EXPECT_TRUE(h.dev.accept_write(2, 4, Pattern(3)));
}

}  // namespace
}  // namespace devsim
