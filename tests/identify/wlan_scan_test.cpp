// The WLAN scan chain against the simulated device: state polls on timer 10, per-channel counts,
// one request per entry, and the ways a scan ends.
#include <gtest/gtest.h>

#include "platform/core/wait_clock.h"
#include "tests/identify/identified_device.h"

namespace {

using testsupport::IdentifiedDevice;

// The scan's polls (a second apart) and its ten-second limit run in steps, not real time.
class WlanScan : public ::testing::Test {
  protected:
    platform::SteppedWaitClock clock;
};

std::string Hex(const std::string& text) {
    std::string s;
    char pair[3];
    for (unsigned char c : text) {
        std::snprintf(pair, sizeof pair, "%02x", c);
        s += pair;
    }
    return s;
}

TEST_F(WlanScan, FixtureListSortedBySignal) {
    IdentifiedDevice dev;
    dev.profile.busyPolls = 1;
    dev.profile.accessPoints = {
        {1, "1 80 3 " + Hex("north")},
        {6, "6 40 1 " + Hex("south")},
        {6, "6 60 0 " + Hex("east")},
        {6, "6 garbage line"},                     // dropped
        {11, "11 60 4 00" + Hex("hidden")},        // dropped
        {11, "11 60 2 " + Hex("west")},            // same signal as east: after it
        {13, "13 -90 2 " + std::string(64, 'a')},  // 32 bytes: dropped
    };
    ASSERT_TRUE(dev.Identify(CONNECT_WS));
    ASSERT_EQ(GetAPList(), 4);
    const char* expected[] = {"south", "east", "west", "north"};
    for (int i = 0; i < 4; ++i) {
        ASSERT_NE(GetScanItem(i), nullptr);
        EXPECT_STREQ(GetScanItem(i)->ssid, expected[i]);
    }
    EXPECT_EQ(GetScanItem(1)->channel, 6);
    EXPECT_EQ(GetScanItem(4), nullptr);
    EXPECT_EQ(GetScanItem(-1), nullptr);
    // Channels without access points are not asked for entries.
    for (const auto& t : dev.profile.texts) {
        EXPECT_NE(t, "mmap/net1 ioctl scan result 2 0");
    }
}

TEST_F(WlanScan, NothingFound) {
    IdentifiedDevice dev;
    dev.profile.busyPolls = 0;
    ASSERT_TRUE(dev.Identify(CONNECT_WS));
    EXPECT_EQ(GetAPList(), 0);
    EXPECT_EQ(GetScanItem(0), nullptr);
}

TEST_F(WlanScan, NoWlan) {
    IdentifiedDevice dev;
    dev.profile.wlanMode = "";
    ASSERT_TRUE(dev.Identify(CONNECT_WS));
    EXPECT_EQ(GetAPList(), -1);
    EXPECT_EQ(dev.session.lastError(), LIBERR_NO_WLAN);
}

TEST_F(WlanScan, ScanThatOutlastsTheLimitStopsPolling) {
    IdentifiedDevice dev;
    dev.profile.busyPolls = 1000;
    ASSERT_TRUE(dev.Identify(CONNECT_WS));
    EXPECT_EQ(GetAPList(), -1);
    EXPECT_EQ(dev.session.lastError(), LIBERR_TIMEOUT);
    // No poll runs on after the scan returned.
    const auto polls = dev.profile.texts.size();
    platform::WaitWhile([] { return true; }, 1500);
    EXPECT_EQ(dev.profile.texts.size(), polls);
}

}  // namespace
