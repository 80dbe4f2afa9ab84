// The adapter list as the search reads it (reading only; nothing is sent).
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <vector>

#include "platform/core/network_adapters.h"

namespace {

// The default selection must list no 127.x address, and every entry must have a nonzero index and
// a name.
TEST(NetworkAdapters, ListsUsableIPv4AdaptersOnly) {
    std::vector<platform::NetworkAdapter> adapters;
    ASSERT_EQ(platform::ListIPv4Adapters(adapters), platform::AdapterListResult::Ok);
    for (const platform::NetworkAdapter& a : adapters) {
        EXPECT_NE(ntohl(a.address.s_addr) >> 24, 127u) << a.name << ": loopback listed";
        EXPECT_NE(a.index, 0u) << a.name;
        EXPECT_FALSE(a.name.empty());
    }
}

TEST(NetworkAdapters, EveryAdapterWithItsNetmask) {
    std::vector<platform::NetworkAdapter> adapters;
    ASSERT_EQ(platform::ListIPv4Adapters(adapters, platform::AdapterSelection::All),
              platform::AdapterListResult::Ok);
    bool loopback = false;
    for (const platform::NetworkAdapter& a : adapters) {
        if (ntohl(a.address.s_addr) != INADDR_LOOPBACK) continue;
        loopback = true;
        EXPECT_EQ(ntohl(a.netmask.s_addr), 0xFF000000u) << a.name;
    }
    EXPECT_TRUE(loopback) << "loopback is listed when all adapters are asked for";
}

// The routing socket's answer for one adapter against the system's own list of every adapter.
TEST(NetworkAdapters, AddressesOfOneAdapterAreThoseTheSystemListsForIt) {
    std::vector<platform::NetworkAdapter> adapters;
    ASSERT_EQ(platform::ListIPv4Adapters(adapters, platform::AdapterSelection::All),
              platform::AdapterListResult::Ok);
    ASSERT_FALSE(adapters.empty());
    for (const platform::NetworkAdapter& adapter : adapters) {
        // This is built from the full list: every entry sharing this adapter's index, in list
        // order. An adapter with several addresses is therefore compared as a whole sequence, and
        // the order of addresses matters.
        std::vector<in_addr_t> expected;  // address and netmask in turn
        for (const platform::NetworkAdapter& a : adapters) {
            if (a.index != adapter.index) continue;
            expected.push_back(a.address.s_addr);
            expected.push_back(a.netmask.s_addr);
        }
        std::vector<platform::AdapterAddress> found;
        ASSERT_EQ(platform::ListIPv4AddressesOf(adapter.index, found),
                  platform::AdapterListResult::Ok);
        std::vector<in_addr_t> got;
        for (const platform::AdapterAddress& a : found) {
            got.push_back(a.address.s_addr);
            got.push_back(a.netmask.s_addr);
        }
        EXPECT_EQ(got, expected) << adapter.name;
    }
    // It is seeded with one element so that the test proves the call clears its output, not merely
    // that it appends nothing.
    std::vector<platform::AdapterAddress> none{{}};
    EXPECT_EQ(platform::ListIPv4AddressesOf(0, none), platform::AdapterListResult::Ok);
    EXPECT_TRUE(none.empty()) << "no adapter has index 0";
}

}  // namespace
