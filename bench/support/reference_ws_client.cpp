/*
 * Implements a blocking WebSocket client over a loopback TCP socket, optionally inside an OpenSSL
 * TLS 1.2 session keyed by a pre-shared key. Connect opens the socket, runs the TLS handshake when
 * asked, sends a fixed upgrade request and reads up to the header's blank line; SendMessage and
 * ReadMessage then frame binary messages. Write and Fill are the only paths to the wire, and each
 * picks SSL or the plain socket by whether ssl_ is set. All received bytes share one buffer, in_:
 * Connect and ReadMessage consume from inPos_, and Fill appends at inEnd_.
 */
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

// Four bytes are searched; the array's terminating null is not part of the match.
constexpr char kBlank[] = "\r\n\r\n";
// Allocated on the first TLS connect and reused by every later client in the process.
int g_exIndex = -1;  // where an SSL object finds its client

}  // namespace

ReferenceWsClient::ReferenceWsClient(std::string user, std::string password)
    : user_(std::move(user)), password_(std::move(password)) {}

ReferenceWsClient::~ReferenceWsClient() {
    if (ssl_ != nullptr) SSL_free(ssl_);
    if (ctx_ != nullptr) SSL_CTX_free(ctx_);
    if (fd_ >= 0) ::close(fd_);
}

// OpenSSL calls this during SSL_connect. Example: user "admin" with hint "id=abc" gives salt
// "admin@abc", because only the text after the hint's first '=' is used.
unsigned ReferenceWsClient::ClientKey(SSL* ssl, const char* hint, char* identity,
                                      unsigned maxIdentity, unsigned char* psk, unsigned maxPsk) {
    const auto* self = static_cast<const ReferenceWsClient*>(SSL_get_ex_data(ssl, g_exIndex));
    // Returning 0 refuses the handshake. The identity is copied with its null, so it needs size +
    // 1 bytes.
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

// On any failure fd_, ctx_ and ssl_ stay as they are, and the destructor releases them.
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
        // This must be set before SSL_connect, because ClientKey runs inside it and reads the
        // client back from here.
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
        const auto begin = in_.begin() + static_cast<long>(inPos_);
        const auto stop = in_.begin() + static_cast<long>(inEnd_);
        const auto end = std::search(begin, stop, kBlank, kBlank + 4);
        if (end != stop) {
            // Bytes after the blank line stay buffered for ReadMessage.
            const bool ok = inEnd_ - inPos_ > 12 && std::memcmp(&*begin, "HTTP/1.1 101", 12) == 0;
            inPos_ = static_cast<std::size_t>(end + 4 - in_.begin());
            return ok;
        }
        if (!Fill()) return false;
    }
}

bool ReferenceWsClient::SendMessage(const Bytes& payload) {
    // One frame sized once: header, mask key, then the payload masked a word at a time.
    const std::size_t n = payload.size();
    // Example: a 300-byte payload takes the 4-byte header 0x82, 0xFE, 0x01, 0x2C, then the key,
    // making a 308-byte frame.
    const std::size_t header = n <= 125 ? 2 : 4;
    out_.resize(header + 4 + n);
    std::uint8_t* p = out_.data();
    // 0x82 marks a final frame with the binary opcode, and 0x80 in the next byte sets the mask
    // bit.
    p[0] = 0x82;
    if (header == 2) {
        p[1] = static_cast<std::uint8_t>(0x80 | n);
    } else {
        p[1] = 0x80 | 126;
        p[2] = static_cast<std::uint8_t>(n >> 8);
        p[3] = static_cast<std::uint8_t>(n);
    }
    const std::uint32_t key = random_();
    std::memcpy(p + header, &key, 4);
    std::uint8_t* out = p + header + 4;
    const std::uint8_t* in = payload.data();
    // The key's four bytes appear twice in memory order, so each 8-byte XOR masks every byte with
    // key byte i % 4.
    const std::uint64_t wide = (std::uint64_t{key} << 32) | key;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, in + i, 8);
        w ^= wide;
        std::memcpy(out + i, &w, 8);
    }
    std::uint8_t keyBytes[4];
    std::memcpy(keyBytes, &key, 4);
    // i resumes at a multiple of 8, so i % 4 stays in step with the word loop.
    for (; i < n; ++i) out[i] = in[i] ^ keyBytes[i % 4];
    return Write(p, out_.size());
}

std::optional<ReferenceWsClient::Bytes> ReferenceWsClient::ReadMessage() {
    while (true) {
        const std::uint8_t* p = in_.data() + inPos_;
        const std::size_t have = inEnd_ - inPos_;
        if (have >= 2) {
            std::size_t header = 2;
            std::size_t length = p[1] & 0x7F;
            // With length 126 and fewer than 4 bytes buffered, length stays 126, the check below
            // fails and the loop refills.
            if (length == 126 && have >= 4) {
                length = (std::size_t{p[2]} << 8) | p[3];
                header = 4;
            }
            if (length != 126 && have >= header + length) {
                const std::uint8_t opcode = p[0] & 0x0F;
                inPos_ += header + length;
                // Opcodes 8 and above (close, ping, pong) are consumed and dropped.
                if (opcode < 8) return Bytes(p + header, p + header + length);
                continue;
            }
        }
        if (!Fill()) return std::nullopt;
    }
}

// Both calls may write only part of the buffer, hence the loop. MSG_NOSIGNAL turns a closed peer
// into an error instead of SIGPIPE.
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
    // Read at the end of what is buffered; what was consumed moves out only when room runs out.
    constexpr std::size_t kRead = 16384;
    // Space is made only when fewer than 16 KiB are free. The first call grows the empty buffer to
    // 64 KiB.
    if (in_.size() - inEnd_ < kRead) {
        if (inPos_ > 0) {
            std::memmove(in_.data(), in_.data() + inPos_, inEnd_ - inPos_);
            inEnd_ -= inPos_;
            inPos_ = 0;
        }
        if (in_.size() - inEnd_ < kRead) in_.resize(inEnd_ + 4 * kRead);
    }
    std::uint8_t* at = in_.data() + inEnd_;
    const long n =
        ssl_ != nullptr ? SSL_read(ssl_, at, static_cast<int>(kRead)) : ::recv(fd_, at, kRead, 0);
    // A closed peer (0) and an error (negative) both end the read with false.
    if (n <= 0) return false;
    inEnd_ += static_cast<std::size_t>(n);
    return true;
}

}  // namespace bench
