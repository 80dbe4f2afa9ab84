// The device on the network: WebSocket over TCP or over TLS-PSK on loopback (or a given address),
// device frames carried both ways into a Device, and the misbehaviour a real device or its network
// can show. Serves one connection at a time on a thread of its own.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/ssl.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/devsim/device.h"
#include "tests/devsim/identity_profile.h"
#include "tests/devsim/psk_server.h"
#include "tests/devsim/secret_blocks.h"
#include "tests/devsim/ws_codec.h"

namespace devsim {

struct WsFaults {
    bool refuse_upgrade = false;  // answer the opening request with 503 and close
    // The 101 reply goes out in two writes cut after this many bytes (0: one write).
    size_t reply_split_at = 0;
    // Sent as an output text frame in the same write as the end of the 101 reply.
    std::string greeting;
    // Every write is cut into pieces of this many bytes, a short pause between them.
    size_t split_writes_at = 0;
    // The frames made from one piece of input leave in one write.
    bool coalesce = false;
    // Each device message goes out in two fragments with a ping between them.
    bool ping_inside_messages = false;
    // After this many device messages the device sends a close frame (code 1000).
    std::optional<uint32_t> close_after_messages;
    // The message after this many goes out half written and the connection drops.
    std::optional<uint32_t> cut_after_messages;
    // The host's message with this number (counted from 1 on each link) is not taken: the
    // connection is reset instead (RST, no closing handshake or TLS alert).
    std::optional<uint32_t> reset_at_message;
};

struct WsServerConfig {
    bool tls = false;
    // The IPv4 address listened on (network byte order); loopback unless told otherwise.
    in_addr_t bind_address = htonl(INADDR_LOOPBACK);
    PskServerConfig psk;
    WsFaults faults;
};

// What the server saw of its clients. A conforming client masks every frame.
struct WsServerStats {
    std::atomic<uint32_t> connections{0};
    std::atomic<uint32_t> handshakes_failed{0};  // TLS handshakes that did not finish
    std::atomic<uint32_t> upgrades{0};
    std::atomic<uint32_t> masked_frames{0};
    std::atomic<uint32_t> unmasked_frames{0};
    std::atomic<uint32_t> pongs{0};
    std::atomic<uint32_t> closes_received{0};
    std::atomic<uint32_t> ended{0};  // connections over
    // Connections reset (ResetLink, reset_at_message), counted once the reset has left.
    std::atomic<uint32_t> resets{0};
    // When the last reset was made (MonotonicMs), just before it left.
    std::atomic<uint64_t> last_reset_ms{0};
};

class WsServer {
  public:
    explicit WsServer(WsServerConfig config);
    ~WsServer();
    WsServer(const WsServer&) = delete;
    WsServer& operator=(const WsServer&) = delete;

    // Set areas, handlers and device faults here before Start; the server's thread owns the
    // device afterwards. It answers identify as an open device (see identity()).
    Device& device() { return device_; }
    IdentityProfile& identity() { return identity_; }

    // Before Start: the device keeps its credentials in `store` (which must outlive the server).
    // Logins check the password keys it holds; the TLS key of the admin is its pre-shared-key
    // record and that of any other user of identity().users its password key, once it has
    // them (the client derives exactly these when the hint carries the MCU ID).
    void UseSecrets(SecretStore& store);

    // Listens on the configured address with a port of the system's choice and starts serving.
    bool Start(std::string* error);
    uint16_t port() const { return port_; }
    void Stop();
    const WsServerStats& stats() const { return stats_; }

    // From any thread: the link in service ends at once, without a closing handshake or TLS
    // alert, as when the device's program stops.
    void DropLink() { drop_ = true; }
    // From any thread: the link in service is reset (SO_LINGER 0, then close), as by a device
    // whose network stack gives up on it; stats().resets counts it once done.
    void ResetLink() { reset_ = true; }
    // From any thread: `task` runs on the server's thread with the device while a link is up;
    // posted while none is, it is dropped.
    void Post(std::function<void(Device&)> task);
    // On the server's thread (from a handler): connections are refused from now on, as by a
    // device that restarts, until `ms` ms after the link in service has ended; then the same port
    // is served again.
    void PauseAfterLink(uint32_t ms);

  private:
    class Connection;

    void Run();
    void Serve(int fd);
    bool Listen(uint16_t port, std::string* error);
    void RunPosted();
    void PauseServing();
    void OnDeviceMessage(Connection& conn, const Bytes& message);
    void OnClientFrame(Connection& conn, WsFrame frame);

    WsServerConfig config_;
    IdentityProfile identity_;
    Device device_;
    SSL_CTX* tls_ = nullptr;
    int listen_fd_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    WsServerStats stats_;
    std::atomic<bool> drop_{false};
    std::atomic<bool> reset_{false};
    std::mutex posted_mutex_;
    std::vector<std::function<void(Device&)>> posted_;
    uint32_t pause_ms_ = 0;
};

}  // namespace devsim
