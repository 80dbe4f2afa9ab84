/*
 * Wraps a non-blocking IPv4 UDP socket that sends queries to port 5353 out of one chosen adapter
 * and reads the answers. The adapter goes either to the limited broadcast address or to the
 * multicast group 224.0.0.251. Open must succeed before SendQuery or Receive do anything; both
 * return early while the descriptor is -1. Open records the adapter index and the broadcast mode.
 * SendQuery uses the mode to pick the destination and the index to pin the outgoing interface with
 * IP_PKTINFO. The object owns its descriptor, and a move hands it over, leaving the source at -1.
 */
#include "vexorlib/search/search_socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace vexor {

namespace {
constexpr std::uint16_t kMdnsPort = 5353;
constexpr const char* kMdnsGroup = "224.0.0.251";
}  // namespace

CSocketEx::~CSocketEx() {
    Close();
}

// std::exchange sets the source to -1, so only one of the two objects ever closes the descriptor.
CSocketEx::CSocketEx(CSocketEx&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      adapterIndex_(other.adapterIndex_),
      broadcast_(other.broadcast_) {}

CSocketEx& CSocketEx::operator=(CSocketEx&& other) noexcept {
    // Without this check, a self-move would close its own descriptor and then take -1 from itself.
    if (this != &other) {
        Close();
        fd_ = std::exchange(other.fd_, -1);
        adapterIndex_ = other.adapterIndex_;
        broadcast_ = other.broadcast_;
    }
    return *this;
}

void CSocketEx::Close() {
    // Close can be called repeatedly; after the first call fd_ is -1 and nothing more is closed.
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool CSocketEx::Open(const platform::NetworkAdapter& adapter, bool broadcast) {
    // Closing first keeps a reopened object from leaking the descriptor it held before.
    Close();
    // Non-blocking, so Receive returns 0 instead of waiting when nothing has arrived.
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return false;
    adapterIndex_ = static_cast<int>(adapter.index);
    broadcast_ = broadcast;

    const int on = 1;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr = adapter.address;
    // Port 0 lets the system choose a free port, and answers come back to that port.
    local.sin_port = 0;
    bool ok = ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0 &&
              ::bind(fd_, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0;
    // A broadcast socket needs SO_BROADCAST to send to 255.255.255.255. Otherwise the socket joins
    // the group on this adapter and makes the adapter the multicast output interface.
    if (ok && broadcast) {
        ok = ::setsockopt(fd_, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) == 0;
    } else if (ok) {
        ip_mreqn group{};
        ::inet_pton(AF_INET, kMdnsGroup, &group.imr_multiaddr);
        group.imr_address = adapter.address;
        group.imr_ifindex = static_cast<int>(adapter.index);
        ok = ::setsockopt(fd_, IPPROTO_IP, IP_ADD_MEMBERSHIP, &group, sizeof group) == 0 &&
             ::setsockopt(fd_, IPPROTO_IP, IP_MULTICAST_IF, &group, sizeof group) == 0;
    }
    // Any failed step leaves fd_ at -1, so a failed Open looks the same as a closed socket.
    if (!ok) Close();
    return ok;
}

bool CSocketEx::SendQuery(const std::uint8_t* data, std::size_t length) {
    if (fd_ < 0) return false;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(kMdnsPort);
    if (broadcast_) {
        to.sin_addr.s_addr = htonl(INADDR_BROADCAST);
    } else {
        ::inet_pton(AF_INET, kMdnsGroup, &to.sin_addr);
    }
    // The limited broadcast would otherwise leave through whichever adapter the routes prefer.
    alignas(cmsghdr) unsigned char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
    // iovec takes a non-const pointer, but sendmsg only reads from it.
    iovec part{const_cast<std::uint8_t*>(data), length};
    msghdr message{};
    message.msg_name = &to;
    message.msg_namelen = sizeof to;
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    // CMSG_SPACE sizes the buffer for exactly one in_pktinfo, so CMSG_FIRSTHDR finds room for the
    // header.
    message.msg_controllen = sizeof control;
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = IPPROTO_IP;
    header->cmsg_type = IP_PKTINFO;
    header->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
    in_pktinfo info{};
    // Only the interface index is filled in; the other in_pktinfo fields stay zero.
    info.ipi_ifindex = adapterIndex_;
    std::memcpy(CMSG_DATA(header), &info, sizeof info);
    // Returns true only when the whole datagram went out; a short count or -1 gives false.
    return ::sendmsg(fd_, &message, 0) == static_cast<ssize_t>(length);
}

long CSocketEx::Receive(std::uint8_t* buffer, std::size_t capacity) {
    // A closed socket reads like an empty queue and returns 0.
    if (fd_ < 0) return 0;
    iovec part{buffer, capacity};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    const ssize_t received = ::recvmsg(fd_, &message, 0);
    if (received < 0) {
        // Other errors are reports of earlier sends (ICMP); the next datagram may still come.
        return (errno == EAGAIN || errno == EWOULDBLOCK) ? 0 : -1;
    }
    // MSG_TRUNC means the datagram was larger than capacity and its tail was discarded, so it
    // counts as lost.
    if (message.msg_flags & MSG_TRUNC) return -1;
    // A zero-length datagram also yields 0, the same result as nothing waiting.
    return static_cast<long>(received);
}

}  // namespace vexor
