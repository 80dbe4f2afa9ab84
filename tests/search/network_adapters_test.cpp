// The adapter list as the search reads it (reading only; nothing is sent).
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <vector>

#include "platform/core/network_adapters.h"

namespace {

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

}  // namespace
