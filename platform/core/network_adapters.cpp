/*
 * Lists the IPv4 addresses that getifaddrs reports, one NetworkAdapter per address entry, keeping
 * only adapters that are up, running and not loopback when Searchable is asked for. The list from
 * getifaddrs is freed on both the success and the out-of-memory path, and out is empty unless Ok
 * is returned.
 */
#include "platform/core/network_adapters.h"

#include <ifaddrs.h>
#include <net/if.h>

#include <cerrno>
#include <cstring>
#include <new>

namespace platform {

AdapterListResult ListIPv4Adapters(std::vector<NetworkAdapter>& out, AdapterSelection selection) {
    out.clear();
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        // ENOMEM is told apart so the caller can report memory rather than an unreadable system.
        return errno == ENOMEM ? AdapterListResult::OutOfMemory : AdapterListResult::Unreadable;
    }
    try {
        for (const ifaddrs* it = list; it != nullptr; it = it->ifa_next) {
            // getifaddrs also lists other address families and entries without an address; those
            // are skipped.
            if (it->ifa_addr == nullptr || it->ifa_addr->sa_family != AF_INET) continue;
            const unsigned flags = it->ifa_flags;
            const bool searchable =
                (flags & IFF_UP) && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK);
            if (selection == AdapterSelection::Searchable && !searchable) continue;
            NetworkAdapter adapter;
            adapter.name = it->ifa_name;
            // if_nametoindex gives 0 for a name it no longer knows.
            adapter.index = if_nametoindex(it->ifa_name);
            sockaddr_in inet{};
            std::memcpy(&inet, it->ifa_addr, sizeof inet);
            adapter.address = inet.sin_addr;
            // Without a netmask the entry keeps 0.0.0.0.
            if (it->ifa_netmask != nullptr) {
                std::memcpy(&inet, it->ifa_netmask, sizeof inet);
                adapter.netmask = inet.sin_addr;
            }
            adapter.multicast = (flags & IFF_MULTICAST) != 0;
            adapter.broadcast = (flags & IFF_BROADCAST) != 0;
            out.push_back(std::move(adapter));
        }
    } catch (const std::bad_alloc&) {
        freeifaddrs(list);
        out.clear();
        return AdapterListResult::OutOfMemory;
    }
    freeifaddrs(list);
    return AdapterListResult::Ok;
}

}  // namespace platform
