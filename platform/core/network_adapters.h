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
    bool multicast = false;
    bool broadcast = false;
};

enum class AdapterListResult { Ok, OutOfMemory, Unreadable };

// Every IPv4 address of every adapter that is up and running and not a loopback, in the order the
// system lists them (an adapter with several addresses appears once per address).
AdapterListResult ListIPv4Adapters(std::vector<NetworkAdapter>& out);

}  // namespace platform
