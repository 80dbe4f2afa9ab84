#include "vexorlib/websocket/websocket_transport.h"

#include <QLoggingCategory>
#include <QTimer>

#include "platform/core/tcp_keepalive.h"
#include "platform/core/work_meter.h"
#include "vexorlib/session/session_messages.h"

Q_LOGGING_CATEGORY(lcWebSocket, "vexor.websocket")

namespace vexor {

namespace {
constexpr int kKeepAliveIdleMs = 5000;
constexpr int kRetireGraceMs = 2000;
}  // namespace

WebSocketTransport::WebSocketTransport(platform::MessageWindow* session, Codes codes,
                                       std::size_t maxPayload, int keepAliveIntervalMs)
    : codes_(codes),
      session_(session),
      maxPayload_(maxPayload),
      keepAliveIntervalMs_(keepAliveIntervalMs) {}

WebSocketTransport::~WebSocketTransport() {
    if (socket_ != nullptr) socket_->disconnect(this);
}

void WebSocketTransport::PostStatus(int code, std::intptr_t stage) {
    // Queued: whoever handles it may close this transport, which must not happen inside our own
    // socket or TLS callbacks.
    session_->PostMessage(WM_TRANSPORT_STATUS, static_cast<platform::WPARAM>(code), stage);
}

void WebSocketTransport::OpenTcp(const std::string& host, const std::string& path, int port) {
    host_ = host;
    path_ = path;
    stage2Raised_ = false;
    link_.Reset();
    socket_ = new QTcpSocket(this);
    connect(socket_, &QTcpSocket::connected, this, &WebSocketTransport::OnConnected);
    connect(socket_, &QTcpSocket::readyRead, this, &WebSocketTransport::OnReadyRead);
    connect(socket_, &QTcpSocket::disconnected, this, &WebSocketTransport::OnDisconnected);
    connect(socket_, &QTcpSocket::errorOccurred, this, &WebSocketTransport::OnError);
    if (port <= 0 || port > 0xFFFF) {
        // Reported like any other failed connect, from the event loop.
        QTimer::singleShot(0, socket_,
                           [this] { OnError(QAbstractSocket::ConnectionRefusedError); });
        return;
    }
    if (const unsigned adapter = onLink_ ? onLink_->AdapterFor(host) : 0) {
        // A refused binding leaves an ordinary connect, which may still get through.
        if (!BindSocketOnLink(*socket_, adapter)) qCDebug(lcWebSocket) << "connecting unbound";
    }
    // Unbuffered: writes go straight to the kernel when nothing waits ahead of them and reads
    // come straight from it, so a message costs one system call instead of a round of the event
    // loop (the socket still queues what the kernel does not take and writes it when it can).
    socket_->connectToHost(QString::fromStdString(host), static_cast<quint16>(port),
                           QIODevice::ReadWrite | QIODevice::Unbuffered);
}

void WebSocketTransport::CloseTcp(bool sendCloseFrame) {
    ++generation_;
    const bool wasUp = connected_ && socket_ != nullptr;
    if (socket_ != nullptr) {
        if (sendCloseFrame && connected_ && link_.upgraded()) {
            // Closing anyway: a close frame that cannot be written changes nothing.
            closing_ = true;
            WritePlain(link_.CloseFrame());
            closing_ = false;
        }
        Retire(socket_);
        socket_ = nullptr;
    }
    connected_ = false;
    link_.Reset();
    if (wasUp && linkClosed_) linkClosed_();
}

void WebSocketTransport::Retire(QTcpSocket* socket) {
    // Let what was written go out, then let the socket go; a peer that never closes gets cut off.
    socket->disconnect(this);
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    QTimer::singleShot(kRetireGraceMs, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
    // A socket whose write failed is connected in name only: Qt has closed it underneath.
    if (socket->state() == QAbstractSocket::ConnectedState && socket->isValid()) {
        socket->disconnectFromHost();
    } else {
        socket->abort();
        socket->deleteLater();
    }
}

bool WebSocketTransport::WriteTcp(std::span<const std::uint8_t> bytes) {
    if (socket_ == nullptr || !connected_) return false;
    // The socket queues what the kernel does not take yet and writes it when it can.
    const auto size = static_cast<qint64>(bytes.size());
    if (socket_->write(reinterpret_cast<const char*>(bytes.data()), size) == size) return true;
    // A failed write (the peer reset the connection, the pipe broke) makes Qt close an
    // unbuffered socket without a word: no disconnected or errorOccurred follows, and no read
    // notification either. Unless it is ended here, the link stays up in name for good.
    qCDebug(lcWebSocket) << "write to" << host_.c_str() << "failed:" << socket_->errorString();
    if (!closing_) OnWriteFailed(static_cast<int>(socket_->error()));
    return false;
}

int WebSocketTransport::SendFrame(std::span<const std::uint8_t> payload) {
    if (payload.empty() || payload.size() > maxPayload_) return 0;
    if (!CanCarryFrames() || !link_.upgraded()) return 0;
    const auto frame = link_.Wrap(payload);
    return WritePlain(frame) ? static_cast<int>(frame.size()) : 0;
}

bool WebSocketTransport::SendOpeningRequest() {
    if (!CanCarryFrames()) return false;
    const std::string request = link_.StartHandshake(host_, path_);
    return WritePlain(
        std::span(reinterpret_cast<const std::uint8_t*>(request.data()), request.size()));
}

// The socket's signals enter the library here, from the event loop.
void WebSocketTransport::OnConnected() {
    const platform::MeteredWork work;
    connected_ = true;
    // Requests are small and wait for their reply: Nagle would hold one behind the delayed
    // acknowledgement of the data before it.
    socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    if (!platform::SetTcpKeepAlive(static_cast<int>(socket_->socketDescriptor()), kKeepAliveIdleMs,
                                   keepAliveIntervalMs_)) {
        qCDebug(lcWebSocket) << "keep-alive could not be set";
    }
    OnTcpConnected();
}

void WebSocketTransport::OnReadyRead() {
    const platform::MeteredWork work;
    const unsigned generation = generation_;
    if (!readBuffer_) readBuffer_ = std::make_unique_for_overwrite<std::uint8_t[]>(kReadSize);
    while (socket_ != nullptr) {
        const qint64 n = socket_->read(reinterpret_cast<char*>(readBuffer_.get()),
                                       static_cast<qint64>(kReadSize));
        if (n < 0) {
            // An unbuffered socket reports the peer's close (or a failed read) only here.
            OnDisconnected();
            return;
        }
        if (n == 0) return;
        OnTcpBytes({readBuffer_.get(), static_cast<std::size_t>(n)});
        if (generation != generation_) return;  // closed by whoever handled the bytes
        // A full buffer may have left more behind; anything less emptied the kernel's.
        if (static_cast<std::size_t>(n) < kReadSize) return;
    }
}

void WebSocketTransport::OnDisconnected() {
    const platform::MeteredWork work;
    if (!connected_) return;
    qCDebug(lcWebSocket) << "connection to" << host_.c_str() << "closed by the peer";
    OnConnectionLost();
}

void WebSocketTransport::OnError(QAbstractSocket::SocketError error) {
    const platform::MeteredWork work;
    if (connected_) {
        // Errors of an established connection end in its close.
        if (error != QAbstractSocket::RemoteHostClosedError) OnConnectionLost();
        return;
    }
    qCDebug(lcWebSocket) << "connect to" << host_.c_str() << "failed:" << error;
    OnConnectFailed();
    PostStatus(codes_.connectFailed);
}

void WebSocketTransport::LinkReceive(std::span<const std::uint8_t> bytes) {
    const unsigned generation = generation_;
    for (auto& action : link_.Receive(bytes)) {
        if (generation != generation_) return;  // closed by whoever handled the last action
        switch (action.kind) {
            case WebSocketLink::Action::Kind::Upgraded:
                if (!stage2Raised_) {
                    stage2Raised_ = true;
                    PostStatus(codes_.ready, kStageUpgraded);
                }
                break;
            case WebSocketLink::Action::Kind::Refused:
                qCDebug(lcWebSocket) << "upgrade refused:" << link_.refusalReason().c_str();
                OnUpgradeRefused(action.status);
                return;
            case WebSocketLink::Action::Kind::Message:
                session_->SendMessage(WM_WEBSOCKET_DATA,
                                      reinterpret_cast<platform::WPARAM>(action.bytes.data()),
                                      static_cast<platform::LPARAM>(action.bytes.size()));
                break;
            case WebSocketLink::Action::Kind::Send:
                WritePlain(action.bytes);
                break;
            case WebSocketLink::Action::Kind::Close:
                OnConnectionLost();
                return;
        }
    }
}

}  // namespace vexor
