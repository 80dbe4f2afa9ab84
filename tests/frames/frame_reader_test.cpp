/*
 * Checks that FrameView reads back typed parameters, output text and data counts from built
 * frames. It also checks that when lengths inside a frame claim more than the frame holds, the
 * view refuses the part that does not fit rather than reading past the end.
 */
#include <gtest/gtest.h>

#include "vexorlib/frames/frame_builder.h"
#include "vexorlib/frames/frame_reader.h"

namespace vexor {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(FrameReader, ReadsTypedParameters) {
    const std::uint8_t mac[6] = {1, 2, 3, 4, 5, 6};
    const Bytes frame = std::move(CommandFrameWriter(3, {1, 2, 4})
                                      .Binary(mac)
                                      .Int32(-5)
                                      .Int64(0x0102030405060708)
                                      .Text("hello"))
                            .Finish();
    const FrameView view(frame);
    ASSERT_TRUE(view.IsCommand());
    EXPECT_EQ(view.key(), (CommandKey{1, 2, 4}));
    EXPECT_FALSE(view.HasErrorFlag());
    const auto p0 = view.Parameter(0);
    ASSERT_TRUE(p0);
    EXPECT_EQ(Bytes(p0->value.begin(), p0->value.end()), Bytes(mac, mac + 6));
    EXPECT_EQ(view.Parameter(1)->AsInt32(), -5);
    EXPECT_EQ(view.Parameter(2)->AsInt64(), 0x0102030405060708);
    EXPECT_EQ(view.Parameter(3)->AsText(), "hello");
    EXPECT_FALSE(view.Parameter(4));
    // A typed accessor returns empty when the parameter's type differs from the one asked for.
    EXPECT_FALSE(view.Parameter(0)->AsInt32());  // binary is not an integer
}

TEST(FrameReader, ParametersNeverReadPastTheFrame) {
    SequenceCounters seq;
    Bytes frame = BuildCommandInt(seq, {1, 1, 1}, 7);
    // Claim a longer value than the frame holds, then a longer parameter block.
    Bytes lying = frame;
    // Byte 11 is the low byte of the first parameter's encoded length. 0x40 claims 64 value bytes
    // where only 4 exist.
    lying[11] = 0x40;
    EXPECT_FALSE(FrameView(lying).Parameter(0));
    lying = frame;
    // Byte 7 is the low byte of the parameter-block length. The first parameter still lies inside
    // the frame and reads as before, but the next one would lie past the frame's end and is
    // refused.
    lying[7] = 0xFF;
    EXPECT_EQ(FrameView(lying).Parameter(0)->AsInt32(), 7);
    EXPECT_FALSE(FrameView(lying).Parameter(1));
}

TEST(FrameReader, OutputTextEndsAtNulOrFrameEnd) {
    // The text starts after the 8 header bytes and stops at the first NUL, so the trailing 'x' is
    // not read. In the second frame there is no NUL, and the text ends at the frame's end.
    Bytes frame = {0x50, 0x30, 0x00, 0x08, 0, 0, 0, 0, 'o', 'k', 0, 'x'};
    EXPECT_EQ(FrameView(frame).Text(), "ok");
    frame = {0x50, 0x40, 0x00, 0x06, 0, 0, 0, 0, 'o', 'k'};
    EXPECT_EQ(FrameView(frame).Text(), "ok");
}

TEST(FrameReader, DataFrameCountMustFitTheFrame) {
    // The count claims 9 bytes, but only 2 follow the count word.
    const Bytes lying = {0x50, 0x10, 0x00, 0x06, 0x00, 0x00, 0x00, 0x09, 1, 2};
    EXPECT_FALSE(FrameView(lying).Data());
}

}  // namespace
}  // namespace vexor
