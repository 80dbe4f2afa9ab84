// Live status, the stream switches, the streams' frames inside a request, and the reboot.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/identify/identified_device.h"

namespace {

using testsupport::IdentifiedDevice;

// The stream callbacks are free functions, so the texts they receive land in these file-wide
// vectors, and a test must clear them before it relies on their contents.
std::vector<std::string> g_output;
std::vector<std::string> g_firmwareLog;
// emplace_back builds a std::string from the pointer, so the vector keeps its own copy of the text
// after the callback returns.
void RecordOutput(const char* text) {
    g_output.emplace_back(text);
}
void RecordFirmwareLog(const char* text) {
    g_firmwareLog.emplace_back(text);
}

// Worked example: 90,061,000 ms is 90,061 s, which is one day (86,400 s) plus 3,661 s, or 1 h 1
// min 1 s, giving "1days / 01:01:01".
TEST(DeviceQueries, Uptime) {
    IdentifiedDevice dev;
    dev.profile.uptimeMs = 90'061'000;
    ASSERT_TRUE(dev.Identify(CONNECT_WS));
    EXPECT_STREQ(GetUptime(), "1days / 01:01:01");
    // The profile changes after identify and the new value is expected, so GetUptime asks the
    // device on each call instead of returning what identify saw; 3,599 s is 59 min 59 s with a
    // day count of 0.
    dev.profile.uptimeMs = 3'599'000;
    EXPECT_STREQ(GetUptime(), "0days / 00:59:59");
}

TEST(DeviceQueries, AddressTextsFromNet0OrNet1) {
    // With init_net0 set to "1" the address texts are expected from mmap/net0, and with "0" from
    // mmap/net1; both runs share the same checks.
    for (const char* lan : {"1", "0"}) {
        SCOPED_TRACE(lan);
        devsim::IdentityProfile profile = testsupport::StandardProfile();
        profile.settings["init_net0"] = lan;
        const std::string net = lan[0] == '1' ? "mmap/net0" : "mmap/net1";
        profile.statusTexts[net + " ioctl get ipaddr"] = "192.168.0.10";
        profile.statusTexts[net + " ioctl get netmask"] = "255.255.255.0";
        profile.statusTexts[net + " ioctl get gwaddr"] = "192.168.0.1";
        profile.statusTexts[net + " ioctl get nsaddr"] = "192.168.0.2";
        // The SSID is always set on mmap/net1, whichever interface carries the addresses.
        profile.statusTexts["mmap/net1 ioctl get ssid"] = "office";
        IdentifiedDevice dev(profile);
        ASSERT_TRUE(dev.Identify(CONNECT_WS));
        EXPECT_STREQ(GetIPv4(), "192.168.0.10");
        // The last text the device saw shows which interface the IPv4 query went to, so a default
        // interface would fail here.
        EXPECT_EQ(dev.profile.texts.back(), net + " ioctl get ipaddr");
        EXPECT_STREQ(GetSubnet(), "255.255.255.0");
        EXPECT_STREQ(GetGateway(), "192.168.0.1");
        EXPECT_STREQ(GetDNS(), "192.168.0.2");
        EXPECT_STREQ(GetSSID(), "office");
    }
}

// The device refuses status queries, yet GetIPv4 must give an empty text and lastError must stay
// 0, so a refused query is not recorded as a library error.
TEST(DeviceQueries, RefusedStatusQueryGivesEmptyTextAndNoError) {
    devsim::IdentityProfile profile = testsupport::StandardProfile();
    profile.statusTexts["mmap/net0 ioctl get ipaddr"] = "192.168.0.10";
    profile.refuseStatus = true;
    IdentifiedDevice dev(profile);
    ASSERT_TRUE(dev.Identify(CONNECT_WS));
    EXPECT_STREQ(GetIPv4(), "");
    EXPECT_EQ(dev.session.lastError(), 0);
}

TEST(DeviceQueries, StreamFramesInsideARequestReachTheirCallbacks) {
    g_output.clear();
    g_firmwareLog.clear();
    IdentifiedDevice dev;
    dev.profile.uptimeMs = 1000;
    ASSERT_TRUE(dev.Identify(CONNECT_WS));
    // With a session, registering a callback returns 1 and switches the matching stream on at the
    // device.
    EXPECT_EQ(CallbackOutput(RecordOutput), 1);
    EXPECT_EQ(CallbackFirmwareLog(RecordFirmwareLog), 1);
    EXPECT_TRUE(dev.profile.outputOn);
    EXPECT_TRUE(dev.profile.firmwareLogOn);
    // The device sends both stream frames between the request and its reply.
    EXPECT_STREQ(GetUptime(), "0days / 00:00:01");
    // Each stream frame reaches its own callback exactly once, and GetUptime still gets its own
    // reply.
    EXPECT_EQ(g_output, std::vector<std::string>{"output: uptime"});
    EXPECT_EQ(g_firmwareLog, std::vector<std::string>{"log: uptime"});
    // Passing nullptr also returns 1, and it switches the device's streams off again.
    EXPECT_EQ(CallbackOutput(nullptr), 1);
    EXPECT_EQ(CallbackFirmwareLog(nullptr), 1);
    EXPECT_FALSE(dev.profile.outputOn);
    EXPECT_FALSE(dev.profile.firmwareLogOn);
}

// Without a session CallbackOutput returns 0 but still stores the pointer in the session's
// callbacks, so the test clears it to keep later tests in the process from calling it.
TEST(DeviceQueries, CallbackStaysStoredWithoutASession) {
    EXPECT_EQ(CallbackOutput(RecordOutput), 0);
    EXPECT_EQ(vexor::Session()->callbacks().output, RecordOutput);
    vexor::Session()->callbacks().output = nullptr;
}

// One reboot path: the device's runState and switchStartsApplication settings, the value Reboot
// must return, and the exact service texts it must send.
struct RebootCase {
    const char* name;
    int runState;
    bool switchWorks;
    std::uint8_t result;
    std::vector<std::string> texts;  // service texts seen after identify
};

// Gives gtest the case name to print, instead of a byte dump of the struct.
void PrintTo(const RebootCase& c, std::ostream* os) {
    *os << c.name;
}

class RebootPaths : public ::testing::TestWithParam<RebootCase> {};

TEST_P(RebootPaths, StopTheApplicationFirst) {
    const RebootCase& c = GetParam();
    IdentifiedDevice dev;
    ASSERT_TRUE(dev.Identify(CONNECT_WS));
    dev.profile.runState = c.runState;
    dev.profile.switchStartsApplication = c.switchWorks;
    // The texts are cleared after identify, so only what Reboot itself sends is compared.
    dev.profile.texts.clear();
    EXPECT_EQ(Reboot(2), c.result);
    EXPECT_EQ(dev.profile.texts, c.texts);
    // A failed reboot sends no reboot command, and a successful one sends exactly one with the
    // argument 2.
    EXPECT_EQ(dev.profile.reboots,
              c.result ? std::vector<std::int32_t>{2} : std::vector<std::int32_t>{});
}

// A runState of 1 reboots with no texts, and 0 with a working switch sends "pxm unload *" first; 0
// with a failing switch returns 0 and never reboots. Each test is named after its case.
INSTANTIATE_TEST_SUITE_P(Reboot, RebootPaths,
                         ::testing::Values(RebootCase{"AlreadyStopped", 1, true, 1, {}},
                                           RebootCase{
                                               "StoppedBySwitch", 0, true, 1, {"pxm unload *"}},
                                           RebootCase{"CannotStop", 0, false, 0, {}}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(DeviceQueries, MacText) {
    IdentifiedDevice dev;
    ASSERT_TRUE(dev.Identify(CONNECT_WS));
    char out[64] = {};
    // Six bytes become lower-case hex pairs joined by ':', which is 17 characters.
    GetMAC(out, ':');
    EXPECT_STREQ(out, "00:11:22:aa:bb:cc");
    // A second call into the same buffer yields 34 characters, twice 17, so GetMAC adds to the
    // text already there and needs a cleared buffer for a single address.
    GetMAC(out, ':');
    EXPECT_EQ(std::string(out).size(), 34u);
    char plain[16] = {};
    // With separator 0 the 12 digits are written with nothing between them.
    GetMAC(plain, 0);
    EXPECT_STREQ(plain, "001122aabbcc");
}

}  // namespace
