// The test's side of a connector: a TCP connection to 127.0.0.1, a COpenSSLConnector on a PSK
// client context, and the callback and info-callback records the tests look at.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "vexorlib/tls/openssl_connector.h"
#include "vexorlib/tls/psk_client.h"

namespace vexor::test {

class TlsClientDriver final : public COpenSSLConnector::IConnectorCallback {
  public:
    TlsClientDriver() = default;
    TlsClientDriver(const TlsClientDriver&) = delete;
    TlsClientDriver& operator=(const TlsClientDriver&) = delete;
    ~TlsClientDriver();

    bool Connect(uint16_t port);
    // Makes the connector and queues the empty chunk that starts the handshake.
    bool Begin(const std::string& user, const std::string& password);

    // Feeds whatever the socket delivers (4096 bytes at most per chunk) into the connector until
    // `done` holds or `limitMs` passes; returns done().
    bool PumpUntil(const std::function<bool()>& done, int limitMs);
    // Collects socket bytes without feeding them, until `done`(bytes so far) or `limitMs`.
    std::vector<uint8_t> CollectRawUntil(
        const std::function<bool(const std::vector<uint8_t>&)>& done, int limitMs);

    COpenSSLConnector& Connector() { return *connector_; }
    bool SendQueued() const;

    void OnSendCipher(const uint8_t* data, size_t length) override;
    void OnPlainReceived() override;

    size_t pullLimit = kConnectorChunkSize;  // bytes pulled per OnPlainReceived (0: none)
    int cipherChunksSent = 0;
    int plainCallbacks = 0;
    bool handshakeDone = false;
    bool peerClosed = false;
    std::vector<int> alertsReceived;  // info-callback values of received alerts
    std::string plain;                // plaintext pulled so far

  private:
    static void InfoCallback(const SSL* ssl, int where, int value);

    int socket_ = -1;
    SSL_CTX* context_ = nullptr;
    PskCredentials credentials_;
    std::unique_ptr<COpenSSLConnector> connector_;
};

}  // namespace vexor::test
