#include "bench/support/reference_ws_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/evp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace bench {
namespace {

constexpr char kBlank[] = "\r\n\r\n";
int g_exIndex = -1;  // where an SSL object finds its client

}  // namespace

ReferenceWsClient::ReferenceWsClient(std::string user, std::string password)
    : user_(std::move(user)), password_(std::move(password)) {}

ReferenceWsClient::~ReferenceWsClient() {
    if (ssl_ != nullptr) SSL_free(ssl_);
    if (ctx_ != nullptr) SSL_CTX_free(ctx_);
    if (fd_ >= 0) ::close(fd_);
}

unsigned ReferenceWsClient::ClientKey(SSL* ssl, const char* hint, char* identity,
                                      unsigned maxIdentity, unsigned char* psk, unsigned maxPsk) {
    const auto* self = static_cast<const ReferenceWsClient*>(SSL_get_ex_data(ssl, g_exIndex));
    if (self == nullptr || maxIdentity <= self->user_.size() || maxPsk < 32) return 0;
    std::memcpy(identity, self->user_.c_str(), self->user_.size() + 1);
    std::string salt = self->user_ + "@";
    if (hint != nullptr) {
        const char* eq = std::strchr(hint, '=');
        salt += eq != nullptr ? eq + 1 : hint;
    }
    PKCS5_PBKDF2_HMAC_SHA1(self->password_.data(), static_cast<int>(self->password_.size()),
                           reinterpret_cast<const unsigned char*>(salt.data()),
                           static_cast<int>(salt.size()), 4096, 32, psk);
    return 32;
}

bool ReferenceWsClient::Connect(int port, bool tls) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return false;
    const int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (tls) {
        if (g_exIndex < 0) g_exIndex = SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
        ctx_ = SSL_CTX_new(TLS_client_method());
        SSL_CTX_set_max_proto_version(ctx_, TLS1_2_VERSION);
        SSL_CTX_set_cipher_list(ctx_, "PSK-AES128-CBC-SHA:PSK-AES256-CBC-SHA");
        SSL_CTX_set_psk_client_callback(ctx_, ClientKey);
        ssl_ = SSL_new(ctx_);
        SSL_set_ex_data(ssl_, g_exIndex, this);
        SSL_set_fd(ssl_, fd_);
        if (SSL_connect(ssl_) != 1) return false;
    }
    const std::string request =
        "GET /vexor HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
        "Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
        "Sec-WebSocket-Protocol: vdb.vexor\r\nSec-WebSocket-Version: 13\r\n\r\n";
    if (!Write(reinterpret_cast<const uint8_t*>(request.data()), request.size())) return false;
    while (true) {
        const auto end = std::search(in_.begin(), in_.end(), kBlank, kBlank + 4);
        if (end != in_.end()) {
            const bool ok = in_.size() > 12 && std::memcmp(in_.data(), "HTTP/1.1 101", 12) == 0;
            in_.erase(in_.begin(), end + 4);
            return ok;
        }
        if (!Fill()) return false;
    }
}

bool ReferenceWsClient::SendMessage(const Bytes& payload) {
    Bytes frame = {0x82};
    if (payload.size() <= 125) {
        frame.push_back(static_cast<uint8_t>(0x80 | payload.size()));
    } else {
        frame.push_back(0x80 | 126);
        frame.push_back(static_cast<uint8_t>(payload.size() >> 8));
        frame.push_back(static_cast<uint8_t>(payload.size()));
    }
    uint8_t mask[4];
    const uint32_t r = random_();
    std::memcpy(mask, &r, 4);
    frame.insert(frame.end(), mask, mask + 4);
    for (std::size_t i = 0; i < payload.size(); ++i) frame.push_back(payload[i] ^ mask[i % 4]);
    return Write(frame.data(), frame.size());
}

std::optional<ReferenceWsClient::Bytes> ReferenceWsClient::ReadMessage() {
    while (true) {
        if (in_.size() >= 2) {
            std::size_t header = 2;
            std::size_t length = in_[1] & 0x7F;
            if (length == 126 && in_.size() >= 4) {
                length = (std::size_t{in_[2]} << 8) | in_[3];
                header = 4;
            }
            if (length != 126 && in_.size() >= header + length) {
                const uint8_t opcode = in_[0] & 0x0F;
                Bytes payload(in_.begin() + static_cast<long>(header),
                              in_.begin() + static_cast<long>(header + length));
                in_.erase(in_.begin(), in_.begin() + static_cast<long>(header + length));
                if (opcode < 8) return payload;
                continue;
            }
        }
        if (!Fill()) return std::nullopt;
    }
}

bool ReferenceWsClient::Write(const uint8_t* p, std::size_t n) {
    while (n > 0) {
        const long done = ssl_ != nullptr ? SSL_write(ssl_, p, static_cast<int>(n))
                                          : ::send(fd_, p, n, MSG_NOSIGNAL);
        if (done <= 0) return false;
        p += done;
        n -= static_cast<std::size_t>(done);
    }
    return true;
}

bool ReferenceWsClient::Fill() {
    uint8_t buffer[16384];
    const long n = ssl_ != nullptr ? SSL_read(ssl_, buffer, sizeof buffer)
                                   : ::recv(fd_, buffer, sizeof buffer, 0);
    if (n <= 0) return false;
    in_.insert(in_.end(), buffer, buffer + n);
    return true;
}

}  // namespace bench
