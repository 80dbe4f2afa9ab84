#pragma once
// CSocketEx: the UDP socket of the LAN search, bound to one adapter's IPv4 address and
// remembering that adapter's index.

#include <cstddef>
#include <cstdint>

#include "platform/core/network_adapters.h"

namespace vexor {

class CSocketEx {
  public:
    CSocketEx() = default;
    ~CSocketEx();
    CSocketEx(CSocketEx&& other) noexcept;
    CSocketEx& operator=(CSocketEx&& other) noexcept;
    CSocketEx(const CSocketEx&) = delete;
    CSocketEx& operator=(const CSocketEx&) = delete;

    // A non-blocking socket bound to the adapter's address with port 0; for broadcast with
    // SO_BROADCAST, otherwise a member of 224.0.0.251 sending through this adapter.
    bool Open(const platform::NetworkAdapter& adapter, bool broadcast);
    void Close();

    // Sends to 5353 at 255.255.255.255 or 224.0.0.251, always out of this socket's adapter.
    bool SendQuery(const std::uint8_t* data, std::size_t length);

    // One datagram into `buffer`: its length; 0 when none is waiting; -1 when one was lost (larger
    // than `capacity`, or an error report) and the next may be read.
    long Receive(std::uint8_t* buffer, std::size_t capacity);

    int descriptor() const { return fd_; }
    int adapterIndex() const { return adapterIndex_; }

  private:
    int fd_ = -1;
    int adapterIndex_ = 0;
    bool broadcast_ = false;
};

}  // namespace vexor
