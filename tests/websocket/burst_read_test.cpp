// The plain transport against a peer that writes everything at once: many messages in one write
// (more than one read of the socket takes), then, in some cases, the TCP close right behind them.
// Every message arrives whole and in order before the close is reported, once.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QTcpServer>
#include <QTcpSocket>
#include <memory>
#include <vector>

#include "platform/core/event_wait.h"
#include "vexorlib.h"
#include "vexorlib/session/session_messages.h"
#include "vexorlib/websocket/socket_ws.h"

namespace vexor {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Stands in for the session: sends the opening request when the TCP connection is up and keeps
// what the transport hands over.
class RecordingWindow : public platform::MessageWindow {
  public:
    CSocketWS* transport = nullptr;
    std::vector<Bytes> messages;
    std::vector<int> statuses;

  protected:
    platform::LRESULT WindowProc(platform::UINT msg, platform::WPARAM wParam,
                                 platform::LPARAM lParam) override {
        if (msg == WM_WEBSOCKET_DATA) {
            const auto* data = reinterpret_cast<const std::uint8_t*>(wParam);
            messages.emplace_back(data, data + lParam);
        } else if (msg == WM_TRANSPORT_STATUS) {
            if (static_cast<int>(wParam) == DEVSTAT_WS_READY && lParam == kStageTransportUp) {
                transport->SendOpeningRequest();
            } else {
                statuses.push_back(static_cast<int>(wParam));
            }
        }
        return 0;
    }
};

Bytes Message(std::size_t index, std::size_t size) {
    Bytes payload(size);
    for (std::size_t i = 0; i < size; ++i) payload[i] = static_cast<std::uint8_t>(index * 31 + i);
    return payload;
}

// A server frame: unmasked binary, 7- or 16-bit length.
QByteArray ServerFrame(const Bytes& payload) {
    QByteArray frame(1, static_cast<char>(0x82));
    if (payload.size() <= 125) {
        frame.append(static_cast<char>(payload.size()));
    } else {
        frame.append(static_cast<char>(126));
        frame.append(static_cast<char>(payload.size() >> 8));
        frame.append(static_cast<char>(payload.size() & 0xFF));
    }
    frame.append(reinterpret_cast<const char*>(payload.data()),
                 static_cast<qsizetype>(payload.size()));
    return frame;
}

// Answers the opening request, then writes the 101 reply and all messages in one write.
class BurstPeer {
  public:
    BurstPeer(std::size_t count, std::size_t size, bool closeAfter) {
        server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QTcpServer::newConnection, [=, this] {
            QTcpSocket* peer = server_.nextPendingConnection();
            QObject::connect(peer, &QTcpSocket::readyRead, [=, this] {
                request_ += peer->readAll();
                const qsizetype end = request_.indexOf("\r\n\r\n");
                if (end < 0 || answered_) return;
                answered_ = true;
                QByteArray key;
                for (const QByteArray& line : request_.left(end).split('\n')) {
                    if (line.toLower().startsWith("sec-websocket-key:")) {
                        key = line.mid(18).trimmed();
                    }
                }
                const QByteArray accept =
                    QCryptographicHash::hash(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11",
                                             QCryptographicHash::Sha1)
                        .toBase64();
                QByteArray burst =
                    "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\n"
                    "Connection: Upgrade\r\nSec-WebSocket-Accept: " +
                    accept + "\r\n\r\n";
                for (std::size_t i = 0; i < count; ++i) burst += ServerFrame(Message(i, size));
                peer->write(burst);
                if (closeAfter) peer->disconnectFromHost();
            });
        });
    }
    int port() const { return server_.serverPort(); }

  private:
    QTcpServer server_;
    QByteArray request_;
    bool answered_ = false;
};

TEST(BurstRead, EveryMessageArrivesBeforeTheClose) {
    struct Case {
        const char* name;
        std::size_t count;
        std::size_t size;
        bool closeAfter;
    };
    for (const Case& c : {Case{"one small message, then the close", 1, 10, true},
                          Case{"far more than one read, then the close", 48, 2044, true},
                          Case{"far more than one read, connection stays", 48, 2044, false},
                          Case{"many small messages", 600, 100, false}}) {
        SCOPED_TRACE(c.name);
        BurstPeer peer(c.count, c.size, c.closeAfter);
        RecordingWindow window;
        CSocketWS transport(&window);
        window.transport = &transport;
        transport.StartConnect("127.0.0.1", "vexor", peer.port());

        ASSERT_TRUE(platform::WaitWhile(
            [&] {
                return window.messages.size() < c.count ||
                       (c.closeAfter && window.statuses.empty());
            },
            5000));
        ASSERT_EQ(window.messages.size(), c.count);
        for (std::size_t i = 0; i < c.count; ++i) {
            ASSERT_EQ(window.messages[i], Message(i, c.size)) << "message " << i;
        }
        // Room for a second report, which must not come.
        platform::WaitWhile([] { return true; }, 50);
        const std::vector<int> expected =
            c.closeAfter ? std::vector<int>{DEVSTAT_WS_READY, DEVSTAT_WS_CLOSED}
                         : std::vector<int>{DEVSTAT_WS_READY};
        EXPECT_EQ(window.statuses, expected);
        transport.CloseSocket();
    }
}

}  // namespace
}  // namespace vexor
