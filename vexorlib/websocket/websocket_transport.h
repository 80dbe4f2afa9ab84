#pragma once
// What the plain and the secure WebSocket transports share: one TCP connection at a time to the
// device, the WebSocket protocol on top of it, and the reports to the session window (status
// codes posted, payloads handed over at once).

#include <QObject>
#include <QPointer>
#include <QTcpSocket>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "platform/core/message_window.h"
#include "vexorlib/websocket/on_link_target.h"
#include "vexorlib/websocket/ws_link.h"

namespace vexor {

class WebSocketTransport : public QObject {
    Q_OBJECT
  public:
    struct Codes {
        int ready;          // with stage 1 (transport up) and 2 (upgraded)
        int connectFailed;  // the TCP connection could not be made
        int closed;         // the connection ended
    };

    WebSocketTransport(platform::MessageWindow* session, Codes codes, std::size_t maxPayload,
                       int keepAliveIntervalMs);
    ~WebSocketTransport() override;

    bool connected() const { return connected_; }
    bool upgraded() const { return link_.upgraded(); }
    const std::string& host() const { return host_; }
    const std::string& path() const { return path_; }

    // Sends one device frame as a binary message: its length, or 0 when it is longer than the
    // transport takes or the connection cannot carry it.
    int SendFrame(std::span<const std::uint8_t> payload);
    // Sends the opening request for the stored host and path.
    bool SendOpeningRequest();
    // The session's on-link target, consulted by every connect; it outlives the transport.
    void UseOnLinkTarget(const OnLinkTarget* target) { onLink_ = target; }
    // Called, at once and before any status is posted, whenever a connection that was up ends:
    // closed by us, by the peer, or by a failed read or write. Nothing waiting on it will be
    // answered now.
    void SetLinkClosedHandler(std::function<void()> handler) { linkClosed_ = std::move(handler); }

  protected:
    void OpenTcp(const std::string& host, const std::string& path, int port);
    // Ends the connection without a status; the close frame goes out when the link is open.
    void CloseTcp(bool sendCloseFrame);
    void PostStatus(int code, std::intptr_t stage = 0);
    // Bytes of the WebSocket stream, from the socket or out of TLS.
    void LinkReceive(std::span<const std::uint8_t> bytes);
    // False when nothing could be written. A write that failed on an open connection (a reset or
    // a broken pipe) has ended it through OnWriteFailed by the time this returns.
    bool WriteTcp(std::span<const std::uint8_t> bytes);
    QTcpSocket* socket() const { return socket_; }

    // What the carrier does with the TCP connection's events and with outgoing plaintext.
    virtual void OnTcpConnected() = 0;
    virtual void OnTcpBytes(std::span<const std::uint8_t> bytes) = 0;
    virtual bool WritePlain(std::span<const std::uint8_t> bytes) = 0;
    virtual bool CanCarryFrames() const { return connected_; }
    // The connection ended without our asking (peer close, error, protocol failure).
    virtual void OnConnectionLost() = 0;
    // A write on the open connection failed; `error` is the socket's error code.
    virtual void OnWriteFailed(int error) = 0;
    // The TCP connection could not be made; the carrier closes what it had begun.
    virtual void OnConnectFailed() { CloseTcp(false); }
    // The opening reply was no upgrade.
    virtual void OnUpgradeRefused(int httpStatus) = 0;

    Codes codes_;

  private:
    void OnConnected();
    void OnReadyRead();
    void OnDisconnected();
    void OnError(QAbstractSocket::SocketError error);
    void Retire(QTcpSocket* socket);

    platform::MessageWindow* session_;
    const OnLinkTarget* onLink_ = nullptr;
    std::size_t maxPayload_;
    int keepAliveIntervalMs_;
    QTcpSocket* socket_ = nullptr;
    // Bytes of one read from the socket: one TLS record, or many WebSocket frames. Taken at the
    // first read (a session that never connects does without) and not zeroed: only what a read
    // filled is ever looked at.
    static constexpr std::size_t kReadSize = 16384;
    std::unique_ptr<std::uint8_t[]> readBuffer_;
    WebSocketLink link_;
    std::string host_;
    std::string path_;
    std::function<void()> linkClosed_;
    bool connected_ = false;
    bool stage2Raised_ = false;
    bool closing_ = false;  // CloseTcp is writing the close frame
    // Bumped by every close, so work queued for an earlier connection is dropped.
    unsigned generation_ = 0;
};

}  // namespace vexor
