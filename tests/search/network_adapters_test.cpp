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

}  // namespace
