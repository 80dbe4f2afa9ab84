/*
 * Checks the opening-handshake helpers: the accept value derived from a key, fresh key generation
 * and the exact request text. It also checks UpgradeReplyReader, which takes reply bytes through
 * Feed and answers NeedMore, Upgraded or Refused. Any bytes that follow the header come back
 * through leftover.
 */
#include <gtest/gtest.h>

#include "vexorlib/websocket/ws_handshake.h"

namespace vexor {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Result = UpgradeReplyReader::Result;

Bytes B(const std::string& s) { return Bytes(s.begin(), s.end()); }

TEST(WebSocketHandshake, AcceptValueOfRfc6455) {
    EXPECT_EQ(WebSocketAccept("dGhlIHNhbXBsZSBub25jZQ=="), "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
}

TEST(WebSocketHandshake, KeysAreFreshAndSixteenBytes) {
    const std::string a = MakeWebSocketKey(), b = MakeWebSocketKey();
    // 24 characters is the base64 length of 16 bytes: six groups of four, the last one padded.
    EXPECT_EQ(a.size(), 24u);
    EXPECT_NE(a, b);
}

TEST(WebSocketHandshake, OpeningRequest) {
    // The text must match exactly, header order included. The path gets a leading slash and Origin
    // is built from the host.
    const std::string r = BuildOpeningRequest("10.0.0.5", "vexor", "KEY");
    EXPECT_EQ(r,
              "GET /vexor HTTP/1.1\r\nHost: 10.0.0.5\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
              "Sec-WebSocket-Key: KEY\r\nOrigin: http://10.0.0.5\r\n"
              "Sec-WebSocket-Protocol: vdb.vexor\r\nSec-WebSocket-Version: 13\r\n"
              "Cache-Control: no-cache\r\n\r\n");
}

const std::string kKey = "dGhlIHNhbXBsZSBub25jZQ==";
const std::string kGoodReply =
    "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
    "Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\nSec-WebSocket-Protocol: vdb.vexor\r\n\r\n";

TEST(UpgradeReply, SplitAtEveryOffsetWithAFrameRightAfter) {
    const Bytes frame = {0x82, 0x02, 0x50, 0x00};
    Bytes all = B(kGoodReply);
    all.insert(all.end(), frame.begin(), frame.end());
    // When the first part already holds the whole header, the reader answers Upgraded at once and
    // leftover holds only what followed the header in that part, so the rest is appended.
    // Otherwise the second Feed must complete the header. Either way the frame bytes must come out
    // whole, none of them taken into the header.
    for (std::size_t cut = 1; cut < all.size(); ++cut) {
        UpgradeReplyReader reader(WebSocketAccept(kKey));
        Bytes leftover;
        Result first = reader.Feed(std::span(all).first(cut), leftover);
        Bytes tail;
        if (first == Result::NeedMore) {
            ASSERT_EQ(reader.Feed(std::span(all).subspan(cut), leftover), Result::Upgraded) << cut;
            tail = leftover;
        } else {
            ASSERT_EQ(first, Result::Upgraded) << cut;
            tail = leftover;
            tail.insert(tail.end(), all.begin() + static_cast<std::ptrdiff_t>(cut), all.end());
        }
        EXPECT_EQ(tail, frame) << cut;
    }
}

TEST(UpgradeReply, RefusedReplies) {
    struct Case {
        const char* name;
        std::string reply;
        int status;
    };
    const Case cases[] = {
        {"service unavailable", "HTTP/1.1 503 Service Unavailable\r\n\r\n", 503},
        {"wrong accept",
         "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
         "Sec-WebSocket-Accept: AAAA\r\n\r\n",
         101},
        {"no accept",
         "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n\r\n", 101},
        {"not http", "SSH-2.0-x\r\n\r\n", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UpgradeReplyReader reader(WebSocketAccept(kKey));
        Bytes leftover;
        // statusCode is the status-line number even when the refusal comes from the accept check,
        // and 0 when the first line is not HTTP.
        EXPECT_EQ(reader.Feed(B(c.reply), leftover), Result::Refused);
        EXPECT_EQ(reader.statusCode(), c.status);
        EXPECT_FALSE(reader.reason().empty());
    }
}

TEST(UpgradeReply, EndlessHeadersAreRefused) {
    UpgradeReplyReader reader(WebSocketAccept(kKey));
    Bytes leftover;
    const Bytes line = B("X-Filler: 0123456789012345678901234567890123456789\r\n");
    Result r = reader.Feed(B("HTTP/1.1 101 OK\r\n"), leftover);
    // Each filler line is 52 bytes, so 400 of them come to about 20 KB. The reader must refuse
    // before that rather than wait forever for the blank line.
    for (int i = 0; i < 400 && r == Result::NeedMore; ++i) r = reader.Feed(line, leftover);
    EXPECT_EQ(r, Result::Refused);
}

}  // namespace
}  // namespace vexor
