#pragma once
// Sending a search query on every usable adapter and collecting the answers for a window.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "vexorlib/search/search_query.h"

namespace vexor {

// At most this many adapters are searched at once.
inline constexpr std::size_t kMaxSearchSockets = 32;

enum class CollectStatus { Done, AdapterListOutOfMemory };

using DatagramHandler =
    std::function<void(const std::uint8_t* data, std::size_t length, int adapterIndex)>;

// One socket per adapter that is up, running, not a loopback and IPv4 (with multicast, or for
// mode 2 broadcast); the query goes out twice, 10 ms apart, then every datagram received within
// responseMs + 500 ms of the last send goes to `onDatagram`. Sleeps while nothing arrives and
// stops early once `cancel` is set. `windowEnd` receives the tick at which the window closed.
CollectStatus SendQueryAndCollect(const QueryBuffer& query, int mode, int responseMs,
                                  const std::atomic<bool>& cancel,
                                  const DatagramHandler& onDatagram, std::uint32_t* windowEnd);

}  // namespace vexor
