#include "tests/search/netns_guard.h"

#include <arpa/inet.h>
#include <sys/stat.h>

#include <cstdlib>
#include <vector>

#include "platform/core/network_adapters.h"

namespace vexor::test {

std::string WhyNotSafeToSearch() {
    constexpr const char* kUseDriver = "; run it through tests/search/run_search_netns.sh";
    struct stat own = {};
    if (stat("/proc/self/ns/net", &own) != 0) {
        return std::string("cannot tell which network namespace this is") + kUseDriver;
    }
    // The driver names the namespace it started from; PID 1's tells the same where readable.
    const char* host = std::getenv("VEXOR_HOST_NETNS");
    if (host == nullptr) {
        return std::string("no namespace was made for this run") + kUseDriver;
    }
    struct stat first = {};
    const bool firstReadable = stat("/proc/1/ns/net", &first) == 0;
    // The environment variable holds the host namespace's inode as decimal text, so that check
    // compares strings. The PID 1 check needs both inode and device to match.
    if (std::to_string(own.st_ino) == host ||
        (firstReadable && own.st_ino == first.st_ino && own.st_dev == first.st_dev)) {
        return std::string(
                   "this is the machine's own network namespace, and a search would go "
                   "out on its adapters") +
               kUseDriver;
    }
    std::vector<platform::NetworkAdapter> adapters;
    if (platform::ListIPv4Adapters(adapters) != platform::AdapterListResult::Ok) {
        return "cannot list the adapters";
    }
    for (const platform::NetworkAdapter& adapter : adapters) {
        // Only the test's own veth addresses may exist here.
        if ((ntohl(adapter.address.s_addr) >> 16) != ((10u << 8) | 213u)) {
            char text[INET_ADDRSTRLEN] = {};
            inet_ntop(AF_INET, &adapter.address, text, sizeof text);
            return "adapter " + adapter.name + " (" + text +
                   ") is not one of the test's own 10.213.x.y links";
        }
    }
    // This check comes after the loop because an empty list passes the address test trivially, yet
    // it leaves no link to search on.
    if (adapters.empty()) return "no test links in this namespace";
    return {};
}

}  // namespace vexor::test
