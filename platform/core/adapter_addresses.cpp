// The addresses of one adapter from a single RTM_GETADDR dump of the IPv4 family.
#include <arpa/inet.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "platform/core/network_adapters.h"

namespace platform {
namespace {

// One read of the dump; the kernel splits a dump into messages that fit the buffer it is given.
constexpr std::size_t kReadBufferSize = 16384;
// Used as SO_RCVTIMEO below as {1000 / 1000, (1000 % 1000) * 1000}, that is 1 s and 0 µs. If the
// kernel sends nothing for that long, recvmsg fails and the read loop ends with Unreadable.
constexpr int kReplyTimeoutMs = 1000;

// Owns the netlink route socket so that every return of ListIPv4AddressesOf closes it, the
// bad_alloc path included. fd_ is negative when socket() failed, and then nothing is closed;
// copying is deleted so one descriptor is never closed twice.
class RouteSocket {
  public:
    RouteSocket() : fd_(socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE)) {}
    ~RouteSocket() {
        if (fd_ >= 0) close(fd_);
    }
    RouteSocket(const RouteSocket&) = delete;
    RouteSocket& operator=(const RouteSocket&) = delete;
    int fd() const { return fd_; }

  private:
    int fd_;
};

in_addr NetmaskOf(unsigned prefixLength) {
    in_addr mask{};
    mask.s_addr = prefixLength == 0 ? 0 : htonl(~0u << (32 - std::min(prefixLength, 32u)));
    return mask;
}

// More means the buffer ran out before the dump ended, Done means NLMSG_DONE of this request
// arrived, and Failed means an error message or a header whose length cannot be trusted.
enum class Parsed { More, Done, Failed };

// Netlink pads headers and attributes to 4-byte boundaries: 17 becomes 20, and 16 stays 16.
constexpr std::size_t Align4(std::size_t n) {
    return (n + 3) & ~std::size_t{3};
}

// The adapter's own address among an RTM_NEWADDR message's attributes.
bool OwnAddress(const char* attributes, std::size_t length, in_addr& own) {
    // When both attributes are present, IFA_LOCAL wins; IFA_ADDRESS is only a fallback.
    bool haveLocal = false;
    bool haveAddress = false;
    in_addr address{};
    std::size_t offset = 0;
    // offset never passes length, because each step is clamped below, so this subtraction cannot
    // wrap.
    while (length - offset >= sizeof(rtattr)) {
        rtattr header;
        std::memcpy(&header, attributes + offset, sizeof header);
        // An attribute shorter than its own header, or running past the message, ends the walk,
        // but what was found before it still counts.
        if (header.rta_len < sizeof header || header.rta_len > length - offset) break;
        const std::size_t payload = header.rta_len - sizeof header;
        const char* data = attributes + offset + Align4(sizeof header);
        if (payload >= sizeof(in_addr) && header.rta_type == IFA_LOCAL) {
            std::memcpy(&own, data, sizeof own);
            haveLocal = true;
        }
        if (payload >= sizeof(in_addr) && header.rta_type == IFA_ADDRESS) {
            std::memcpy(&address, data, sizeof address);
            haveAddress = true;
        }
        // The last attribute may lack its padding; the clamp stops offset at length instead of
        // past it.
        offset += std::min(Align4(header.rta_len), length - offset);
    }
    // On a point-to-point link IFA_ADDRESS is the peer; the adapter's own is IFA_LOCAL.
    if (!haveLocal && haveAddress) own = address;
    return haveLocal || haveAddress;
}

// Adds the addresses of `index` that `bytes` holds; Done at the end of the dump.
Parsed ParseMessages(const char* bytes, std::size_t length, unsigned sequence, unsigned index,
                     std::vector<AdapterAddress>& out) {
    // Aligned sizes, so the body and the attributes begin where the kernel placed them.
    constexpr std::size_t kHeader = Align4(sizeof(nlmsghdr));
    constexpr std::size_t kMessage = Align4(sizeof(ifaddrmsg));
    std::size_t offset = 0;
    while (length - offset >= sizeof(nlmsghdr)) {
        nlmsghdr header;
        std::memcpy(&header, bytes + offset, sizeof header);
        // One bad length makes every later message boundary in this read unknowable, so the whole
        // listing fails rather than skipping the message.
        if (header.nlmsg_len < kHeader || header.nlmsg_len > length - offset) {
            return Parsed::Failed;
        }
        const char* body = bytes + offset + kHeader;
        const std::size_t bodyLength = header.nlmsg_len - kHeader;
        // The offset moves on before the checks, so each continue below lands on the next message.
        offset += std::min(Align4(header.nlmsg_len), length - offset);
        if (header.nlmsg_seq != sequence) continue;  // not the answer to this request
        if (header.nlmsg_type == NLMSG_DONE) return Parsed::Done;
        if (header.nlmsg_type == NLMSG_ERROR) return Parsed::Failed;
        // Other message types, and a body too short for an ifaddrmsg, are skipped, not treated as
        // failures.
        if (header.nlmsg_type != RTM_NEWADDR || bodyLength < kMessage) continue;
        ifaddrmsg message;
        std::memcpy(&message, body, sizeof message);
        if (message.ifa_family != AF_INET || message.ifa_index != index) continue;
        AdapterAddress entry;
        // A message with neither IFA_LOCAL nor IFA_ADDRESS adds no entry.
        if (!OwnAddress(body + kMessage, bodyLength - kMessage, entry.address)) continue;
        entry.netmask = NetmaskOf(message.ifa_prefixlen);
        out.push_back(entry);
    }
    // A tail shorter than a netlink header is ignored, and the caller reads again.
    return Parsed::More;
}

}  // namespace

// Sends one dump request for all IPv4 addresses and filters by index while parsing, reading until
// this request's NLMSG_DONE. out is cleared at the start and on every failure, so it holds entries
// only when Ok is returned.
AdapterListResult ListIPv4AddressesOf(unsigned index, std::vector<AdapterAddress>& out) {
    out.clear();
    RouteSocket route;
    if (route.fd() < 0) return AdapterListResult::Unreadable;
    timeval timeout{kReplyTimeoutMs / 1000, (kReplyTimeoutMs % 1000) * 1000};
    // The result is not checked; if the option cannot be set, the reads have no time limit.
    setsockopt(route.fd(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);

    constexpr unsigned kSequence = 1;
    struct {
        nlmsghdr header;
        ifaddrmsg message;
    } request{};
    // Only ifa_family is set in the body; the dump covers every adapter, and index selects among
    // them in ParseMessages.
    request.header.nlmsg_len = sizeof request;
    request.header.nlmsg_type = RTM_GETADDR;
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request.header.nlmsg_seq = kSequence;
    request.message.ifa_family = AF_INET;
    // nl_pid 0 addresses the kernel.
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (sendto(route.fd(), &request, sizeof request, 0, reinterpret_cast<sockaddr*>(&kernel),
               sizeof kernel) != static_cast<ssize_t>(sizeof request)) {
        return AdapterListResult::Unreadable;
    }
    alignas(nlmsghdr) char buffer[kReadBufferSize];
    try {
        for (;;) {
            // The message header is rebuilt for each read because recvmsg writes msg_namelen and
            // msg_flags back into it.
            iovec part{buffer, sizeof buffer};
            sockaddr_nl sender{};
            msghdr header{};
            header.msg_name = &sender;
            header.msg_namelen = sizeof sender;
            header.msg_iov = &part;
            header.msg_iovlen = 1;
            const ssize_t n = recvmsg(route.fd(), &header, 0);
            // A read interrupted by a signal is retried, not taken as the end.
            if (n < 0 && errno == EINTR) continue;
            // A message cut to the buffer would lose the rest of the dump.
            if (n <= 0 || (header.msg_flags & MSG_TRUNC) != 0) break;
            // Messages from any sender other than the kernel (nl_pid 0) are ignored.
            if (sender.nl_pid != 0) continue;  // only the kernel answers this socket's request
            switch (ParseMessages(buffer, static_cast<std::size_t>(n), kSequence, index, out)) {
                case Parsed::Done:
                    return AdapterListResult::Ok;
                case Parsed::Failed:
                    // Entries from earlier reads are dropped, so a failure never returns a partial
                    // list.
                    out.clear();
                    return AdapterListResult::Unreadable;
                case Parsed::More:
                    break;
            }
        }
    } catch (const std::bad_alloc&) {
        out.clear();
        return AdapterListResult::OutOfMemory;
    }
    // Reached on a timeout, a read error, an empty read or a truncated message.
    out.clear();
    return AdapterListResult::Unreadable;
}

}  // namespace platform
