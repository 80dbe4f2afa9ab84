#pragma once
// A device that answered on an adapter from outside every subnet of that adapter is reached
// on-link through it: the TCP connect to exactly its address binds the socket to the adapter
// (SO_BINDTODEVICE) and keeps it off gateways (SO_DONTROUTE). The kernel then sends straight
// to the device through that adapter, even when the adapter holds the default route or another
// adapter does. No routing table is changed and nothing else is affected.

#include <QTcpSocket>
#include <cstdint>
#include <string>

namespace vexor {

class OnLinkTarget {
  public:
    // A new target replaces the last; an address text that is no IPv4 address, or an adapter
    // index below 1, clears it and gives false.
    bool Set(const std::string& address, int adapterIndex);
    void Clear() { adapterIndex_ = 0; }

    // The adapter to bind a connect to `host` to, or 0 when the host is not the target.
    unsigned AdapterFor(const std::string& host) const;

  private:
    std::uint32_t address_ = 0;  // network byte order
    unsigned adapterIndex_ = 0;
};

// Binds the socket (not yet connected) to the adapter and keeps it off gateways; false, with
// the socket as it was or merely bound to the any-address, when the system refuses. The connect
// goes on either way.
bool BindSocketOnLink(QTcpSocket& socket, unsigned adapterIndex);

}  // namespace vexor
