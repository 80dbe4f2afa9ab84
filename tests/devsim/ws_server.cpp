/*
 * Runs a simulated device behind a WebSocket listener on its own thread, one connection at a time.
 * Run accepts a socket and hands it to Serve. Serve does the TLS handshake when configured,
 * answers the opening request, then loops: advance the device clock, run posted tasks, flush
 * queued output, read client bytes and pass whole frames to OnClientFrame. Device output comes
 * back through device_.send into OnDeviceMessage, which frames it and applies the configured
 * faults. Other threads steer the link only through the atomic stop_, drop_ and reset_ flags and
 * through Post, whose queue is guarded by posted_mutex_.
 */
#include "tests/devsim/ws_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "tests/devsim/monotonic_ms.h"

namespace devsim {
namespace {

constexpr int kPollMs = 20;  // how soon Stop and held device output are noticed
// The gap between the pieces of a split write, so the client sees them arrive separately.
constexpr int kSplitPauseMs = 15;
constexpr int kStallLimitMs = 2000;  // a client that stops mid-record is dropped
constexpr size_t kReadSize = 16384;
constexpr char kPingPayload[] = "devsim";

void Pause(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace

// One accepted socket, with TLS on it or not, and the WebSocket state of the device.
class WsServer::Connection {
  public:
    // Takes ownership of both fd and ssl. split is the piece size Flush uses; 0 means whole
    // writes.
    Connection(int fd, SSL* ssl, size_t split) : fd_(fd), ssl_(ssl), split_(split) {}
    ~Connection() {
        if (ssl_ != nullptr) SSL_free(ssl_);
        if (fd_ >= 0) ::close(fd_);
    }

    // Closes the socket with a reset: nothing queued is sent, and the peer's next read or write
    // fails with "connection reset".
    void Reset() {
        // Linger on with a zero timeout makes close discard unsent data and send RST instead of
        // FIN.
        const linger abort{1, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
        ::close(fd_);
        fd_ = -1;
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Bytes read, 0 when nothing came within the poll interval, -1 when the connection is over.
    ssize_t Read(uint8_t* buffer, size_t capacity) {
        // With TLS, decrypted bytes may already sit in the SSL object while the socket shows
        // nothing, so poll is skipped when SSL_pending reports any.
        if (ssl_ == nullptr || SSL_pending(ssl_) == 0) {
            struct pollfd pfd {
                fd_, POLLIN, 0
            };
            const int ready = ::poll(&pfd, 1, kPollMs);
            // An interrupted poll counts as a quiet interval, not an end.
            if (ready < 0) return errno == EINTR ? 0 : -1;
            if (ready == 0) return 0;
        }
        if (ssl_ == nullptr) {
            const ssize_t n = ::recv(fd_, buffer, capacity, 0);
            // recv returns 0 when the peer has closed; that and any error end the connection.
            return n > 0 ? n : -1;
        }
        const int n = SSL_read(ssl_, buffer, static_cast<int>(capacity));
        if (n > 0) return n;
        const int error = SSL_get_error(ssl_, n);
        // WANT_READ or WANT_WRITE only means the TLS record is not whole yet, so the caller tries
        // again on its next pass.
        return error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE ? 0 : -1;
    }

    void Queue(const Bytes& bytes) { out_.insert(out_.end(), bytes.begin(), bytes.end()); }
    void Queue(const std::string& text) { out_.insert(out_.end(), text.begin(), text.end()); }

    // Writes what is queued, cut as the faults say.
    bool Flush() {
        size_t at = 0;
        while (at < out_.size()) {
            // With split_ 100 and 250 bytes queued, output goes as 100, 100 and 50, pausing
            // between pieces but not after the last.
            const size_t n = split_ == 0 ? out_.size() - at : std::min(split_, out_.size() - at);
            if (!WriteAll(out_.data() + at, n)) return false;
            at += n;
            if (at < out_.size()) Pause(kSplitPauseMs);
        }
        out_.clear();
        return true;
    }

    // Loops because send and SSL_write may take fewer bytes than asked. MSG_NOSIGNAL keeps a
    // vanished peer from raising SIGPIPE, and the send timeout set in Serve makes a stalled peer
    // fail here.
    bool WriteAll(const uint8_t* p, size_t n) {
        while (n > 0) {
            ssize_t done;
            if (ssl_ != nullptr) {
                done = SSL_write(ssl_, p, static_cast<int>(n));
            } else {
                done = ::send(fd_, p, n, MSG_NOSIGNAL);
            }
            if (done <= 0) return false;
            p += done;
            n -= static_cast<size_t>(done);
        }
        return true;
    }

    // upgraded means the 101 reply was queued. close_sent means our close frame was queued, after
    // which device messages and host data no longer pass. over ends the serve loop after the
    // current pass.
    bool upgraded = false;
    bool close_sent = false;
    bool over = false;
    bool reset = false;  // end with a reset instead of a close
    // messages counts device messages on this link, from 1. host_messages counts the host's text
    // and binary messages, not their continuations.
    uint32_t messages = 0;
    uint32_t host_messages = 0;
    WsRequestReader request;
    WsFrameReader frames;

  private:
    int fd_;
    SSL* ssl_;
    size_t split_;
    Bytes out_;
};

WsServer::WsServer(WsServerConfig config) : config_(std::move(config)) {
    // Hooks the identity handlers into the device once, before any link, so identify is answered
    // from identity_.
    InstallIdentityHandlers(device_, identity_);
}

WsServer::~WsServer() {
    Stop();
    if (tls_ != nullptr) SSL_CTX_free(tls_);
}

void WsServer::UseSecrets(SecretStore& store) {
    store.Install(device_);
    identity_.secrets = &store;
    // Looks up the TLS-PSK key by identity. Admin gets the store's admin key, a listed user gets
    // the password key at the same index in identity_.users, and anyone else gets nothing. The
    // lambda captures this and store by reference, hence the rule that store outlives the server.
    config_.psk.stored_key = [this, &store](std::string_view identity) -> std::optional<Bytes> {
        if (identity == "admin") return store.AdminPskKey();
        for (size_t i = 0; i < identity_.users.size(); ++i) {
            if (identity_.users[i].name == identity) return store.PasswordKey(static_cast<int>(i));
        }
        return std::nullopt;
    };
}

bool WsServer::Start(std::string* error) {
    if (config_.tls) {
        // The TLS context is made first, from config_.psk, so a failure leaves nothing listening.
        tls_ = CreatePskServerContext(&config_.psk);
        if (tls_ == nullptr) {
            *error = "cannot make the TLS context";
            return false;
        }
    }
    // Port 0 lets the system choose; Listen records the actual port in port_.
    if (!Listen(0, error)) return false;
    thread_ = std::thread([this] { Run(); });
    return true;
}

// Listens on `port` (0: one of the system's choice) of the configured address.
bool WsServer::Listen(uint16_t port, std::string* error) {
    listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listen_fd_ < 0) {
        *error = std::string("socket: ") + std::strerror(errno);
        return false;
    }
    // The port is taken again after a restart while the last link's ends linger.
    const int one = 1;
    ::setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = config_.bind_address;
    addr.sin_port = htons(port);
    socklen_t len = sizeof addr;
    // The backlog is 4. getsockname reads back the bound address to learn the port the system
    // picked.
    if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listen_fd_, 4) != 0 ||
        ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        *error = std::string("listen: ") + std::strerror(errno);
        ::close(listen_fd_);
        listen_fd_ = -1;
        return false;
    }
    port_ = ntohs(addr.sin_port);
    return true;
}

void WsServer::Stop() {
    // The thread sees stop_ within one poll interval. The listening socket closes only after the
    // join, so Run never polls a descriptor closed under it.
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (listen_fd_ >= 0) ::close(listen_fd_);
    listen_fd_ = -1;
}

void WsServer::Post(std::function<void(Device&)> task) {
    std::lock_guard<std::mutex> lock(posted_mutex_);
    posted_.push_back(std::move(task));
}

void WsServer::RunPosted() {
    std::vector<std::function<void(Device&)>> tasks;
    {
        std::lock_guard<std::mutex> lock(posted_mutex_);
        // Tasks are swapped out and run without the lock, so a task may itself call Post without
        // deadlock; those tasks run on a later pass.
        tasks.swap(posted_);
    }
    for (auto& task : tasks) task(device_);
}

void WsServer::PauseAfterLink(uint32_t ms) {
    if (ms == 0) return;
    // Run checks this after Serve returns and then calls PauseServing.
    pause_ms_ = ms;
    // Stop listening before the link ends: a client that reconnects as soon as it sees the close
    // must be refused, not be queued by the kernel and reset later.
    if (listen_fd_ >= 0) ::close(listen_fd_);
    listen_fd_ = -1;
}

// A restarting device: nobody listens until the pause is over.
void WsServer::PauseServing() {
    // Waits in kPollMs steps so Stop still takes effect during the pause.
    const uint64_t until = MonotonicMs() + pause_ms_;
    pause_ms_ = 0;
    while (!stop_ && MonotonicMs() < until) Pause(kPollMs);
    std::string error;
    // The port was ours a moment ago; should another program have taken it, nobody is served.
    if (!Listen(port_, &error)) stop_ = true;
}

void WsServer::Run() {
    while (!stop_) {
        struct pollfd pfd {
            listen_fd_, POLLIN, 0
        };
        const int ready = ::poll(&pfd, 1, kPollMs);
        {
            std::lock_guard<std::mutex> lock(posted_mutex_);
            // Clearing on every pass between links drops tasks posted while no link is up, as Post
            // promises.
            posted_.clear();  // nobody to send to
        }
        if (ready <= 0) continue;
        const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        ++stats_.connections;
        Serve(fd);
        ++stats_.ended;
        // The pause starts only after the link has ended, as PauseAfterLink promises.
        if (pause_ms_ != 0) PauseServing();
    }
}

void WsServer::Serve(int fd) {
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    timeval stall{kStallLimitMs / 1000, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &stall, sizeof stall);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &stall, sizeof stall);

    SSL* ssl = nullptr;
    if (tls_ != nullptr) {
        ssl = SSL_new(tls_);
        // A failed TLS handshake ends only this connection; Run goes back to accepting.
        if (ssl == nullptr || SSL_set_fd(ssl, fd) != 1 || SSL_accept(ssl) != 1) {
            ++stats_.handshakes_failed;
            if (ssl != nullptr) SSL_free(ssl);
            ::close(fd);
            return;
        }
    }
    const WsFaults& faults = config_.faults;
    Connection conn(fd, ssl, faults.split_writes_at);
    // Each link starts with a reset device and a fresh login count.
    device_.Reset();
    identity_.linkLogins = 0;
    // These lambdas capture conn by reference, so every exit below clears them before conn is
    // destroyed.
    device_.send = [&](Bytes message) { OnDeviceMessage(conn, message); };
    device_.close = [&] { conn.over = true; };
    drop_ = false;
    // Drop or reset requests made between links do not carry over to the new one.
    reset_ = false;

    std::vector<uint8_t> buffer(kReadSize);
    while (!stop_ && !conn.over) {
        if (drop_) break;
        if (reset_.exchange(false)) {
            conn.reset = true;
            break;
        }
        // Each pass runs device timers first, then posted tasks. Posted tasks run only once
        // upgraded, since nothing can carry their output before that. Queued output goes next,
        // then at most one read.
        device_.AdvanceTo(MonotonicMs());
        if (conn.upgraded) RunPosted();
        if (!conn.Flush()) break;
        const ssize_t n = conn.Read(buffer.data(), buffer.size());
        if (n < 0) break;
        if (n == 0) continue;
        const uint8_t* p = buffer.data();
        size_t size = static_cast<size_t>(n);
        if (!conn.upgraded) {
            const auto state = conn.request.Feed(p, size);
            if (state == WsRequestReader::State::kIncomplete) continue;
            // A malformed request gets a bare 400, a valid one with refuse_upgrade gets the 503
            // refusal, and either way the connection ends.
            if (state == WsRequestReader::State::kBad || faults.refuse_upgrade) {
                conn.Queue(state == WsRequestReader::State::kBad
                               ? std::string("HTTP/1.1 400 Bad Request\r\n\r\n")
                               : WsRefusalReply());
                conn.Flush();
                break;
            }
            conn.upgraded = true;
            ++stats_.upgrades;
            const std::string reply = WsUpgradeReply(conn.request.key());
            // With reply_split_at 10, the first 10 bytes are sent, then a pause, then the rest. A
            // value of 0, or a cut at or past the reply's end, sends it whole.
            size_t cut = std::min(faults.reply_split_at, reply.size());
            if (cut > 0 && cut < reply.size()) {
                conn.Queue(reply.substr(0, cut));
                if (!conn.Flush()) break;
                Pause(kSplitPauseMs);
            } else {
                cut = 0;
            }
            conn.Queue(reply.substr(cut));
            // The greeting is queued behind the rest of the reply, so both leave in one Flush.
            if (!faults.greeting.empty()) device_.SendText(FrameType::kOutput, faults.greeting);
            if (!conn.Flush()) break;
            // Client frames that arrived together with the request are handled now rather than
            // waiting for another read.
            const Bytes rest = conn.request.rest();
            if (rest.empty()) continue;
            conn.frames.Feed(rest.data(), rest.size());
        } else {
            conn.frames.Feed(p, size);
        }
        // Frames are taken until none is whole or one ends the link; any left stay buffered.
        while (auto frame = conn.frames.Next()) {
            OnClientFrame(conn, std::move(*frame));
            if (conn.over) break;
        }
        if (conn.frames.bad()) {
            // The close is queued here and flushed after the loop ends.
            const Bytes tooBig = {0x03, 0xF1};  // 1009: message too big
            conn.Queue(WsServerFrame(WsOpcode::kClose, tooBig));
            conn.over = true;
        }
    }
    if (conn.reset) {
        // Timed before and counted after: once counted, the peer has the reset.
        stats_.last_reset_ms = MonotonicMs();
        conn.Reset();
        ++stats_.resets;
        device_.send = nullptr;
        device_.close = nullptr;
        return;
    }
    // Reached only after a drop request broke the loop. The flag is cleared for the next link, and
    // conn's destructor closes the socket with nothing flushed.
    if (drop_.exchange(false)) {
        // Gone without a word: the socket closes with no closing handshake or TLS alert.
        device_.send = nullptr;
        device_.close = nullptr;
        return;
    }
    conn.Flush();
    // The TLS close alert goes out only when a WebSocket close frame went out too.
    if (ssl != nullptr && conn.close_sent) SSL_shutdown(ssl);
    device_.send = nullptr;
    device_.close = nullptr;
}

void WsServer::OnDeviceMessage(Connection& conn, const Bytes& message) {
    // Once the link is over or a close is queued, device messages are discarded.
    if (conn.over || conn.close_sent) return;
    const WsFaults& faults = config_.faults;
    ++conn.messages;
    // With cut_after_messages 3, messages 1 to 3 pass. For the 4th, earlier output is flushed,
    // half of its frame's bytes are written, and the link ends.
    if (faults.cut_after_messages && conn.messages > *faults.cut_after_messages) {
        const Bytes frame = WsServerFrame(WsOpcode::kBinary, message);
        conn.Flush();
        conn.WriteAll(frame.data(), frame.size() / 2);
        conn.over = true;
        return;
    }
    if (faults.ping_inside_messages && message.size() >= 2) {
        // A 9-byte message goes out as 4 bytes without FIN, then the ping, then a 5-byte
        // continuation with FIN.
        const size_t half = message.size() / 2;
        conn.Queue(WsServerFrame(WsOpcode::kBinary, message.data(), half, false));
        conn.Queue(WsServerFrame(WsOpcode::kPing, reinterpret_cast<const uint8_t*>(kPingPayload),
                                 sizeof kPingPayload - 1));
        conn.Queue(
            WsServerFrame(WsOpcode::kContinuation, message.data() + half, message.size() - half));
    } else {
        conn.Queue(WsServerFrame(WsOpcode::kBinary, message));
    }
    // Equality fires once, on the message with that number; later messages are dropped by the
    // close_sent check above.
    if (faults.close_after_messages && conn.messages == *faults.close_after_messages) {
        conn.Queue(WsServerFrame(WsOpcode::kClose, Bytes{0x03, 0xE8}));  // 1000: normal
        conn.close_sent = true;
    }
    // With coalesce on, frames wait for the serve loop's Flush, so those made from one piece of
    // input leave together.
    if (!faults.coalesce) conn.Flush();
}

void WsServer::OnClientFrame(Connection& conn, WsFrame frame) {
    // Every client frame is counted by whether it was masked, whatever its opcode.
    ++(frame.masked ? stats_.masked_frames : stats_.unmasked_frames);
    switch (frame.opcode) {
        case WsOpcode::kContinuation:
        case WsOpcode::kText:
        case WsOpcode::kBinary:
            // Only first frames of a message raise the count. An empty reset_at_message never
            // equals it, so no reset happens.
            if (frame.opcode != WsOpcode::kContinuation &&
                ++conn.host_messages == config_.faults.reset_at_message) {
                conn.reset = true;
                conn.over = true;
                break;
            }
            // Once our close is queued, host data is no longer given to the device.
            if (!conn.close_sent) device_.Receive(frame.payload);
            break;
        case WsOpcode::kPing:
            conn.Queue(WsServerFrame(WsOpcode::kPong, frame.payload));
            break;
        case WsOpcode::kPong:
            ++stats_.pongs;
            break;
        case WsOpcode::kClose:
            ++stats_.closes_received;
            if (!conn.close_sent) {
                // Echo the status code, as the closing handshake asks.
                frame.payload.resize(std::min<size_t>(frame.payload.size(), 2));
                conn.Queue(WsServerFrame(WsOpcode::kClose, frame.payload));
                conn.close_sent = true;
            }
            conn.over = true;
            break;
        default:
            // Any other opcode ends the link with status 1002.
            conn.Queue(WsServerFrame(WsOpcode::kClose, Bytes{0x03, 0xEA}));  // 1002: protocol
            conn.close_sent = true;
            conn.over = true;
            break;
    }
}

}  // namespace devsim
