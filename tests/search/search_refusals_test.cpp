// What the search exports answer without sending anything: bad names, modes and buffers, the
// sort settings and the record list's bounds. (Searches that send run only in the namespace
// test.)
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "vexorlib.h"

namespace {

TEST(SearchRefusals, BadInputReturnsMinusOneAtOnce) {
    const auto start = std::chrono::steady_clock::now();
    char out[16] = "untouched";
    EXPECT_EQ(NetworkSearch(std::string(238, 's').c_str(), SEARCH_MULTICAST, 1000), -1);
    EXPECT_EQ(NetworkSearch(std::string(200, 's').c_str(), SEARCH_MULTICAST, 1000), -1)
        << "a label of 200 bytes cannot be sent";
    EXPECT_EQ(NetworkSearch("a..b", SEARCH_MULTICAST, 1000), -1);
    EXPECT_EQ(NetworkSearch(nullptr, SEARCH_MULTICAST, 1000), -1);
    EXPECT_EQ(NetworkSearch("_pkg._sub", 3, 1000), -1);
    EXPECT_EQ(GetIP("dev.example.com", SEARCH_UNICAST, 1000, out), -1);
    EXPECT_EQ(GetIP(".local", SEARCH_UNICAST, 1000, out), -1);
    EXPECT_EQ(GetIP("host", SEARCH_UNICAST, 1000, out), -1);
    EXPECT_EQ(GetIP(nullptr, SEARCH_UNICAST, 1000, out), -1);
    EXPECT_EQ(GetIP("dev.local", SEARCH_UNICAST, 1000, nullptr), -1);
    EXPECT_EQ(GetIP("dev.local", 200, 1000, out), -1);
    EXPECT_STREQ(out, "untouched");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
    EXPECT_EQ(GetNetworkItemCount(), 0);
}

TEST(SearchRefusals, SortSettingsAndBounds) {
    EXPECT_EQ(GetSort(), SORT_PATH);
    EXPECT_EQ(GetAscending(), 1);
    SetSort(SORT_IP);
    SetAscending(0);
    EXPECT_EQ(GetSort(), SORT_IP);
    EXPECT_EQ(GetAscending(), 0);
    SetSort(SORT_PATH);
    SetAscending(1);
    EXPECT_EQ(GetNetworkItem(-1), nullptr);
    EXPECT_EQ(GetNetworkItem(0), nullptr);
    EXPECT_EQ(GetNetworkItem(GetNetworkItemCount()), nullptr);
}

}  // namespace
