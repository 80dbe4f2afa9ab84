#pragma once
// WebSocket over TLS with a pre-shared key derived from the user's password.

#include <openssl/ssl.h>

#include <memory>
#include <string_view>
#include <vector>

#include "vexorlib/tls/openssl_connector.h"
#include "vexorlib/tls/psk_client.h"
#include "vexorlib/websocket/websocket_transport.h"

namespace vexor {

class CSocketWSS final : public WebSocketTransport, private COpenSSLConnector::IConnectorCallback {
    Q_OBJECT
public:
    static constexpr std::size_t kMaxPayload = 4092;
    static constexpr std::size_t kMaxCredential = 32;

    enum TlsState { TLS_IDLE = 1000, TLS_CONNECTING, TLS_HANDSHAKING, TLS_FAILED, TLS_ESTABLISHED };
    enum WsState { WS_IDLE = 2000, WS_READY = 2001, WS_CONNECTING = 2003, WS_TCP_UP = 2006 };
    // Why the device ended the connection, as far as its alerts or its reply told.
    enum CloseReason { kCloseNone = 0, kCloseLoginFailed = 2, kCloseAccessDenied = 100 };

    explicit CSocketWSS(platform::MessageWindow* session);
    ~CSocketWSS() override;

    // User and password serve the pre-shared key; they are kept, each cut to kMaxCredential
    // bytes, until the link is closed.
    void StartConnect(const std::string& host, const std::string& path, int port,
                      std::string_view user, std::string_view password);
    // Closes the link without a status and wipes the credentials.
    void CloseSecure();

    TlsState tlsState() const { return tlsState_; }
    WsState wsState() const { return wsState_; }
    CloseReason closeReason() const { return closeReason_; }

protected:
    void OnTcpConnected() override;
    void OnTcpBytes(std::span<const std::uint8_t> bytes) override;
    bool WritePlain(std::span<const std::uint8_t> bytes) override;
    bool CanCarryFrames() const override;
    void OnConnectionLost() override;
    void OnWriteFailed(int error) override;
    void OnConnectFailed() override { CloseSecure(); }
    void OnUpgradeRefused(int httpStatus) override;

private:
    void OnSendCipher(const uint8_t* data, size_t length) override;
    void OnPlainReceived() override;
    static void InfoCallback(const SSL* ssl, int where, int value);
    void OnTlsInfo(int where, int value);
    // A failed handshake ends the link with the status its alerts call for.
    void CheckTlsFailure();
    void ReleaseTls();

    TlsState tlsState_ = TLS_IDLE;
    WsState wsState_ = WS_IDLE;
    CloseReason closeReason_ = kCloseNone;
    PskCredentials credentials_;
    SSL_CTX* context_ = nullptr;
    std::unique_ptr<COpenSSLConnector> connector_;
    // Connectors of closed links wait here until the event loop is back: a close can come from
    // inside one of their own callbacks.
    std::vector<std::unique_ptr<COpenSSLConnector>> retired_;
};

}  // namespace vexor
