// Runs a TLS client over a transport that OpenSSL cannot own: the SSL object sits on two memory
// BIOs, plaintext to send and ciphertext received wait in chunk queues, and the engine is driven
// one step each time something is queued. Ciphertext to send and decrypted plaintext leave
// through IConnectorCallback. Single-threaded: everything runs on the socket's thread.
#pragma once

#include <openssl/ssl.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace vexor {

// The largest plaintext one TLS record carries: a chunk goes out as one record, and one record
// decrypts into the plaintext buffer at once.
inline constexpr size_t kConnectorChunkSize = 16384;

inline constexpr int CONNECTOR_EVENT_RECEIVED = 1000;  // a ciphertext node was queued
inline constexpr int CONNECTOR_EVENT_SEND = 1001;      // a plaintext node was queued

struct ConnectorQueueNode {
    uint32_t count = 0;
    uint8_t data[kConnectorChunkSize];
    ConnectorQueueNode* next = nullptr;
};

class COpenSSLConnectorBase {
  public:
    COpenSSLConnectorBase(const COpenSSLConnectorBase&) = delete;
    COpenSSLConnectorBase& operator=(const COpenSSLConnectorBase&) = delete;
    virtual ~COpenSSLConnectorBase();

    virtual bool GetQueueState(bool* receiveQueued, bool* sendQueued) const = 0;
    virtual void ProcessReceived() = 0;
    virtual void ProcessSend() = 0;
    virtual void OnCipherOut(const uint8_t* data, size_t length) = 0;
    virtual void OnPlainIn(const uint8_t* data, size_t length) = 0;
    virtual void GetPlainBuffer(uint8_t** buffer, size_t* size) = 0;
    virtual void GetCipherBuffer(uint8_t** buffer, size_t* size) = 0;

    // Results of 1 or more are fine; otherwise the error category decides: none, want-read and
    // a clean close need nothing, anything else empties this thread's OpenSSL error queue.
    void HandleError(int result);

    SSL* Ssl() const { return ssl_; }

  protected:
    COpenSSLConnectorBase() = default;

    bool readBlocked_ = false;  // TLS must read from the peer before it can write again
    SSL* ssl_ = nullptr;
    BIO* networkIn_ = nullptr;   // ciphertext from the peer; owned by ssl_
    BIO* networkOut_ = nullptr;  // ciphertext for the peer; owned by ssl_
};

class COpenSSLConnector final : public COpenSSLConnectorBase {
  public:
    class IConnectorCallback {
      public:
        // Ciphertext to be written to the transport.
        virtual void OnSendCipher(const uint8_t* data, size_t length) = 0;
        // Plaintext is pending; pull it with ReadPlain.
        virtual void OnPlainReceived() = 0;

      protected:
        ~IConnectorCallback() = default;
    };

    // A connector with a new SSL object from `context`, or null when OpenSSL cannot make one. The
    // caller then puts the SSL object (Ssl()) into connect state and installs its info callback.
    static std::unique_ptr<COpenSSLConnector> Create(SSL_CTX* context,
                                                     IConnectorCallback* callback);
    ~COpenSSLConnector() override;

    // Queue one chunk of at most kConnectorChunkSize bytes and drive TLS. A zero-length send
    // starts the handshake. False (nothing queued) for a longer chunk or when out of memory.
    bool QueueSend(const uint8_t* data, size_t length);
    bool QueueReceived(const uint8_t* data, size_t length);

    // Moves up to `capacity` pending plaintext bytes to `out`; returns how many.
    size_t ReadPlain(uint8_t* out, size_t capacity);
    size_t PendingPlain() const { return pendingPlain_; }

    void ClearQueues();

    bool GetQueueState(bool* receiveQueued, bool* sendQueued) const override;
    void ProcessReceived() override;
    void ProcessSend() override;
    void OnCipherOut(const uint8_t* data, size_t length) override;
    void OnPlainIn(const uint8_t* data, size_t length) override;
    void GetPlainBuffer(uint8_t** buffer, size_t* size) override;
    void GetCipherBuffer(uint8_t** buffer, size_t* size) override;

  private:
    struct Queue {
        ConnectorQueueNode* head = nullptr;
        ConnectorQueueNode* tail = nullptr;
    };

    explicit COpenSSLConnector(IConnectorCallback* callback);

    bool Enqueue(Queue& queue, const uint8_t* data, size_t length);
    static ConnectorQueueNode* Unlink(Queue& queue);
    static void PushFront(Queue& queue, ConnectorQueueNode* node);
    static void FreeAll(Queue& queue);

    void Pump(int event);
    bool SendDirect(const uint8_t* data, size_t length);
    bool HandshakeFinished() const;
    size_t FeedCipher(const uint8_t* data, size_t length);
    void FlushCipher();

    uint8_t plain_[kConnectorChunkSize];
    uint8_t cipherOut_[kConnectorChunkSize];
    uint32_t pendingPlain_ = 0;
    uint64_t progress_ = 0;  // bumped whenever a node or ciphertext moves on
    Queue send_;
    Queue receive_;
    IConnectorCallback* callback_;
};

}  // namespace vexor
