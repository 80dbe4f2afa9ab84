/*
 * Drives a COpenSSLConnector over a loopback TCP socket for the tests. Connect opens the socket,
 * Begin builds the PSK context and connector and queues an empty chunk, and PumpUntil feeds socket
 * bytes into QueueReceived. The connector answers through OnSendCipher, which writes ciphertext
 * straight to the socket, and through OnPlainReceived, which pulls up to pullLimit bytes into
 * plain. The info callback finds this driver through the SSL app data and records handshake
 * completion and received alerts. Connect and Begin must both run before any pumping.
 */
#include "tests/tls/tls_client_driver.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace vexor::test {
namespace {

int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

// The destructor body runs before the members are destroyed, so connector_ is reset by hand to be
// gone before SSL_CTX_free and close.
TlsClientDriver::~TlsClientDriver() {
    connector_.reset();
    SSL_CTX_free(context_);
    if (socket_ >= 0) close(socket_);
}

bool TlsClientDriver::Connect(uint16_t port) {
    socket_ = socket(AF_INET, SOCK_STREAM, 0);
    if (socket_ < 0) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return connect(socket_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
}

bool TlsClientDriver::Begin(const std::string& user, const std::string& password) {
    context_ = CreatePskClientContext();
    if (context_ == nullptr) return false;
    connector_ = COpenSSLConnector::Create(context_, this);
    if (!connector_) return false;
    credentials_.user = user;
    credentials_.password = password;
    SSL* ssl = connector_->Ssl();
    // Sets the client role and the app data that InfoCallback uses to find this driver.
    // credentials_ is passed by address, and as a member it lives as long as the connector.
    SSL_set_connect_state(ssl);
    SSL_set_app_data(ssl, this);
    SSL_set_info_callback(ssl, &TlsClientDriver::InfoCallback);
    if (!AttachPskCredentials(ssl, &credentials_)) return false;
    // A zero-length send starts the handshake; with nothing received yet, it yields the client
    // hello through OnSendCipher.
    return connector_->QueueSend(nullptr, 0);
}

bool TlsClientDriver::PumpUntil(const std::function<bool()>& done, int limitMs) {
    const int64_t end = NowMs() + limitMs;
    while (!done() && NowMs() < end) {
        // Once recv has reported end of stream or an error, the loop stops and returns done() as
        // it stands.
        if (peerClosed) break;
        pollfd descriptor{socket_, POLLIN, 0};
        // Polling in 10 ms slices keeps the deadline checked even while the peer is silent.
        if (poll(&descriptor, 1, 10) <= 0) continue;
        uint8_t buffer[kConnectorChunkSize];
        const ssize_t got = recv(socket_, buffer, sizeof(buffer), 0);
        if (got <= 0) {
            peerClosed = true;
            break;
        }
        // Each recv result, at most kConnectorChunkSize bytes, goes in as one chunk; the return
        // value is ignored.
        connector_->QueueReceived(buffer, static_cast<size_t>(got));
    }
    return done();
}

std::vector<uint8_t> TlsClientDriver::CollectRawUntil(
    const std::function<bool(const std::vector<uint8_t>&)>& done, int limitMs) {
    std::vector<uint8_t> bytes;
    const int64_t end = NowMs() + limitMs;
    while (!done(bytes) && NowMs() < end) {
        pollfd descriptor{socket_, POLLIN, 0};
        if (poll(&descriptor, 1, 10) <= 0) continue;
        uint8_t buffer[kConnectorChunkSize];
        const ssize_t got = recv(socket_, buffer, sizeof(buffer), 0);
        // Unlike PumpUntil, end of stream only ends the collection and does not set peerClosed.
        if (got <= 0) break;
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
    return bytes;
}

bool TlsClientDriver::SendQueued() const {
    bool receiveQueued = false;
    bool sendQueued = false;
    // Only the send-side flag is returned; the receive flag is read and dropped.
    connector_->GetQueueState(&receiveQueued, &sendQueued);
    return sendQueued;
}

void TlsClientDriver::OnSendCipher(const uint8_t* data, size_t length) {
    ++cipherChunksSent;
    while (length > 0) {
        // MSG_NOSIGNAL keeps a send to a closed peer from raising SIGPIPE; on an error the rest of
        // the chunk is dropped without notice.
        const ssize_t sent = send(socket_, data, length, MSG_NOSIGNAL);
        if (sent <= 0) return;
        data += sent;
        length -= static_cast<size_t>(sent);
    }
}

void TlsClientDriver::OnPlainReceived() {
    ++plainCallbacks;
    // A pullLimit of 0 leaves the plaintext pending in the connector; otherwise the min with the
    // buffer size keeps a large pullLimit from overrunning the stack buffer.
    if (pullLimit == 0) return;
    uint8_t buffer[kConnectorChunkSize];
    const size_t got = connector_->ReadPlain(buffer, std::min(pullLimit, sizeof(buffer)));
    plain.append(reinterpret_cast<const char*>(buffer), got);
}

void TlsClientDriver::InfoCallback(const SSL* ssl, int where, int value) {
    auto* self = static_cast<TlsClientDriver*>(SSL_get_app_data(ssl));
    if (self == nullptr) return;
    if (where & SSL_CB_HANDSHAKE_DONE) self->handshakeDone = true;
    // The whole mask is compared because SSL_CB_READ_ALERT combines the alert and read bits, and a
    // bare & would also match write alerts; value carries the alert level in its high byte.
    if ((where & SSL_CB_READ_ALERT) == SSL_CB_READ_ALERT) self->alertsReceived.push_back(value);
}

}  // namespace vexor::test
