// What the search exports answer without sending anything: bad names, the sort settings and the
// record list's bounds. Everything that could send (bad modes and buffers with good names) is
// tested only in the namespace test.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "vexorlib.h"
#include "vexorlib/search/search_query.h"

namespace {

TEST(SearchRefusals, BadNamesReturnMinusOneAtOnce) {
    const std::string subtypes[] = {std::string(238, 's'), std::string(200, 's'), "a..b", "x."};
    const char* hosts[] = {"dev.example.com", ".local", "host", "dev.local.", "a..local"};
    // This runs in the machine's own namespace: make sure first that no case can send.
    for (const std::string& s : subtypes) {
        ASSERT_FALSE(vexor::IsLocalName(vexor::ServiceQueryName(s))) << s;
    }
    for (const char* h : hosts) ASSERT_FALSE(vexor::IsLocalName(h)) << h;

    GetSort();  // the session is made on the first call; keep that out of the timing
    // A search would take its whole response time; a refusal returns well before.
    constexpr int kResponseMs = 3000;
    const auto start = std::chrono::steady_clock::now();
    char out[16] = "untouched";
    for (const std::string& s : subtypes) {
        EXPECT_EQ(NetworkSearch(s.c_str(), SEARCH_MULTICAST, kResponseMs), -1) << s;
    }
    EXPECT_EQ(NetworkSearch(nullptr, SEARCH_MULTICAST, kResponseMs), -1);
    for (const char* h : hosts) EXPECT_EQ(GetIP(h, SEARCH_UNICAST, kResponseMs, out), -1) << h;
    EXPECT_EQ(GetIP(nullptr, SEARCH_UNICAST, kResponseMs, out), -1);
    EXPECT_STREQ(out, "untouched");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(kResponseMs / 2));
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
