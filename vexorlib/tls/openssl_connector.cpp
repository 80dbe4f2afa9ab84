#include "vexorlib/tls/openssl_connector.h"

#include <openssl/err.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace vexor {

COpenSSLConnectorBase::~COpenSSLConnectorBase() {
    // Frees both BIOs with it.
    SSL_free(ssl_);
}

void COpenSSLConnectorBase::HandleError(int result) {
    if (result >= 1) return;
    switch (SSL_get_error(ssl_, result)) {
        case SSL_ERROR_NONE:
        case SSL_ERROR_WANT_READ:
        case SSL_ERROR_ZERO_RETURN:
            return;
        default:
            // Failures reach the socket through the info callback and the close; the queue is
            // only emptied so that the next call's error category is its own.
            while (ERR_get_error() != 0) {
            }
    }
}

std::unique_ptr<COpenSSLConnector> COpenSSLConnector::Create(SSL_CTX* context,
                                                             IConnectorCallback* callback) {
    if (context == nullptr) return nullptr;
    std::unique_ptr<COpenSSLConnector> connector(new (std::nothrow) COpenSSLConnector(callback));
    if (!connector) return nullptr;
    connector->ssl_ = SSL_new(context);
    if (connector->ssl_ == nullptr) return nullptr;
    BIO* in = BIO_new(BIO_s_mem());
    BIO* out = BIO_new(BIO_s_mem());
    if (in == nullptr || out == nullptr) {
        BIO_free(in);
        BIO_free(out);
        return nullptr;
    }
    SSL_set_bio(connector->ssl_, in, out);
    connector->networkIn_ = in;
    connector->networkOut_ = out;
    // A send node that TLS could not take yet is retried from the moved rest of the node.
    SSL_set_mode(connector->ssl_, SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    return connector;
}

COpenSSLConnector::COpenSSLConnector(IConnectorCallback* callback) : callback_(callback) {}

COpenSSLConnector::~COpenSSLConnector() {
    ClearQueues();
}

bool COpenSSLConnector::Enqueue(Queue& queue, const uint8_t* data, size_t length) {
    if (length > kConnectorChunkSize || (length > 0 && data == nullptr)) return false;
    auto* node = new (std::nothrow) ConnectorQueueNode;
    if (node == nullptr) return false;
    node->count = static_cast<uint32_t>(length);
    if (length > 0) std::memcpy(node->data, data, length);
    if (queue.tail == nullptr) {
        queue.head = node;
    } else {
        queue.tail->next = node;
    }
    queue.tail = node;
    return true;
}

ConnectorQueueNode* COpenSSLConnector::Unlink(Queue& queue) {
    ConnectorQueueNode* node = queue.head;
    if (node == nullptr) return nullptr;
    queue.head = node->next;
    if (queue.head == nullptr) queue.tail = nullptr;
    node->next = nullptr;
    return node;
}

void COpenSSLConnector::PushFront(Queue& queue, ConnectorQueueNode* node) {
    node->next = queue.head;
    queue.head = node;
    if (queue.tail == nullptr) queue.tail = node;
}

void COpenSSLConnector::FreeAll(Queue& queue) {
    while (ConnectorQueueNode* node = Unlink(queue)) delete node;
}

void COpenSSLConnector::ClearQueues() {
    FreeAll(send_);
    FreeAll(receive_);
}

bool COpenSSLConnector::QueueSend(const uint8_t* data, size_t length) {
    if (length > kConnectorChunkSize || (length > 0 && data == nullptr)) return false;
    // With nothing waiting ahead of it, a chunk goes straight into TLS; only what TLS cannot take
    // yet is copied into a node.
    if (length > 0 && send_.head == nullptr && !readBlocked_ && HandshakeFinished()) {
        return SendDirect(data, length);
    }
    if (!Enqueue(send_, data, length)) return false;
    Pump(CONNECTOR_EVENT_SEND);
    return true;
}

bool COpenSSLConnector::QueueReceived(const uint8_t* data, size_t length) {
    if (length == 0) return true;
    if (length <= kConnectorChunkSize && data != nullptr && receive_.head == nullptr &&
        HandshakeFinished()) {
        const size_t taken = FeedCipher(data, length);
        if (taken > 0) ++progress_;
        if (taken < length && !Enqueue(receive_, data + taken, length - taken)) return false;
        if (BIO_ctrl_pending(networkOut_) > 0) FlushCipher();
        return true;
    }
    if (!Enqueue(receive_, data, length)) return false;
    Pump(CONNECTOR_EVENT_RECEIVED);
    return true;
}

bool COpenSSLConnector::SendDirect(const uint8_t* data, size_t length) {
    ERR_clear_error();
    const int result = SSL_write(ssl_, data, static_cast<int>(length));
    size_t written = 0;
    if (result <= 0) {
        HandleError(result);
    } else {
        written = static_cast<size_t>(result);
        ++progress_;
    }
    if (SSL_want_read(ssl_)) readBlocked_ = true;
    // The rest is retried from its node like any queued chunk.
    const bool queued = written >= length || Enqueue(send_, data + written, length - written);
    if (BIO_ctrl_pending(networkOut_) > 0) FlushCipher();
    return queued;
}

size_t COpenSSLConnector::ReadPlain(uint8_t* out, size_t capacity) {
    const size_t count = std::min<size_t>(pendingPlain_, capacity);
    if (count == 0) return 0;
    std::memcpy(out, plain_, count);
    std::memmove(plain_, plain_ + count, pendingPlain_ - count);
    pendingPlain_ -= static_cast<uint32_t>(count);
    return count;
}

bool COpenSSLConnector::GetQueueState(bool* receiveQueued, bool* sendQueued) const {
    *receiveQueued = receive_.head != nullptr;
    *sendQueued = send_.head != nullptr;
    return *sendQueued;
}

bool COpenSSLConnector::HandshakeFinished() const {
    return SSL_is_init_finished(ssl_) != 0;
}

void COpenSSLConnector::Pump(int event) {
    if (HandshakeFinished()) {
        // One node per event once the connection is up.
        if (event == CONNECTOR_EVENT_RECEIVED) {
            ProcessReceived();
        } else if (event == CONNECTOR_EVENT_SEND) {
            ProcessSend();
        }
        // Reading may make TLS answer too (an alert, a renegotiation); that must not wait for
        // the next send.
        if (BIO_ctrl_pending(networkOut_) > 0) FlushCipher();
        return;
    }

    bool receiveQueued = false;
    bool sendQueued = false;
    GetQueueState(&receiveQueued, &sendQueued);
    while ((sendQueued && !readBlocked_) || receiveQueued) {
        const uint64_t progressBefore = progress_;
        if (receiveQueued) ProcessReceived();
        if (send_.head != nullptr && !readBlocked_) ProcessSend();
        if (BIO_ctrl_pending(networkOut_) > 0) FlushCipher();
        GetQueueState(&receiveQueued, &sendQueued);
        if (HandshakeFinished()) break;
        // A connection that TLS has given up on takes nothing more; the nodes stay queued for
        // the socket to clear instead of spinning here.
        if (progress_ == progressBefore) break;
    }
}

void COpenSSLConnector::ProcessSend() {
    ConnectorQueueNode* node = Unlink(send_);
    if (node == nullptr) return;

    size_t written = 0;
    ERR_clear_error();
    if (node->count == 0) {
        // The empty chunk that starts the handshake (an empty SSL_write does nothing defined).
        if (!HandshakeFinished()) {
            const int result = SSL_do_handshake(ssl_);
            if (result <= 0) HandleError(result);
        }
    } else {
        const int result = SSL_write(ssl_, node->data, static_cast<int>(node->count));
        if (result <= 0) {
            HandleError(result);
        } else {
            written = static_cast<size_t>(result);
        }
    }
    if (SSL_want_read(ssl_)) readBlocked_ = true;

    if (written >= node->count) {
        delete node;
        ++progress_;
        return;
    }
    if (written > 0) {
        std::memmove(node->data, node->data + written, node->count - written);
        node->count -= static_cast<uint32_t>(written);
        ++progress_;
    }
    PushFront(send_, node);
}

void COpenSSLConnector::ProcessReceived() {
    ConnectorQueueNode* node = Unlink(receive_);
    if (node == nullptr) return;

    const size_t taken = FeedCipher(node->data, node->count);
    if (taken >= node->count) {
        delete node;
        ++progress_;
        return;
    }
    if (taken > 0) {
        std::memmove(node->data, node->data + taken, node->count - taken);
        node->count -= static_cast<uint32_t>(taken);
        ++progress_;
    }
    PushFront(receive_, node);
}

size_t COpenSSLConnector::FeedCipher(const uint8_t* data, size_t length) {
    ERR_clear_error();
    const int written = BIO_write(networkIn_, data, static_cast<int>(length));
    readBlocked_ = false;
    if (written <= 0 && !BIO_should_retry(networkIn_)) HandleError(written);

    for (;;) {
        uint8_t* buffer = nullptr;
        size_t size = 0;
        GetPlainBuffer(&buffer, &size);
        // A callback that left the buffer full: the rest stays inside TLS until the next feed.
        if (size == 0) break;
        ERR_clear_error();
        const int got = SSL_read(ssl_, buffer, static_cast<int>(size));
        if (got <= 0) {
            HandleError(got);
            break;
        }
        OnPlainIn(buffer, static_cast<size_t>(got));
    }
    return written > 0 ? static_cast<size_t>(written) : 0;
}

void COpenSSLConnector::FlushCipher() {
    while (BIO_ctrl_pending(networkOut_) > 0) {
        uint8_t* buffer = nullptr;
        size_t size = 0;
        GetCipherBuffer(&buffer, &size);
        const int got = BIO_read(networkOut_, buffer, static_cast<int>(size));
        if (got > 0) {
            ++progress_;
            OnCipherOut(buffer, static_cast<size_t>(got));
            continue;
        }
        if (got <= -2) HandleError(got);
        break;
    }
}

void COpenSSLConnector::OnCipherOut(const uint8_t* data, size_t length) {
    if (callback_ != nullptr) callback_->OnSendCipher(data, length);
}

void COpenSSLConnector::OnPlainIn(const uint8_t* data, size_t length) {
    // Decrypted bytes normally already sit at the end of the pending ones (GetPlainBuffer).
    uint8_t* end = plain_ + pendingPlain_;
    const size_t room = kConnectorChunkSize - pendingPlain_;
    length = std::min(length, room);
    if (data != end) std::memmove(end, data, length);
    pendingPlain_ += static_cast<uint32_t>(length);

    // The callback pulls with ReadPlain; one that pulls nothing ends the loop rather than
    // spinning, and its bytes stay pending.
    while (pendingPlain_ > 0 && callback_ != nullptr) {
        const uint32_t before = pendingPlain_;
        callback_->OnPlainReceived();
        if (pendingPlain_ >= before) break;
    }
}

void COpenSSLConnector::GetPlainBuffer(uint8_t** buffer, size_t* size) {
    *buffer = plain_ + pendingPlain_;
    *size = kConnectorChunkSize - pendingPlain_;
}

void COpenSSLConnector::GetCipherBuffer(uint8_t** buffer, size_t* size) {
    *buffer = cipherOut_;
    *size = sizeof(cipherOut_);
}

}  // namespace vexor
