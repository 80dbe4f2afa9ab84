#pragma once
// The computer's IPv4 network adapters, as a search needs them.

#include <netinet/in.h>

#include <string>
#include <vector>

namespace platform {

struct NetworkAdapter {
    std::string name;
    unsigned index = 0;  // interface index
    in_addr address{};   // one IPv4 address of the adapter
    in_addr netmask{};   // the subnet mask of that address
    bool multicast = false;
    bool broadcast = false;
};

enum class AdapterListResult { Ok, OutOfMemory, Unreadable };

enum class AdapterSelection {
    Searchable,  // up and running, not a loopback
    All,         // every adapter with an IPv4 address, loopback and adapters that are down too
};

// Every IPv4 address of every selected adapter, in the order the system lists them (an adapter
// with several addresses appears once per address).
AdapterListResult ListIPv4Adapters(std::vector<NetworkAdapter>& out,
                                   AdapterSelection selection = AdapterSelection::Searchable);

struct AdapterAddress {
    in_addr address{};
    in_addr netmask{};
};

// The IPv4 addresses of the adapter with interface index `index` (none for an unknown index), in
// the order the system lists them, read from the kernel's routing socket alone: a connect asks
// for one adapter, which costs a fraction of listing every adapter with its flags and name.
AdapterListResult ListIPv4AddressesOf(unsigned index, std::vector<AdapterAddress>& out);

}  // namespace platform
