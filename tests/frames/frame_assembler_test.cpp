#include <gtest/gtest.h>

#include "vexorlib/frames/frame_assembler.h"
#include "vexorlib/frames/frame_builder.h"

namespace vexor {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Mode = FrameAssembler::Mode;

struct Collector {
    std::vector<Bytes> frames;
    FrameAssembler::FrameHandler handler() {
        return [this](std::span<const std::uint8_t> f) { frames.emplace_back(f.begin(), f.end()); };
    }
};

Bytes SampleReply() {
    SequenceCounters seq;
    return BuildTextCommand(seq, {1, 4, 0}, "mdns_host_name");
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

TEST(FrameAssembler, ReplySplitAtEveryOffsetIsDispatchedOnceAfterItsLastByte) {
    const Bytes frame = SampleReply();
    for (Mode mode : {Mode::Messages, Mode::Stream}) {
        for (std::size_t cut = 1; cut < frame.size(); ++cut) {
            SCOPED_TRACE(cut);
            FrameAssembler assembler(mode);
            Collector got;
            assembler.Feed(std::span(frame).first(cut), got.handler());
            EXPECT_TRUE(got.frames.empty());
            assembler.Feed(std::span(frame).subspan(cut), got.handler());
            ASSERT_EQ(got.frames.size(), 1u);
            EXPECT_EQ(got.frames[0], frame);
        }
    }
}

TEST(FrameAssembler, FrameOverThreeMessages) {
    const Bytes frame = SampleReply();
    FrameAssembler assembler(Mode::Messages);
    Collector got;
    assembler.Feed(std::span(frame).first(3), got.handler());
    assembler.Feed(std::span(frame).subspan(3, 5), got.handler());
    EXPECT_TRUE(got.frames.empty());
    assembler.Feed(std::span(frame).subspan(8), got.handler());
    ASSERT_EQ(got.frames.size(), 1u);
}

TEST(FrameAssembler, SeveralFramesInOneMessage) {
    SequenceCounters seq;
    const Bytes a = BuildCommand(seq, {1, 1, 1});
    const Bytes b = BuildCommandInt(seq, {3, 2, 1}, 20000);
    const Bytes c = BuildWindowRequest(seq, 8192);
    FrameAssembler assembler(Mode::Messages);
    Collector got;
    assembler.Feed(Concat({a, b, c}), got.handler());
    EXPECT_EQ(got.frames, (std::vector<Bytes>{a, b, c}));
}

TEST(FrameAssembler, LargestAreaWindowFits) {
    SequenceCounters seq;
    const Bytes data = BuildDataFrame(seq, Bytes(kAreaWindow, 0xA5));
    ASSERT_EQ(data.size(), 8200u);
    FrameAssembler assembler(Mode::Stream);
    Collector got;
    assembler.Feed(data, got.handler());
    ASSERT_EQ(got.frames.size(), 1u);
    EXPECT_EQ(got.frames[0], data);
}

TEST(FrameAssembler, FramesOfAnyLengthInAnyOrderComeOutWholeWhereverCut) {
    // Memory is taken as frames need it: a longer frame cut where the buffer must grow, or a
    // short one after a long one, comes out as it went in; the capacity is the stated one.
    SequenceCounters seq;
    const Bytes small = BuildCommand(seq, {1, 1, 1});
    const Bytes window = BuildDataFrame(seq, Bytes(kAreaWindow, 0x5A));
    // The longest length a header can give: the assembler looks no further than the header.
    Bytes largest = {window[0], window[1], 0xFF, 0xFF};
    largest.resize(kMaxFrameSize, 0xC3);
    const std::vector<Bytes> frames = {small, window, small, largest, small, window};
    const Bytes all = Concat({small, window, small, largest, small, window});
    for (Mode mode : {Mode::Messages, Mode::Stream}) {
        for (std::size_t piece : {std::size_t{7}, std::size_t{4999}, all.size()}) {
            SCOPED_TRACE(piece);
            FrameAssembler assembler(mode);
            EXPECT_EQ(assembler.capacity(), kMaxFrameSize);
            Collector got;
            for (std::size_t at = 0; at < all.size(); at += piece) {
                assembler.Feed(std::span(all).subspan(at, std::min(piece, all.size() - at)),
                               got.handler());
            }
            EXPECT_EQ(got.frames, frames);
            EXPECT_EQ(assembler.droppedBytes(), 0u);
        }
    }
}

TEST(FrameAssembler, BadHeadersAreNotParsedAsFrames) {
    const Bytes good = SampleReply();
    struct Case {
        const char* name;
        Bytes garbage;
    };
    const Case cases[] = {
        {"bad first byte", {0x51, 0x00, 0x00, 0x04, 0, 0, 0, 0}},
        {"length below 4", {0x50, 0x00, 0x00, 0x03, 0, 0, 0}},
        {"length zero", {0x50, 0x00, 0x00, 0x00}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Message transport: the bad message is dropped whole, the next one is read.
        FrameAssembler messages(Mode::Messages);
        Collector m;
        messages.Feed(Concat({c.garbage, good}), m.handler());
        EXPECT_TRUE(m.frames.empty());
        messages.Feed(good, m.handler());
        EXPECT_EQ(m.frames, std::vector<Bytes>{good});

        // Byte stream: resynchronised on the next 0x50.
        FrameAssembler stream(Mode::Stream);
        Collector s;
        stream.Feed(Concat({c.garbage, good}), s.handler());
        EXPECT_EQ(s.frames, std::vector<Bytes>{good});
        EXPECT_GT(stream.droppedBytes(), 0u);
    }
}

TEST(FrameAssembler, LengthAboveCapacityIsDropped) {
    // Production buffers take any 16-bit length; a small one shows the rule.
    const Bytes good = SampleReply();
    FrameAssembler assembler(Mode::Stream, 32);
    Collector got;
    const Bytes tooLong = {0x50, 0x00, 0x00, 0x1D, 0x01};  // 4 + 29 > 32
    assembler.Feed(Concat({tooLong, good}), got.handler());
    EXPECT_EQ(got.frames, std::vector<Bytes>{good});
}

TEST(FrameAssembler, ResyncFindsAFrameInsideABadHeader) {
    // 0x50 0x50 0x00 0x00: the first "header" says length 0x5000 >> cap; the real frame
    // starts at the second byte.
    SequenceCounters seq;
    const Bytes frame = BuildWindowRequest(seq, 8192);  // 50 10 00 04 ...
    FrameAssembler assembler(Mode::Stream, 64);
    Collector got;
    assembler.Feed(Concat({{0x50, 0x7F}, frame}), got.handler());  // 50 7F 50 10 -> bad length
    EXPECT_EQ(got.frames, std::vector<Bytes>{frame});
}

TEST(FrameAssembler, HandlerMayFeedMoreBytes) {
    // A handler that dispatches events can receive the next message while the first is handled.
    SequenceCounters seq;
    const Bytes a = BuildCommand(seq, {1, 1, 1});
    const Bytes b = BuildCommand(seq, {1, 2, 1});
    FrameAssembler assembler(Mode::Messages);
    std::vector<Bytes> got;
    bool nested = false;
    std::function<void(std::span<const std::uint8_t>)> handler =
        [&](std::span<const std::uint8_t> f) {
            got.emplace_back(f.begin(), f.end());
            if (!nested) {
                nested = true;
                assembler.Feed(b, handler);
            }
        };
    assembler.Feed(Concat({a, a}), handler);
    EXPECT_EQ(got, (std::vector<Bytes>{a, b, a}));
}

}  // namespace
}  // namespace vexor
