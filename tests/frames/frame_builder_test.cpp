/*
 * Checks the bytes the frame builder produces. Each frame starts with 0x50, then a byte holding
 * the frame kind in its high nibble and a sequence number in its low nibble, then a big-endian
 * count of the bytes that follow. A command frame then carries its three-part key and a parameter
 * block of typed, padded parameters. The tests cover the length encoding with its pad count, text,
 * integer and binary parameters, the text-with-data form and its 512-byte limit, and the two
 * separate sequence counters.
 */
#include <gtest/gtest.h>

#include <string>

#include "vexorlib/frames/frame_builder.h"

namespace vexor {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(EncodedLength, PadCountRidesInTheLowBits) {
    struct Case {
        std::size_t valueLength;
        std::uint16_t encoded;
    };
    // The encoded length is the padded length plus the pad count. For example, 1 pads to 4 with 3
    // pad bytes, giving 7; 9 pads to 12 with 3, giving 15; 10 pads to 12 with 2, giving 14. A
    // multiple of 4 has no pad, so it encodes as itself.
    for (const Case c : {Case{0, 0}, Case{1, 7}, Case{3, 5}, Case{4, 4}, Case{9, 15}, Case{10, 14},
                         Case{12, 12}}) {
        SCOPED_TRACE(c.valueLength);
        EXPECT_EQ(EncodedLength(c.valueLength), c.encoded);
        EXPECT_EQ(DecodedLength(c.encoded), c.valueLength);
    }
}

TEST(FrameBuilder, TextParameterCountsItsNul) {
    SequenceCounters seq;
    // "init_net0" is 10 value bytes with its NUL, padded to 12, encoded 14.
    const Bytes frame = BuildTextCommand(seq, {1, 4, 0}, "init_net0");
    const Bytes expected = {0x50, 0x00, 0x00, 0x14,  // command, seq 0, 20 bytes follow
                            0x01, 0x40, 0x00, 0x10,  // 1/4/0, 16 parameter bytes
                            0x00, 0x06, 0x00, 0x0E,  // text, encoded 14
                            'i',  'n',  'i',  't',  '_', 'n', 'e', 't', '0', 0, 0, 0};
    EXPECT_EQ(frame, expected);

    // A text whose NUL fills the last word has no pad.
    const Bytes dfu = BuildTextCommand(seq, {5, 7, 0}, "dfu version");
    // "dfu version" is 11 characters, so its NUL makes exactly 12 bytes, and the encoded length at
    // offset 10 is 12.
    EXPECT_EQ(ReadBE16(&dfu[10]), 12);
}

TEST(FrameBuilder, IntegerCommandsAreBigEndian) {
    SequenceCounters seq;
    const Bytes one = BuildCommandInt(seq, {1, 2, 6}, 0x01020304);
    // The count 0x0C is 12 bytes after the header. Key {1,2,6} packs as 0x01 then 0x26, and the
    // block of 8 is the type word 0x0002 with length 4, followed by the value. This is the first
    // command frame, so its sequence number is 0.
    EXPECT_EQ(one, (Bytes{0x50, 0x00, 0x00, 0x0C, 0x01, 0x26, 0x00, 0x08, 0x00, 0x02, 0x00, 0x04,
                          0x01, 0x02, 0x03, 0x04}));
    const Bytes two = BuildCommandInt2(seq, {2, 2, 1}, 1, 1);
    // The size is 4 for the header, 4 for the key and block length, and 8 for each of the two
    // 4-byte integer parameters; that leaves 20 bytes after the header.
    EXPECT_EQ(two.size(), 24u);
    EXPECT_EQ(ReadBE16(&two[2]), 20);
    EXPECT_EQ(two[1], 0x01);  // second command frame

    const std::uint8_t digest[20] = {};
    // A 20-byte binary value needs no pad, so the parameter is 24 bytes, the block after the key
    // is 28, and the whole frame is 32.
    const Bytes login = BuildCommandBinary(seq, {5, 4, 2}, digest);
    EXPECT_EQ(login.size(), 32u);
    EXPECT_EQ(ReadBE16(&login[2]), 28);
    EXPECT_EQ(ReadBE16(&login[6]), 24);
    EXPECT_EQ(ReadBE16(&login[10]), 20);
}

TEST(FrameBuilder, TextWithDataUsesThePadlessTextForm) {
    SequenceCounters seq;
    const std::uint8_t data[] = {'l', 's', '\r'};
    const Bytes frame = BuildTextWithData(seq, "console 1", data);
    // Text: "console 1" + NUL = 10 bytes, padded 12, encoded as 12 (no pad count).
    EXPECT_EQ(frame[8 + 1], 6);
    EXPECT_EQ(ReadBE16(&frame[8 + 2]), 12);
    // Binary: 3 bytes, encoded 5.
    EXPECT_EQ(frame[8 + 16 + 1], 7);
    EXPECT_EQ(ReadBE16(&frame[8 + 16 + 2]), 5);
    // The total is 8 for the header and key, 16 for the text parameter (4 plus 12), and 8 for the
    // binary parameter (4 plus 3 padded to 4).
    EXPECT_EQ(frame.size(), 8u + 16 + 8);

    // The whole frame is at most 512 bytes: 8 + 16 (text) + 4 + 484 fits, one more does not.
    EXPECT_EQ(BuildTextWithData(seq, "console 1", Bytes(484)).size(), 512u);
    EXPECT_TRUE(BuildTextWithData(seq, "console 1", Bytes(485)).empty());
}

TEST(SequenceCounters, CommandAndDataCountIndependentlyAndWrapAfter15) {
    SequenceCounters seq;
    std::vector<int> commands;
    for (int i = 0; i < 17; ++i) {
        commands.push_back(BuildCommand(seq, {1, 1, 1})[1] & 0x0F);
        if (i == 3) {
            // The window request takes the data counter: kind 0x1, sequence 0. The command counter
            // keeps running undisturbed.
            EXPECT_EQ(BuildWindowRequest(seq, kAreaWindow)[1], 0x10);
        }
    }
    EXPECT_EQ(commands[15], 15);
    EXPECT_EQ(commands[16], 0);  // the 17th command frame
    // The data counter has so far issued only the window request, so this frame gets sequence 1.
    EXPECT_EQ(BuildDataFrame(seq, Bytes(3))[1], 0x11);

    seq.Reset();
    EXPECT_EQ(BuildCommand(seq, {1, 1, 1})[1], 0x00);
}

TEST(FrameBuilder, DataFramesAndWindowRequests) {
    SequenceCounters seq;
    // 8192 is 0x2000 and appears big-endian in the last two bytes; the count of 4 covers only that
    // word.
    EXPECT_EQ(BuildWindowRequest(seq, 8192), (Bytes{0x50, 0x10, 0x00, 0x04, 0x40, 0x00, 0x20, 0x00}));
    const Bytes data = BuildDataFrame(seq, Bytes{9, 8, 7});
    // A data frame holds a big-endian 4-byte count followed by the bytes themselves, so 3 bytes of
    // data give a length of 4 + 3 = 7.
    EXPECT_EQ(data, (Bytes{0x50, 0x11, 0x00, 0x07, 0x00, 0x00, 0x00, 0x03, 9, 8, 7}));
    // Even empty data keeps its count word, so the length is 4.
    EXPECT_EQ(BuildDataFrame(seq, {}), (Bytes{0x50, 0x12, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00}));
}

}  // namespace
}  // namespace vexor
