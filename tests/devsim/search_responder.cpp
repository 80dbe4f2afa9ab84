/*
 * Runs the simulated search responder. It precomputes one answer per device and a lower-case
 * host-to-address map, binds UDP on the mDNS port, joins the group on each listed interface, and
 * then writes the ready file. Each loop sends the queued answers that are due, polls until the
 * next due time or the idle interval, and handles one datagram. A PTR or ANY query for the service
 * queues every answer; an A query for a known host is answered at once.
 */
#include "tests/devsim/search_responder.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <random>

#include "tests/devsim/monotonic_ms.h"
#include "tests/devsim/search_answers.h"

namespace devsim {
namespace {

constexpr uint16_t kMdnsPort = 5353;
constexpr char kGroup[] = "224.0.0.251";
constexpr int kIdlePollMs = 100;

struct Outgoing {
    Bytes packet;
    sockaddr_in to;
};

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

int Fail(const std::string& what) {
    std::cerr << "vexor-devsim: " << what << ": " << std::strerror(errno) << "\n";
    return 1;
}

}  // namespace

int RunResponder(const ResponderOptions& options, const volatile std::sig_atomic_t* stop) {
    // Explicit devices come first, then `count` generated ones, then the fixed set.
    const std::vector<SearchDevice> devices = !options.devices.empty() ? options.devices
                                              : options.count > 0
                                                  ? GeneratedSearchDevices(options.count)
                                                  : FixedSearchDevices();
    std::vector<Bytes> answers;
    std::map<std::string, uint32_t> hosts;
    for (const SearchDevice& d : devices) {
        answers.push_back(DeviceAnswer(options.service, d));
        hosts[Lower(d.host) + ".local"] = d.address;
    }

    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return Fail("socket");
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &one, sizeof one);
    ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &one, sizeof one);
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_port = htons(kMdnsPort);
    any.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&any), sizeof any) != 0) {
        ::close(fd);
        return Fail("bind to port 5353");
    }
    for (const std::string& address : options.listen) {
        ip_mreq group{};
        if (inet_pton(AF_INET, kGroup, &group.imr_multiaddr) != 1 ||
            inet_pton(AF_INET, address.c_str(), &group.imr_interface) != 1 ||
            ::setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &group, sizeof group) != 0) {
            ::close(fd);
            return Fail("joining the group on " + address);
        }
    }
    // This is written only after every group join has succeeded.
    if (!options.ready_file.empty()) std::ofstream(options.ready_file) << "ready\n";

    const std::string service = Lower(options.service);
    std::mt19937 random(std::random_device{}());
    // By due time: the answers to each query are spread on their own, beside those of others.
    std::multimap<uint64_t, Outgoing> queue;
    std::vector<uint8_t> buffer(9000);
    while (!*stop) {
        const uint64_t now = MonotonicMs();
        // A multimap keeps insertion order among equal due times, so answers that are not spread
        // leave in the order they were queued.
        while (!queue.empty() && queue.begin()->first <= now) {
            const Outgoing& o = queue.begin()->second;
            ::sendto(fd, o.packet.data(), o.packet.size(), 0,
                     reinterpret_cast<const sockaddr*>(&o.to), sizeof o.to);
            queue.erase(queue.begin());
        }
        int timeout = kIdlePollMs;
        if (!queue.empty()) {
            // The front entry is in the future here, because every due one was just sent, so the
            // difference is positive.
            timeout = static_cast<int>(std::min<uint64_t>(queue.begin()->first - now, kIdlePollMs));
        }
        struct pollfd pfd {
            fd, POLLIN, 0
        };
        if (::poll(&pfd, 1, timeout) <= 0) continue;
        sockaddr_in peer{};
        socklen_t peer_len = sizeof peer;
        const ssize_t n = ::recvfrom(fd, buffer.data(), buffer.size(), 0,
                                     reinterpret_cast<sockaddr*>(&peer), &peer_len);
        // Replies go by unicast to the querier's own address and port, never to the group.
        if (n <= 0 || ntohs(peer.sin_port) == kMdnsPort) continue;  // other responders' traffic
        const auto query = ParseSearchQuery(buffer.data(), static_cast<size_t>(n));
        if (!query) continue;
        if (query->name == service && (query->type == kTypeAny || query->type == kTypePtr)) {
            std::vector<Bytes> packets;
            for (const Bytes& a : answers) {
                // The stored answers are copied, so each query gets its own packets to move into
                // the queue.
                packets.push_back(a);
                if (options.duplicate) packets.push_back(a);
            }
            if (options.faults) {
                for (Bytes& bad : MalformedAnswers(options.service)) packets.push_back(bad);
                std::shuffle(packets.begin(), packets.end(), random);
            }
            // With an asked 2000 ms, spread gives 1600 ms; three answers sent twice make six
            // packets 266.67 ms apart, due at start plus 0, 266, 533 and so on after truncation.
            // An rdt_ms of 0 makes all of them due at once.
            const double spread_ms = options.spread ? query->rdt_ms * 0.8 : 0.0;
            const double gap = spread_ms / static_cast<double>(packets.size());
            const uint64_t start = MonotonicMs();
            for (size_t i = 0; i < packets.size(); ++i) {
                queue.emplace(start + static_cast<uint64_t>(gap * static_cast<double>(i)),
                              Outgoing{std::move(packets[i]), peer});
            }
        } else if (query->type == kTypeA) {
            // Host keys were lower-cased when the map was built, which matches the lower-cased
            // query name; an unknown host gets no reply.
            if (auto it = hosts.find(query->name); it != hosts.end()) {
                const Bytes a = AddressAnswer(query->name, it->second);
                ::sendto(fd, a.data(), a.size(), 0, reinterpret_cast<const sockaddr*>(&peer),
                         sizeof peer);
            }
        }
    }
    ::close(fd);
    return 0;
}

}  // namespace devsim
