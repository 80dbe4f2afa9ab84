// The connector against a real, independent TLS-PSK peer: openssl s_server on 127.0.0.1.
#include <gtest/gtest.h>
#include <openssl/ssl.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "tests/tls/psk_server_process.h"
#include "tests/tls/tls_client_driver.h"
#include "tests/tls/tls_test_keys.h"
#include "vexorlib/tls/openssl_connector.h"
#include "vexorlib/tls/psk_client.h"

namespace vexor {
namespace {

using test::OpenSslPskKey;
using test::PskServerProcess;
using test::TextBytes;
using test::TlsClientDriver;

constexpr int kLimitMs = 5000;

// Digits only: s_server takes some lines typed at it as commands, never digit lines.
std::string Digits(size_t length) {
    std::string text(length, '0');
    for (size_t i = 0; i < length; ++i) text[i] = static_cast<char>('0' + (i * 7 + i / 10) % 10);
    return text;
}

void SendInChunks(TlsClientDriver& client, const std::string& data) {
    for (size_t offset = 0; offset < data.size(); offset += kConnectorChunkSize) {
        const size_t length = std::min(kConnectorChunkSize, data.size() - offset);
        ASSERT_TRUE(client.Connector().QueueSend(
            reinterpret_cast<const uint8_t*>(data.data()) + offset, length));
    }
}

// A server holding the key for `salt`, and a client connected to it.
struct Peers {
    PskServerProcess server;
    TlsClientDriver client;

    bool Start(const std::vector<uint8_t>& serverKey, std::optional<std::string> hint) {
        PskServerProcess::Options options;
        options.key = serverKey;
        options.hint = std::move(hint);
        if (!server.Start(options)) {
            ADD_FAILURE() << server.Error();
            return false;
        }
        return client.Connect(server.Port());
    }
};

struct HandshakeCase {
    const char* user;
    std::optional<std::string> hint;
    std::vector<uint8_t> salt;  // what the server's key is derived over
};

// The PSK salt rules and identity hints from none up to OpenSSL's 256-byte limit, each through
// a full handshake and a short exchange.
TEST(ConnectorHandshake, CompletesForEachHintForm) {
    const std::vector<HandshakeCase> cases = {
        {"op", "dev=0a0b", TextBytes("op@0a0b")},
        {"admin", "dev=0a0b", {0x0A, 0x0B}},
        {"op", std::nullopt, TextBytes("op@")},
        {"admin", std::nullopt, {}},
        {"op", std::string(256, 'h'), TextBytes("op@" + std::string(256, 'h'))},
        {"admin", "k=" + std::string(254, 'c'), std::vector<uint8_t>(64, 0xCC)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.user) + " / hint of " +
                     (c.hint ? std::to_string(c.hint->size()) + " bytes" : "none"));
        Peers peers;
        ASSERT_TRUE(peers.Start(OpenSslPskKey("s3cret", c.salt), c.hint));
        TlsClientDriver& client = peers.client;
        ASSERT_TRUE(client.Begin(c.user, "s3cret"));
        EXPECT_TRUE(client.PumpUntil([&] { return client.handshakeDone; }, kLimitMs));
        EXPECT_TRUE(SSL_is_init_finished(client.Connector().Ssl()));
        EXPECT_TRUE(peers.server.WaitForOutput("CIPHER is PSK-AES", kLimitMs));

        const std::string line = "2468\n";
        ASSERT_TRUE(client.Connector().QueueSend(reinterpret_cast<const uint8_t*>(line.data()),
                                                 line.size()));
        EXPECT_TRUE(peers.server.WaitForOutput("2468", kLimitMs));
    }
}

// More than one chunk each way. A plaintext chunk queued while the handshake waits for the
// server stays queued and goes out once the connection is up. The receive side pulls whole
// buffers or small pieces.
TEST(ConnectorData, RoundTripsBothWaysBeyondOneChunk) {
    for (size_t pullLimit : {kConnectorChunkSize, size_t{1000}}) {
        SCOPED_TRACE("pulling " + std::to_string(pullLimit) + " bytes a time");
        Peers peers;
        ASSERT_TRUE(peers.Start(OpenSslPskKey("pw", TextBytes("op@0a0b")), "dev=0a0b"));
        TlsClientDriver& client = peers.client;
        client.pullLimit = pullLimit;
        ASSERT_TRUE(client.Begin("op", "pw"));
        EXPECT_EQ(client.cipherChunksSent, 1);  // the client hello

        const std::string early = "13579\n";
        ASSERT_TRUE(client.Connector().QueueSend(reinterpret_cast<const uint8_t*>(early.data()),
                                                 early.size()));
        EXPECT_TRUE(client.SendQueued());
        ASSERT_TRUE(client.PumpUntil([&] { return client.handshakeDone; }, kLimitMs));
        EXPECT_FALSE(client.SendQueued());
        EXPECT_TRUE(peers.server.WaitForOutput(early.c_str(), kLimitMs));

        const std::string up = Digits(10000) + "\n";
        SendInChunks(client, up);
        EXPECT_TRUE(peers.server.WaitForOutput(QByteArray::fromStdString(up), kLimitMs));

        const std::string down = Digits(9000) + "\n";
        peers.server.WriteInput(QByteArray::fromStdString(down));
        EXPECT_TRUE(client.PumpUntil([&] { return client.plain.size() >= down.size(); }, kLimitMs));
        EXPECT_EQ(client.plain, down);
        EXPECT_GE(client.plainCallbacks, static_cast<int>(down.size() / pullLimit));
        EXPECT_EQ(client.Connector().PendingPlain(), 0u);
    }
}

// True once `bytes` hold a whole TLS record of type application data.
bool HasApplicationRecord(const std::vector<uint8_t>& bytes) {
    size_t offset = 0;
    while (offset + 5 <= bytes.size()) {
        const size_t length = (size_t{bytes[offset + 3]} << 8) | bytes[offset + 4];
        if (offset + 5 + length > bytes.size()) return false;
        if (bytes[offset] == 23) return true;
        offset += 5 + length;
    }
    return false;
}

// The server's last handshake flight and its first record, handed over as one chunk: the
// handshake ends and the plaintext arrives within that one call.
TEST(ConnectorData, EndOfHandshakeAndFirstRecordInOneChunk) {
    Peers peers;
    ASSERT_TRUE(peers.Start(OpenSslPskKey("pw", TextBytes("op@id")), "id"));
    TlsClientDriver& client = peers.client;
    ASSERT_TRUE(client.Begin("op", "pw"));
    // Server hello .. done in; client key exchange and finished out.
    ASSERT_TRUE(client.PumpUntil([&] { return client.cipherChunksSent >= 2; }, kLimitMs));
    ASSERT_TRUE(peers.server.WaitForOutput("CIPHER is", kLimitMs));
    peers.server.WriteInput("12345\n");

    const std::vector<uint8_t> rest = client.CollectRawUntil(HasApplicationRecord, kLimitMs);
    ASSERT_FALSE(rest.empty());
    ASSERT_LE(rest.size(), kConnectorChunkSize);
    EXPECT_FALSE(client.handshakeDone);
    ASSERT_TRUE(client.Connector().QueueReceived(rest.data(), rest.size()));
    EXPECT_TRUE(client.handshakeDone);
    EXPECT_EQ(client.plain, "12345\n");
}

// A renegotiation that the server starts is answered at once: what TLS writes while reading is
// sent without waiting for the next plaintext chunk.
TEST(ConnectorData, ServerRenegotiationIsAnsweredWithoutASend) {
    Peers peers;
    ASSERT_TRUE(peers.Start(OpenSslPskKey("pw", TextBytes("op@id")), "id"));
    TlsClientDriver& client = peers.client;
    ASSERT_TRUE(client.Begin("op", "pw"));
    ASSERT_TRUE(client.PumpUntil([&] { return client.handshakeDone; }, kLimitMs));

    const int sentBefore = client.cipherChunksSent;
    peers.server.WriteInput("r\n");  // s_server: renegotiate
    EXPECT_TRUE(client.PumpUntil([&] { return client.cipherChunksSent > sentBefore; }, kLimitMs));
    peers.server.WriteInput("24680\n");
    EXPECT_TRUE(client.PumpUntil([&] { return client.plain == "24680\n"; }, kLimitMs));
}

// A callback that pulls nothing ends the delivery loop; the bytes stay pending, nothing is lost,
// and later records are kept behind them.
TEST(ConnectorData, CallbackThatPullsNothingLosesNothing) {
    Peers peers;
    ASSERT_TRUE(peers.Start(OpenSslPskKey("pw", TextBytes("op@id")), "id"));
    TlsClientDriver& client = peers.client;
    client.pullLimit = 0;
    ASSERT_TRUE(client.Begin("op", "pw"));
    ASSERT_TRUE(client.PumpUntil([&] { return client.handshakeDone; }, kLimitMs));

    peers.server.WriteInput("12345\n");
    EXPECT_TRUE(client.PumpUntil([&] { return client.Connector().PendingPlain() == 6; }, kLimitMs));
    EXPECT_EQ(client.plainCallbacks, 1);
    peers.server.WriteInput("678\n");
    EXPECT_TRUE(
        client.PumpUntil([&] { return client.Connector().PendingPlain() == 10; }, kLimitMs));

    uint8_t buffer[kConnectorChunkSize];
    const size_t got = client.Connector().ReadPlain(buffer, sizeof(buffer));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer), got), "12345\n678\n");
    EXPECT_EQ(client.Connector().PendingPlain(), 0u);
}

// The server holds another key: its fatal alert reaches the client, the handshake never
// finishes, and a chunk queued afterwards neither spins nor is lost until the queues are
// cleared.
TEST(ConnectorFailure, WrongKeyFailsCleanly) {
    Peers peers;
    ASSERT_TRUE(peers.Start(OpenSslPskKey("other", TextBytes("op@id")), "id"));
    TlsClientDriver& client = peers.client;
    ASSERT_TRUE(client.Begin("op", "pw"));
    client.PumpUntil([&] { return !client.alertsReceived.empty() && client.peerClosed; }, kLimitMs);
    ASSERT_FALSE(client.alertsReceived.empty());
    EXPECT_EQ(client.alertsReceived.front() >> 8, SSL3_AL_FATAL);
    EXPECT_FALSE(client.handshakeDone);
    EXPECT_FALSE(SSL_is_init_finished(client.Connector().Ssl()));

    const auto started = std::chrono::steady_clock::now();
    const std::string late = "late";
    ASSERT_TRUE(
        client.Connector().QueueSend(reinterpret_cast<const uint8_t*>(late.data()), late.size()));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
    EXPECT_TRUE(client.SendQueued());
    client.Connector().ClearQueues();
    EXPECT_FALSE(client.SendQueued());
}

// Without a peer: the empty chunk makes the client hello and is freed; a plaintext chunk waits
// while TLS waits for the server; oversized chunks are refused; cleared queues free each node
// once (the sanitizer build checks the freeing).
TEST(ConnectorQueues, StartWaitRefuseAndClear) {
    TlsClientDriver client;
    ASSERT_TRUE(client.Begin("op", "pw"));
    EXPECT_EQ(client.cipherChunksSent, 1);
    EXPECT_FALSE(client.SendQueued());

    std::vector<uint8_t> chunk(kConnectorChunkSize + 1, '7');
    EXPECT_FALSE(client.Connector().QueueSend(chunk.data(), chunk.size()));
    EXPECT_FALSE(client.Connector().QueueReceived(chunk.data(), chunk.size()));
    EXPECT_FALSE(client.SendQueued());

    EXPECT_TRUE(client.Connector().QueueSend(chunk.data(), kConnectorChunkSize));
    EXPECT_TRUE(client.Connector().QueueSend(chunk.data(), 10));
    EXPECT_TRUE(client.SendQueued());
    EXPECT_EQ(client.cipherChunksSent, 1);

    client.Connector().ClearQueues();
    EXPECT_FALSE(client.SendQueued());
    client.Connector().ClearQueues();
    // Left queued for the destructor.
    EXPECT_TRUE(client.Connector().QueueSend(chunk.data(), 10));
}

}  // namespace
}  // namespace vexor
