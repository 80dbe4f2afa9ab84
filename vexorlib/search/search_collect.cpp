/*
 * Lists the IPv4 adapters, opens one socket per adapter index that suits the mode, sends the query
 * twice on each, then polls all sockets until the window passes or cancel is set, handing every
 * datagram with its socket's adapter index to the handler. The window starts only after all sends,
 * so its length does not shrink with the number of adapters.
 */
#include "vexorlib/search/search_collect.h"

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/core/network_adapters.h"
#include "platform/core/tick_count.h"
#include "vexorlib.h"
#include "vexorlib/search/answer_parser.h"
#include "vexorlib/search/search_socket.h"

namespace vexor {

namespace {

constexpr std::uint32_t kResendGapMs = 10;
constexpr std::int64_t kWindowExtraMs = 500;
constexpr int kCancelCheckMs = 50;
constexpr std::uint32_t kGatherMs = 10;

// Example: responseMs 2000 gives 2500 ms; -5 gives 500 ms.
std::uint32_t WindowLength(int responseMs) {
    const std::int64_t window = std::max<std::int64_t>(responseMs, 0) + kWindowExtraMs;
    return static_cast<std::uint32_t>(std::min<std::int64_t>(window, INT32_MAX));
}

std::vector<CSocketEx> OpenSockets(const std::vector<platform::NetworkAdapter>& adapters,
                                   int mode) {
    const bool broadcast = mode == SEARCH_BROADCAST;
    std::vector<CSocketEx> sockets;
    // An adapter with several IPv4 addresses gets a socket only for the first address that opens.
    std::vector<unsigned> served;
    for (const platform::NetworkAdapter& adapter : adapters) {
        if (sockets.size() >= kMaxSearchSockets) break;
        if (broadcast ? !adapter.broadcast : !adapter.multicast) continue;
        if (adapter.address.s_addr == 0) continue;
        if (std::find(served.begin(), served.end(), adapter.index) != served.end()) continue;
        CSocketEx socket;
        if (!socket.Open(adapter, broadcast)) continue;  // the adapter's next address may do
        served.push_back(adapter.index);
        sockets.push_back(std::move(socket));
    }
    return sockets;
}

}  // namespace

CollectStatus SendQueryAndCollect(const QueryBuffer& query, int mode, int responseMs,
                                  const std::atomic<bool>& cancel,
                                  const DatagramHandler& onDatagram, std::uint32_t* windowEnd) {
    std::vector<platform::NetworkAdapter> adapters;
    const platform::AdapterListResult listed = platform::ListIPv4Adapters(adapters);
    if (listed == platform::AdapterListResult::OutOfMemory) {
        return CollectStatus::AdapterListOutOfMemory;
    }
    // An unreadable list leaves no sockets; the window is still waited out.
    std::vector<CSocketEx> sockets = OpenSockets(adapters, mode);

    for (CSocketEx& socket : sockets) {
        // Each adapter costs at least the 10 ms gap, so cancel is checked between adapters.
        if (cancel.load(std::memory_order_relaxed)) break;
        socket.SendQuery(query.bytes, query.length);
        std::this_thread::sleep_for(std::chrono::milliseconds(kResendGapMs));
        socket.SendQuery(query.bytes, query.length);
    }

    const std::uint32_t window = WindowLength(responseMs);
    const std::uint32_t start = platform::TickCount();
    std::vector<pollfd> waiting;
    for (const CSocketEx& socket : sockets) waiting.push_back({socket.descriptor(), POLLIN, 0});
    std::uint8_t buffer[kAnswerCapacity];

    for (;;) {
        if (cancel.load(std::memory_order_relaxed)) break;
        // Unsigned subtraction keeps elapsed right across a wrap of the tick counter.
        const std::uint32_t elapsed = platform::TickCount() - start;
        if (elapsed >= window) break;
        // poll sleeps at most 50 ms so cancel is seen promptly; e.g. 30 ms left gives a 30 ms
        // timeout. With no sockets, poll just sleeps out the timeout.
        const int timeout =
            static_cast<int>(std::min<std::uint32_t>(window - elapsed, kCancelCheckMs));
        const int ready = ::poll(waiting.data(), waiting.size(), timeout);
        // A timeout or a poll error such as an interrupt just loops back to the window test.
        if (ready <= 0) continue;
        bool received = false;
        for (std::size_t i = 0; i < waiting.size(); ++i) {
            // Reading also clears a pending error, which would otherwise wake poll at once.
            if ((waiting[i].revents & (POLLIN | POLLERR)) == 0) continue;
            for (;;) {
                // sockets[i] matches waiting[i] because both vectors were filled in the same
                // order.
                const long length = sockets[i].Receive(buffer, sizeof buffer);
                if (length <= 0) break;  // drained, or a loss: poll tells if more is waiting
                received = true;
                onDatagram(buffer, static_cast<std::size_t>(length), sockets[i].adapterIndex());
            }
        }
        // Answers come in bursts from many devices at once: let a few gather before waking
        // again instead of waking once per datagram. The socket buffer holds far more.
        if (received) {
            const std::uint32_t used = platform::TickCount() - start;
            if (used < window) {
                std::this_thread::sleep_for(
                    std::chrono::milliseconds(std::min(window - used, kGatherMs)));
            }
        }
    }
    // The planned close, start + window, is reported even when cancel ended the loop early.
    if (windowEnd != nullptr) *windowEnd = start + window;
    return CollectStatus::Done;
}

}  // namespace vexor
