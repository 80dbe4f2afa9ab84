/*
 * Carries the WebSocket link over TLS with a pre-shared key. StartConnect builds an OpenSSL client
 * context and connector, then opens TCP through the base transport. Socket bytes go through
 * OnTcpBytes into the connector, and its plaintext comes back through OnPlainReceived to
 * LinkReceive. Outgoing frames take WritePlain into the connector, and its ciphertext leaves
 * through OnSendCipher and WriteTcp. The info callback tracks the handshake in tlsState_ and turns
 * alerts into closeReason_, which OnConnectionLost maps to the status it posts.
 */
#include "vexorlib/websocket/socket_wss.h"

#include <QLoggingCategory>
#include <QMetaObject>
#include <algorithm>

#include "vexorlib.h"
#include "vexorlib/session/session_messages.h"

Q_DECLARE_LOGGING_CATEGORY(lcWebSocket)

namespace vexor {
namespace {

// Alerts as the info callback sees them: level << 8 | description.
constexpr int kAlertHandshakeFailure = 0x228;
// OnTlsInfo compares the callback's value with these: the first two end a connect as a login
// failure, the internal error as access denied.
constexpr int kAlertDecodeError = 0x232;
constexpr int kAlertInternalError = 0x250;

// One ex_data slot is reserved on the first call and shared by every socket; through it the static
// InfoCallback finds its CSocketWSS.
int SocketIndex() {
    static const int index = SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return index;
}

}  // namespace

CSocketWSS::CSocketWSS(platform::MessageWindow* session)
    : WebSocketTransport(session, {DEVSTAT_WSS_READY, DEVSTAT_WSS_CONNECT_FAILED, DEVSTAT_WSS_CLOSED},
                         kMaxPayload, 5000) {}

// The queued clear posted by ReleaseTls is dropped once this object is gone, so the retired
// connectors are freed here instead.
CSocketWSS::~CSocketWSS() {
    CloseSecure();
    retired_.clear();
}

void CSocketWSS::StartConnect(const std::string& host, const std::string& path, int port,
                              std::string_view user, std::string_view password) {
    CloseSecure();
    closeReason_ = kCloseNone;
    // Straight into the wiped fields: no copy of the password is made on the way.
    credentials_.Set(user.substr(0, kMaxCredential), password.substr(0, kMaxCredential));

    context_ = CreatePskClientContext();
    connector_ = context_ ? COpenSSLConnector::Create(context_, this) : nullptr;
    // Either step can fail; ReleaseTls frees a context made without a connector, and the failure
    // is posted like a failed TCP connect.
    if (connector_ == nullptr) {
        qCWarning(lcWebSocket) << "TLS could not be set up";
        ReleaseTls();
        PostStatus(codes_.connectFailed);
        return;
    }
    SSL* ssl = connector_->Ssl();
    SSL_set_connect_state(ssl);
    AttachPskCredentials(ssl, &credentials_);
    // The slot must point at this object before the info callback is installed; nothing is sent
    // until OnTcpConnected starts the handshake.
    SSL_set_ex_data(ssl, SocketIndex(), this);
    SSL_set_info_callback(ssl, &CSocketWSS::InfoCallback);
    wsState_ = WS_CONNECTING;
    OpenTcp(host, path, port);
}

void CSocketWSS::CloseSecure() {
    CloseTcp(false);
    tlsState_ = TLS_IDLE;
    wsState_ = WS_IDLE;
    ReleaseTls();
    // The pre-shared key is made during the handshake; the password has no use after the link.
    credentials_.Wipe();
}

void CSocketWSS::ReleaseTls() {
    // Callback and ex_data are cleared so a late OpenSSL callback on the retired connector finds
    // no socket and does nothing.
    if (connector_) {
        connector_->ClearQueues();
        SSL_set_info_callback(connector_->Ssl(), nullptr);
        SSL_set_ex_data(connector_->Ssl(), SocketIndex(), nullptr);
        retired_.push_back(std::move(connector_));
        QMetaObject::invokeMethod(this, [this] { retired_.clear(); }, Qt::QueuedConnection);
    }
    if (context_ != nullptr) {
        SSL_CTX_free(context_);  // the SSL objects keep their own reference
        context_ = nullptr;
    }
}

bool CSocketWSS::CanCarryFrames() const {
    return connected() && connector_ && tlsState_ == TLS_ESTABLISHED && wsState_ == WS_READY;
}

void CSocketWSS::OnTcpConnected() {
    tlsState_ = TLS_CONNECTING;
    wsState_ = WS_TCP_UP;
    connector_->QueueSend(nullptr, 0);  // sends the client hello
    CheckTlsFailure();
}

void CSocketWSS::OnTcpBytes(std::span<const std::uint8_t> bytes) {
    while (!bytes.empty() && connector_) {
        // Pieces are no larger than the connector takes at once; a refused piece drops the rest of
        // this read.
        const std::size_t n = std::min(bytes.size(), kConnectorChunkSize);
        COpenSSLConnector* connector = connector_.get();
        if (!connector->QueueReceived(bytes.data(), n)) break;
        bytes = bytes.subspan(n);
        if (connector_.get() != connector) return;  // closed from inside a callback
        // A failed handshake or the peer's close_notify ends the link after each piece.
        CheckTlsFailure();
    }
}

bool CSocketWSS::WritePlain(std::span<const std::uint8_t> bytes) {
    // An empty span queues nothing and only reports whether the link can carry frames.
    do {
        // The ciphertext of each chunk is written at once; a write that fails closes the link.
        if (!CanCarryFrames()) return false;
        const std::size_t n = std::min(bytes.size(), kConnectorChunkSize);
        if (n > 0 && !connector_->QueueSend(bytes.data(), n)) return false;
        bytes = bytes.subspan(n);
    } while (!bytes.empty());
    // Checked again because the last chunk's write may have closed the link.
    return CanCarryFrames();
}

void CSocketWSS::OnSendCipher(const uint8_t* data, size_t length) {
    // A failed write has closed the link and reported it (OnWriteFailed).
    WriteTcp({data, length});
}

void CSocketWSS::OnPlainReceived() {
    std::uint8_t buffer[kConnectorChunkSize];
    COpenSSLConnector* connector = connector_.get();
    // The loop stops when no plaintext is left or when LinkReceive closed the link and moved
    // connector_ away; the saved pointer stays valid because retired_ keeps the object until the
    // event loop runs.
    while (connector_.get() == connector && connector != nullptr) {
        const std::size_t n = connector->ReadPlain(buffer, sizeof buffer);
        if (n == 0) break;
        LinkReceive({buffer, n});
    }
}

void CSocketWSS::InfoCallback(const SSL* ssl, int where, int value) {
    if (auto* self = static_cast<CSocketWSS*>(SSL_get_ex_data(ssl, SocketIndex()))) {
        self->OnTlsInfo(where, value);
    }
}

void CSocketWSS::OnTlsInfo(int where, int value) {
    if (where & SSL_CB_LOOP) tlsState_ = TLS_HANDSHAKING;
    if (where & SSL_CB_ALERT) {
        qCDebug(lcWebSocket) << "TLS alert" << SSL_alert_desc_string_long(value)
                             << ((where & SSL_CB_READ) ? "received" : "sent");
        if (value == kAlertHandshakeFailure || value == kAlertDecodeError) closeReason_ = kCloseLoginFailed;
        if (value == kAlertInternalError) closeReason_ = kCloseAccessDenied;
    }
    // In OpenSSL's info callback an exit value of 0 marks a failed step; negative values, such as
    // waiting for more data, are not failures.
    if ((where & SSL_CB_EXIT) && value == 0) tlsState_ = TLS_FAILED;
    if (where & SSL_CB_HANDSHAKE_DONE) {
        // Renegotiations end here too; only the first completion opens the link.
        if (tlsState_ != TLS_ESTABLISHED) {
            tlsState_ = TLS_ESTABLISHED;
            wsState_ = WS_READY;
            PostStatus(codes_.ready, kStageTransportUp);
        }
    }
}

void CSocketWSS::CheckTlsFailure() {
    if (!connector_) return;
    const bool fatal = tlsState_ == TLS_FAILED ||
                       (SSL_get_shutdown(connector_->Ssl()) & SSL_RECEIVED_SHUTDOWN) != 0;
    if (fatal) OnConnectionLost();
}

void CSocketWSS::OnConnectionLost() {
    // The reason is read before the close. It becomes login failed, access denied or the plain
    // closed code, and CloseSecure posts nothing, so one status goes out.
    const CloseReason reason = closeReason_;
    CloseSecure();
    PostStatus(reason == kCloseLoginFailed    ? DEVSTAT_LOGIN_FAILED
               : reason == kCloseAccessDenied ? DEVSTAT_ACCESS_DENIED
                                              : codes_.closed);
}

void CSocketWSS::OnWriteFailed(int error) {
    // A send error reports the link closed, whatever the device's alerts said before.
    CloseSecure();
    PostStatus(codes_.closed, error);
}

void CSocketWSS::OnUpgradeRefused(int httpStatus) {
    // Other refusals keep whatever reason the TLS alerts left.
    if (httpStatus == 503) closeReason_ = kCloseAccessDenied;
    OnConnectionLost();
}

}  // namespace vexor
