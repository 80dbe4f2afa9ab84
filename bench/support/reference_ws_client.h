// A minimal blocking WebSocket client, written as efficiently as we can (word-wise masking into
// reused memory, reads at an offset), on a plain socket or OpenSSL's own TLS-PSK client, that
// the benchmarks measure the library's transports against.
#pragma once

#include <openssl/ssl.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace bench {

class ReferenceWsClient {
  public:
    using Bytes = std::vector<std::uint8_t>;

    // `user` and `password` give the TLS key (PBKDF2 over user@hint), as the device derives it.
    ReferenceWsClient(std::string user, std::string password);
    ~ReferenceWsClient();
    ReferenceWsClient(const ReferenceWsClient&) = delete;
    ReferenceWsClient& operator=(const ReferenceWsClient&) = delete;

    // Connects to 127.0.0.1:`port` and upgrades; true on "101".
    bool Connect(int port, bool tls);
    bool SendMessage(const Bytes& payload);
    // The next data message; control frames are skipped.
    std::optional<Bytes> ReadMessage();

  private:
    static unsigned ClientKey(SSL* ssl, const char* hint, char* identity, unsigned maxIdentity,
                              unsigned char* psk, unsigned maxPsk);
    bool Write(const std::uint8_t* p, std::size_t n);
    bool Fill();

    std::string user_;
    std::string password_;
    int fd_ = -1;
    SSL_CTX* ctx_ = nullptr;
    SSL* ssl_ = nullptr;
    // Received bytes: [inPos_, inEnd_) are not yet consumed.
    Bytes in_;
    std::size_t inPos_ = 0;
    std::size_t inEnd_ = 0;
    Bytes out_;  // the frame being sent, reused
    std::mt19937 random_{42};
};

}  // namespace bench
