// End-to-end searches against two responders in a peer namespace: our mdns_responder.py or the
// device simulator's responder (three fixed devices, every answer twice, malformed datagrams
// mixed in) and python3-zeroconf (one device, records in the additional section), each
// reachable through two veth adapters.
// Run only through run_search_netns.sh.
#include <gtest/gtest.h>
#include <net/if.h>

#include <QCoreApplication>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/tick_count.h"
#include "tests/search/netns_guard.h"
#include "vexorlib.h"
#include "vexorlib/search/search_collect.h"
#include "vexorlib/search/search_engine_access.h"
#include "vexorlib/search/search_query.h"

namespace {

// Response window for the full searches; the timing bounds in the dispatch test are measured from
// it.
constexpr int kResponseMs = 600;

struct Expected {
    std::uint8_t secure;
    int port;
    const char* ip;
    const char* path;
    const char* device;
    const char* eui;
    const char* host;
    const char* instance;
    const char* comment;
};

// In path order, the default sort.
const Expected kDevices[] = {
    {1, 443, "10.213.9.1", "ser1", "Gateway", "00:11:22:33:44:01", "sim1.local",
     "vdb-wss-0001._vexor._tcp.local", "secure one"},
    {0, 80, "10.213.9.2", "ser2", "ser2", "00:11:22:33:44:02", "sim2.local",
     "vdb-ws-0002._vexor._tcp.local", "plain two"},
    {1, 8443, "10.213.9.3", "ser3", "DDDDDDDDDDDDDDD", "00:11:22:33:44:03", "sim3.local",
     "vdb-wss-0003._vexor._tcp.local", "CCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCC"},
    {0, 8443, "10.213.1.2", "zc1", "ZeroConf", "02:00:00:00:00:0c", "zc-host.local",
     "zc-dev._vexor._tcp.local", "zeroconf peer"},
};

// Compares the session's list with kDevices by position, so it relies on the default path sort
// being in effect. The adapter index only has to be one of the two veth links. Because ASSERT_EQ
// sits in a void function, a wrong count ends this helper before any record is read.
void ExpectAllDevices(int count) {
    ASSERT_EQ(count, 4) << "each device once: duplicates, malformed datagrams and the second "
                           "adapter add nothing";
    // if_nametoindex gives 0 for a name that does not exist in this namespace.
    const std::set<int> adapters = {static_cast<int>(if_nametoindex("vs1")),
                                    static_cast<int>(if_nametoindex("vs2"))};
    for (int i = 0; i < count; ++i) {
        const _NETWORK* r = GetNetworkItem(i);
        ASSERT_NE(r, nullptr);
        const Expected& e = kDevices[i];
        SCOPED_TRACE(e.instance);
        EXPECT_EQ(r->secure, e.secure);
        EXPECT_EQ(r->port, e.port);
        EXPECT_EQ(adapters.count(r->adapterIndex), 1u) << r->adapterIndex;
        EXPECT_STREQ(r->ip, e.ip);
        EXPECT_STREQ(r->path, e.path);
        EXPECT_STREQ(r->device, e.device);
        EXPECT_STREQ(r->eui, e.eui);
        EXPECT_STREQ(r->host, e.host);
        EXPECT_STREQ(r->instance, e.instance);
        EXPECT_STREQ(r->comment, e.comment);
    }
    // The list must end exactly at count, with nothing left over from an earlier search.
    EXPECT_EQ(GetNetworkItem(count), nullptr);
}

TEST(SearchInNamespace, EveryModeFindsEachDeviceOnceWithEveryField) {
    // Each mode runs a full search of its own. The end-of-list check inside ExpectAllDevices
    // requires each search to replace the records rather than add to them.
    for (const int mode : {SEARCH_UNICAST, SEARCH_MULTICAST, SEARCH_BROADCAST}) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        ExpectAllDevices(NetworkSearch("_pkg._sub", static_cast<std::uint8_t>(mode), kResponseMs));
    }
}

TEST(SearchInNamespace, SortAppliesToTheNextSearch) {
    SetSort(SORT_IP);
    SetAscending(0);
    ASSERT_EQ(NetworkSearch("_pkg._sub", SEARCH_UNICAST, kResponseMs), 4);
    EXPECT_STREQ(GetNetworkItem(0)->ip, "10.213.9.3");
    EXPECT_STREQ(GetNetworkItem(3)->ip, "10.213.1.2");
    SetSort(SORT_PATH);
    SetAscending(1);
}

TEST(SearchInNamespace, OtherServicesFindNothing) {
    EXPECT_EQ(NetworkSearch("_other._sub", SEARCH_UNICAST, 100), 0);
    EXPECT_EQ(GetNetworkItemCount(), 0);
}

TEST(SearchInNamespace, CallerKeepsDispatchingAndCannotSearchTwice) {
    int ticks = 0;
    int nested = 0;
    int countDuring = -1;
    QTimer timer;
    // The timer fires every 20 ms during the outer search, which proves the caller's event loop
    // keeps dispatching. On the third tick it tries a nested search, which must be refused with
    // -1. It also reads the count, which must be 0 while the outer search is still running.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (ticks++ == 2) {
            nested = NetworkSearch("_pkg._sub", SEARCH_UNICAST, kResponseMs);
            countDuring = GetNetworkItemCount();
        }
    });
    timer.start(20);
    const auto start = std::chrono::steady_clock::now();
    const int found = NetworkSearch("_pkg._sub", SEARCH_UNICAST, kResponseMs);
    const auto took = std::chrono::steady_clock::now() - start;
    timer.stop();
    EXPECT_EQ(found, 4);
    EXPECT_EQ(nested, -1);
    EXPECT_EQ(countDuring, 0) << "the records are not handed out while the search runs";
    // About 55 ticks in 1.1 s; allow a slow machine a wide margin.
    EXPECT_GE(ticks, 20);
    // A search lasts its response time plus 500 ms, as this lower bound requires. The upper bound
    // below allows at most 200 ms of lateness.
    EXPECT_GE(took, std::chrono::milliseconds(kResponseMs + 500));
    // The caller wakes when the window ends, not at the next poll of some interval.
    const std::uint32_t late = platform::TickCount() - vexor::SearchEngine()->LastWindowEnd();
    EXPECT_LT(took, std::chrono::milliseconds(kResponseMs + 500 + 200));
    EXPECT_LT(late, 1000u);
}

TEST(SearchInNamespace, CollectingStopsSoonAfterCancel) {
    // Drives the lower layer directly, with a 5000 ms query. A second thread sets the cancel flag
    // after 300 ms. Every received datagram bumps the counter through the callback, and the call
    // must return within a second instead of waiting out its window.
    vexor::QueryBuffer query;
    ASSERT_TRUE(vexor::BuildServiceQuery(vexor::ServiceQueryName("_pkg._sub"), SEARCH_UNICAST, 5000,
                                         query));
    std::atomic<bool> cancel{false};
    int datagrams = 0;
    std::thread stopper([&cancel] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        cancel.store(true);
    });
    const auto start = std::chrono::steady_clock::now();
    vexor::SendQueryAndCollect(
        query, SEARCH_UNICAST, 5000, cancel,
        [&datagrams](const std::uint8_t*, std::size_t, int) { ++datagrams; }, nullptr);
    const auto took = std::chrono::steady_clock::now() - start;
    stopper.join();
    EXPECT_GT(datagrams, 0);
    EXPECT_LT(took, std::chrono::milliseconds(1000)) << "the 5.5 s window was not cut short";
}

// Modes 3 and 255 are outside the three search modes, and a null output buffer is refused. All
// four calls must return -1 within 100 ms, and out must stay unwritten.
TEST(SearchInNamespace, BadModesAndBuffersAreRefusedWithoutSending) {
    char out[16] = "untouched";
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(NetworkSearch("_pkg._sub", 3, kResponseMs), -1);
    EXPECT_EQ(NetworkSearch("_pkg._sub", 255, kResponseMs), -1);
    EXPECT_EQ(GetIP("sim1.local", 3, kResponseMs, out), -1);
    EXPECT_EQ(GetIP("sim1.local", SEARCH_UNICAST, kResponseMs, nullptr), -1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
    EXPECT_STREQ(out, "untouched");
}

TEST(SearchInNamespace, GetIP) {
    // A search runs first so the test can show that GetIP's own address queries leave the four
    // records in place. The upper-case ZC-HOST shows that host names match regardless of letter
    // case.
    ASSERT_EQ(NetworkSearch("_pkg._sub", SEARCH_UNICAST, kResponseMs), 4);
    char out[16] = {};
    EXPECT_EQ(GetIP("sim2.local", SEARCH_UNICAST, 200, out), 1);
    EXPECT_STREQ(out, "10.213.9.2") << "the A record for the name, not the decoy nor the AAAA";
    EXPECT_EQ(GetIP("ZC-HOST.local", SEARCH_MULTICAST, 200, out), 1);
    EXPECT_STREQ(out, "10.213.1.2");
    EXPECT_EQ(GetIP("nobody.local", SEARCH_UNICAST, 200, out), 0);
    EXPECT_EQ(GetNetworkItemCount(), 4) << "GetIP leaves the search records alone";
}

}  // namespace

int main(int argc, char** argv) {
    // The guard runs before Qt and gtest start, so a refusal exits with status 1 before any test
    // can send.
    const std::string refusal = vexor::test::WhyNotSafeToSearch();
    if (!refusal.empty()) {
        std::fprintf(stderr, "refusing to run: %s\n", refusal.c_str());
        return 1;
    }
    // The QTimer test needs this application object; it lives until RUN_ALL_TESTS returns.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
