/*
 * Checks WebSocketReader and the client frame builders without any socket. The reader takes raw
 * bytes through Feed along with an Events bundle of four callbacks (a data message, a ping, a
 * close code, and a failure code with text), and Recorder stores what each callback receives so a
 * test compares whole lists afterwards. Reader cases cover input fed whole and one byte at a time,
 * extended lengths, control frames between fragments, close codes, protocol violations and a size
 * cap. Builder cases check headers and masking byte for byte and a round trip back through the
 * reader.
 */
#include <gtest/gtest.h>

#include <set>

#include "vexorlib/websocket/ws_frame.h"

namespace vexor {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Copies each payload into an owned vector and keeps only the code of a failure. The lambdas
// capture this, so the Recorder must outlive every Feed that uses its events.
struct Recorder {
    std::vector<Bytes> messages, pings;
    std::vector<std::uint16_t> closes, failures;
    WebSocketReader::Events events() {
        return {[this](auto p) { messages.emplace_back(p.begin(), p.end()); },
                [this](auto p) { pings.emplace_back(p.begin(), p.end()); },
                [this](std::uint16_t c) { closes.push_back(c); },
                [this](std::uint16_t c, const char*) { failures.push_back(c); }};
    }
};

const Bytes kHello = {'H', 'e', 'l', 'l', 'o'};

// The example frames of RFC 6455 section 5.7.
TEST(WebSocketReader, Rfc6455Examples) {
    struct Case {
        const char* name;
        std::vector<Bytes> frames;
        std::size_t messages, pings;
    };
    // In the fragmented case 0x01 opens a text message without the final bit and 0x80 finishes it
    // as a continuation, joining them into one Hello. The masked pong must raise no event and no
    // failure.
    const Case cases[] = {
        {"unmasked text", {{0x81, 0x05, 'H', 'e', 'l', 'l', 'o'}}, 1, 0},
        {"masked text", {{0x81, 0x85, 0x37, 0xfa, 0x21, 0x3d, 0x7f, 0x9f, 0x4d, 0x51, 0x58}}, 1, 0},
        {"fragmented text", {{0x01, 0x03, 'H', 'e', 'l'}, {0x80, 0x02, 'l', 'o'}}, 1, 0},
        {"ping", {{0x89, 0x05, 'H', 'e', 'l', 'l', 'o'}}, 0, 1},
        {"masked pong", {{0x8a, 0x85, 0x37, 0xfa, 0x21, 0x3d, 0x7f, 0x9f, 0x4d, 0x51, 0x58}}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Whole, and one byte at a time.
        for (bool bytewise : {false, true}) {
            WebSocketReader reader;
            Recorder r;
            for (const auto& f : c.frames) {
                if (!bytewise) {
                    reader.Feed(f, r.events());
                } else {
                    // One byte per call makes the reader hold a partial header, mask key and
                    // payload across calls, and the counts must still match the whole-frame pass.
                    for (auto b : f) reader.Feed(std::span(&b, 1), r.events());
                }
            }
            ASSERT_EQ(r.messages.size(), c.messages);
            ASSERT_EQ(r.pings.size(), c.pings);
            if (c.messages) {
                EXPECT_EQ(r.messages[0], kHello);
            }
            if (c.pings) {
                EXPECT_EQ(r.pings[0], kHello);
            }
            EXPECT_TRUE(r.failures.empty());
        }
    }
}

TEST(WebSocketReader, ExtendedLengths) {
    // 256 needs the 16-bit length form: marker 0x7E, then two big-endian bytes 0x01 0x00. 65536
    // passes 0xFFFF and needs marker 0x7F with eight length bytes.
    for (std::size_t n : {std::size_t{256}, std::size_t{65536}}) {
        Bytes frame = {0x82};
        if (n <= 0xFFFF) {
            frame.insert(frame.end(),
                         {0x7E, static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)});
        } else {
            // The eight big-endian length bytes 00 00 00 00 00 01 00 00 read as 65536.
            frame.insert(frame.end(), {0x7F, 0, 0, 0, 0, 0, 0x01, 0x00, 0x00});
        }
        frame.resize(frame.size() + n, 0xAB);
        WebSocketReader reader;
        Recorder r;
        reader.Feed(frame, r.events());
        ASSERT_EQ(r.messages.size(), 1u);
        EXPECT_EQ(r.messages[0].size(), n);
    }
}

TEST(WebSocketReader, TwoMessagesInOneSegmentAndControlBetweenFragments) {
    // Two complete binary frames give {1,2} and {3}. Then 0x02 opens a binary message without the
    // final bit, an empty ping 0x89 0x00 follows, and 0x80 finishes the message, so its fragments
    // join into {4,5}.
    Bytes stream = {0x82, 0x02, 1, 2, 0x82, 0x01, 3};
    // A ping may arrive between the fragments of a message.
    stream.insert(stream.end(), {0x02, 0x01, 4, 0x89, 0x00, 0x80, 0x01, 5});
    WebSocketReader reader;
    Recorder r;
    reader.Feed(stream, r.events());
    EXPECT_EQ(r.messages, (std::vector<Bytes>{{1, 2}, {3}, {4, 5}}));
    EXPECT_EQ(r.pings.size(), 1u);
}

TEST(WebSocketReader, CloseCarriesItsCode) {
    WebSocketReader reader;
    Recorder r;
    // The two payload bytes 0x03 0xE8 read big-endian as 1000. The empty close on the next line
    // reports 1005, the code for no status present.
    reader.Feed(Bytes{0x88, 0x02, 0x03, 0xE8}, r.events());
    reader.Feed(Bytes{0x88, 0x00}, r.events());
    EXPECT_EQ(r.closes, (std::vector<std::uint16_t>{1000, 1005}));
    EXPECT_TRUE(r.messages.empty());  // control payloads are not data
}

TEST(WebSocketReader, ProtocolViolationsFailOnce) {
    struct Case {
        const char* name;
        Bytes bytes;
        std::uint16_t code;
    };
    // Each violation shows in the header alone. 0xC2 sets a reserved bit, opcode 3 is undefined,
    // 0x09 is a ping without the final bit, the long ping declares 128 bytes against the control
    // limit of 125, 0x80 continues no open message, and 0x82 starts a message while one is open.
    // The last length makes 2^32 and is refused as too big before any payload arrives.
    const Case cases[] = {
        {"reserved bit", {0xC2, 0x00}, kWsCloseProtocolError},
        {"unknown opcode", {0x83, 0x00}, kWsCloseProtocolError},
        {"fragmented ping", {0x09, 0x00}, kWsCloseProtocolError},
        {"long ping", {0x89, 0x7E, 0x00, 0x80}, kWsCloseProtocolError},
        {"stray continuation", {0x80, 0x01, 7}, kWsCloseProtocolError},
        {"message inside a message", {0x02, 0x01, 7, 0x82, 0x01, 8}, kWsCloseProtocolError},
        {"too big", {0x82, 0x7F, 0, 0, 0, 1, 0, 0, 0, 0}, kWsCloseTooBig},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WebSocketReader reader;
        Recorder r;
        reader.Feed(c.bytes, r.events());
        reader.Feed(Bytes{0x82, 0x01, 9}, r.events());  // ignored after the failure
        EXPECT_EQ(r.failures, std::vector<std::uint16_t>{c.code});
        EXPECT_TRUE(r.messages.empty());
        EXPECT_TRUE(reader.failed());
    }
}

TEST(WebSocketReader, FragmentsTogetherMayNotPassTheCapacity) {
    // The reader is built with a capacity of 4. Fragments of 3 and 2 bytes each fit alone but join
    // to 5, so the limit applies to the assembled message.
    WebSocketReader reader(4);
    Recorder r;
    reader.Feed(Bytes{0x02, 0x03, 1, 2, 3, 0x80, 0x02, 4, 5}, r.events());
    EXPECT_EQ(r.failures, std::vector<std::uint16_t>{kWsCloseTooBig});
}

TEST(ClientFrame, IsMaskedWithTheGivenKey) {
    const WsMaskKey key = {0x37, 0xfa, 0x21, 0x3d};
    EXPECT_EQ(BuildClientFrame(WsOpcode::Text, kHello, key),
              (Bytes{0x81, 0x85, 0x37, 0xfa, 0x21, 0x3d, 0x7f, 0x9f, 0x4d, 0x51, 0x58}));
    // Header sizes: 2 + 4 up to 125 bytes, 4 + 4 from 126, 10 + 4 past 65535.
    for (auto [n, header] :
         {std::pair{125u, 6u}, {126u, 8u}, {2044u, 8u}, {4092u, 8u}, {65536u, 14u}}) {
        const Bytes frame = BuildClientFrame(WsOpcode::Binary, Bytes(n), key);
        EXPECT_EQ(frame.size(), header + n) << n;
        EXPECT_EQ(frame[0], 0x82);
    }
    // A close frame is 2 header bytes, the 4-byte key and the 2-byte code, 8 in all.
    EXPECT_EQ(BuildClientCloseFrame(1000, key).size(), 8u);
    // Every length around the masking's word steps, byte for byte as RFC 6455 defines it.
    for (std::size_t n : {0u, 1u, 3u, 4u, 7u, 8u, 9u, 15u, 16u, 17u, 3001u}) {
        Bytes payload(n);
        // Bytes vary as i*13+1 so a key applied at the wrong offset shows up. The lengths straddle
        // multiples of 4, 8 and 16.
        for (std::size_t i = 0; i < n; ++i) payload[i] = static_cast<std::uint8_t>(i * 13 + 1);
        const Bytes frame = BuildClientFrame(WsOpcode::Binary, payload, key);
        const std::size_t at = frame.size() - n;
        for (std::size_t i = 0; i < n; ++i) {
            ASSERT_EQ(frame[at + i], payload[i] ^ key[i % 4]) << "length " << n << " byte " << i;
        }
    }
}

TEST(ClientFrame, RoundTripsThroughTheReader) {
    Bytes payload(3000);
    for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<std::uint8_t>(i * 7);
    WebSocketReader reader;
    Recorder r;
    reader.Feed(BuildClientFrame(WsOpcode::Binary, payload, RandomMaskKey()), r.events());
    ASSERT_EQ(r.messages.size(), 1u);
    EXPECT_EQ(r.messages[0], payload);
    EXPECT_NE(RandomMaskKey(), RandomMaskKey());
}

TEST(ClientFrame, MaskKeysAreNotRepeated) {
    std::set<WsMaskKey> keys;
    for (int i = 0; i < 1000; ++i) keys.insert(RandomMaskKey());
    // One repeat is let pass: among 1000 random 4-byte keys it happens about once in 8600 runs.
    EXPECT_GE(keys.size(), 999u);
}

}  // namespace
}  // namespace vexor
