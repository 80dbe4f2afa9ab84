// The simulator's WebSocket side against RFC 6455's own examples, and its PSK salt rules.
#include <gtest/gtest.h>

#include <string>

#include "tests/devsim/psk_server.h"
#include "tests/devsim/ws_codec.h"

namespace devsim {
namespace {

// Builds bytes from int literals so frame bytes above 0x7F can be written without casts.
Bytes B(std::initializer_list<int> v) {
    Bytes out;
    for (int x : v) out.push_back(static_cast<uint8_t>(x));
    return out;
}

TEST(DevsimWsCodec, AcceptValueOfTheRfcExample) {
    EXPECT_EQ(WsAcceptFor("dGhlIHNhbXBsZSBub25jZQ=="), "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
}

TEST(DevsimWsCodec, ReadsMaskedAndUnmaskedClientFrames) {
    struct Case {
        const char* name;
        Bytes wire;
        WsOpcode opcode;
        bool fin;
        bool masked;
        std::string payload;
    };
    // The masked cases carry key 37 fa 21 3d. The fragment pair is a text frame with FIN clear,
    // then a continuation (opcode 0) with FIN set. The empty close has a mask key but no payload.
    const Case cases[] = {
        {"unmasked text", B({0x81, 0x05, 'H', 'e', 'l', 'l', 'o'}), WsOpcode::kText, true, false,
         "Hello"},
        {"masked text", B({0x81, 0x85, 0x37, 0xfa, 0x21, 0x3d, 0x7f, 0x9f, 0x4d, 0x51, 0x58}),
         WsOpcode::kText, true, true, "Hello"},
        {"first fragment", B({0x01, 0x03, 'H', 'e', 'l'}), WsOpcode::kText, false, false, "Hel"},
        {"last fragment", B({0x80, 0x02, 'l', 'o'}), WsOpcode::kContinuation, true, false, "lo"},
        {"masked ping", B({0x89, 0x85, 0x37, 0xfa, 0x21, 0x3d, 0x7f, 0x9f, 0x4d, 0x51, 0x58}),
         WsOpcode::kPing, true, true, "Hello"},
        {"empty close", B({0x88, 0x80, 1, 2, 3, 4}), WsOpcode::kClose, true, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Whole, and one byte at a time.
        for (bool bytewise : {false, true}) {
            WsFrameReader reader;
            std::optional<WsFrame> frame;
            if (bytewise) {
                for (size_t i = 0; i < c.wire.size(); ++i) {
                    // In the bytewise pass no frame may appear before the last byte arrives, which
                    // exercises every wait for a partial header or payload in Next.
                    EXPECT_FALSE(frame.has_value());
                    reader.Feed(&c.wire[i], 1);
                    frame = reader.Next();
                }
            } else {
                reader.Feed(c.wire.data(), c.wire.size());
                frame = reader.Next();
            }
            ASSERT_TRUE(frame.has_value());
            EXPECT_EQ(frame->opcode, c.opcode);
            EXPECT_EQ(frame->fin, c.fin);
            EXPECT_EQ(frame->masked, c.masked);
            EXPECT_EQ(std::string(frame->payload.begin(), frame->payload.end()), c.payload);
            // Nothing may stay buffered once the frame is out, so the reader took exactly the
            // frame's bytes.
            EXPECT_EQ(reader.buffered(), 0u);
        }
    }
}

TEST(DevsimWsCodec, LengthFormsRoundTrip) {
    // Sizes on both sides of each length-form boundary, 125/126 and 65535/65536, plus the empty
    // payload.
    for (size_t n : {size_t{0}, size_t{125}, size_t{126}, size_t{65535}, size_t{65536}}) {
        SCOPED_TRACE(n);
        const Bytes payload(n, 0xA5);
        const Bytes wire = WsServerFrame(WsOpcode::kBinary, payload);
        // The header size follows from the form: 2, 4 or 10 bytes, since server frames carry no
        // mask key.
        EXPECT_EQ(wire.size() - n, n <= 125 ? 2u : n <= 65535 ? 4u : 10u);
        WsFrameReader reader;
        reader.Feed(wire.data(), wire.size());
        auto frame = reader.Next();
        ASSERT_TRUE(frame.has_value());
        EXPECT_EQ(frame->payload, payload);
    }
    // The RFC's 256-byte unmasked binary header.
    const Bytes frame = WsServerFrame(WsOpcode::kBinary, Bytes(256));
    EXPECT_EQ(Bytes(frame.begin(), frame.begin() + 4), B({0x82, 0x7E, 0x01, 0x00}));
}

TEST(DevsimWsCodec, OversizeOrReservedBitsMakeTheStreamBad) {
    // The first frame announces 2 MiB in the 8-byte length form, over kMaxPayload. The second sets
    // a reserved bit in its first byte.
    for (const Bytes& wire : {B({0x82, 0x7F, 0, 0, 0, 0, 0, 0x20, 0, 0}), B({0xC2, 0x00})}) {
        WsFrameReader reader;
        reader.Feed(wire.data(), wire.size());
        EXPECT_FALSE(reader.Next().has_value());
        EXPECT_TRUE(reader.bad());
    }
}

TEST(DevsimWsCodec, OpeningRequestInPieces) {
    const std::string request =
        "GET /vexor HTTP/1.1\r\nHost: x\r\nUpgrade: WebSocket\r\nConnection: Upgrade\r\n"
        "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n\x82";
    WsRequestReader reader;
    const auto* p = reinterpret_cast<const uint8_t*>(request.data());
    // The first 30 bytes end inside the Host line, so no blank line has arrived yet.
    EXPECT_EQ(reader.Feed(p, 30), WsRequestReader::State::kIncomplete);
    EXPECT_EQ(reader.Feed(p + 30, request.size() - 30), WsRequestReader::State::kComplete);
    EXPECT_EQ(reader.path(), "vexor");
    EXPECT_EQ(reader.key(), "dGhlIHNhbXBsZSBub25jZQ==");
    // The 0x82 after the blank line starts a client frame and must be kept for the frame reader,
    // not lost with the request.
    EXPECT_EQ(reader.rest(), B({0x82}));

    // Each is refused: a POST request line, a GET with neither key nor version, and more than
    // kMaxRequest bytes with no blank line.
    for (const std::string& bad : {std::string("POST / HTTP/1.1\r\n\r\n"),
                                   std::string("GET / HTTP/1.1\r\nUpgrade: websocket\r\n\r\n"),
                                   std::string(WsRequestReader::kMaxRequest + 1, 'G')}) {
        WsRequestReader r;
        EXPECT_EQ(r.Feed(reinterpret_cast<const uint8_t*>(bad.data()), bad.size()),
                  WsRequestReader::State::kBad);
    }
}

TEST(DevsimPsk, HintAndSalts) {
    PskServerConfig config;
    EXPECT_EQ(PskHint(config),
              "vexor=123456789abcdef0012345678"
              "9abcdef1032547"
              "6");
    // Only the part after the first "=" salts the key; for the admin, hex pairs.
    EXPECT_EQ(DevicePskKey("admin", "pw", "x=0a0b"), DevicePskKey("admin", "pw", "y=0A0B"));
    // A salt without "=" is expected to be taken whole, giving the same admin key as the "x="
    // form.
    EXPECT_EQ(DevicePskKey("admin", "pw", "x=0a0b"), DevicePskKey("admin", "pw", "0a0b"));
    // A trailing odd hex digit is expected not to change the admin's key.
    EXPECT_EQ(DevicePskKey("admin", "pw", "x=0a0b1"), DevicePskKey("admin", "pw", "x=0a0b"));
    // For other users only the text after "=" counts, but its case matters, unlike the admin's hex
    // pairs.
    EXPECT_EQ(DevicePskKey("op", "pw", "x=ab"), DevicePskKey("op", "pw", "y=ab"));
    EXPECT_NE(DevicePskKey("op", "pw", "x=ab"), DevicePskKey("op", "pw", "x=AB"));
    // Different passwords must give different keys for the same salt.
    EXPECT_NE(DevicePskKey("admin", "pw", "x=ab"), DevicePskKey("admin", "pw2", "x=ab"));
    // Keys are expected to be 32 bytes long even with an empty salt.
    EXPECT_EQ(DevicePskKey("op", "pw", "").size(), 32u);
}

}  // namespace
}  // namespace devsim
