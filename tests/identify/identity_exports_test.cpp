// What identify learnt, as the exports hand it out.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/identify/identified_device.h"
#include "vexorlib/blocks/crc16.h"
#include "vexorlib/identify/client_id.h"

namespace {

using testsupport::IdentifiedDevice;

// Before any identify every export answers empty: "", nullptr, -1 for the AP list, and 0 for users
// and callbacks.
TEST(IdentityExports, EmptyWithoutAnIdentifiedSession) {
    EXPECT_STREQ(GetProductName(), "");
    EXPECT_EQ(GetMCUID(), nullptr);
    EXPECT_STREQ(GetClientID(), "");
    EXPECT_STREQ(GetUptime(), "");
    EXPECT_EQ(GetAPList(), -1);
    EXPECT_EQ(GetScanItem(0), nullptr);
    UserInfo user;
    EXPECT_EQ(GetUser(&user, 0), 0);
    EXPECT_EQ(CallbackOutput(nullptr), 0);
}

TEST(IdentityExports, AfterLogin) {
    devsim::IdentityProfile profile = testsupport::StandardProfile();
    profile.loginRequired = true;
    IdentifiedDevice dev(profile);
    ASSERT_TRUE(dev.Identify(CONNECT_WSS));

    EXPECT_STREQ(GetProductName(), "VX200");
    EXPECT_STREQ(GetPkgwareInfomation(), "VX200 pkg 2.1.7");
    EXPECT_STREQ(GetFilename(), "vx200_fw_2.1.bin");
    EXPECT_STREQ(GetDFUVersion(), "2.1");
    EXPECT_STREQ(GetHost(), "dev-aabbcc");  // "$emac_id" from MAC bytes 3-5
    ASSERT_NE(GetMCUID(), nullptr);
    // GetMCUID points at the profile's 20 bytes, 0xA0 through 0xB3.
    EXPECT_EQ(0, std::memcmp(GetMCUID(), profile.mcuId.data(), 20));

    EXPECT_EQ(UsableLAN(), 1);
    EXPECT_EQ(UsableWLAN(), 1);
    EXPECT_EQ(IsPkgware(), 1);  // "1 (flash)": the leading number counts
    EXPECT_EQ(UsableIPv6(), 0);

    UserInfo user{};
    // GetLoginUser returns the entry flagged as logged in, here the third user "admin" with word
    // 0x80000000.
    ASSERT_EQ(GetLoginUser(&user), 1);
    EXPECT_STREQ(user.name, "admin");
    EXPECT_EQ(user.flags & USERINFO_LOGGED_IN, USERINFO_LOGGED_IN);
    EXPECT_EQ(user.word, 0x80000000u);
    // The index is 0-based: 3 is the fourth user "guest", and 4 is past the four users, so it
    // returns 0.
    ASSERT_EQ(GetUser(&user, 3), 1);
    EXPECT_STREQ(user.name, "guest");
    EXPECT_EQ(GetUser(&user, 4), 0);

    char password[33] = {};
    ASSERT_EQ(GetLoginPassword(password), 1);
    EXPECT_STREQ(password, "secret");

    std::uint8_t key[80] = {};
    ASSERT_EQ(GetKey(key), 1);
    EXPECT_EQ(key[0], 0x5A);
    EXPECT_EQ(key[79], 0x5A);

    char name[32] = {};
    char line[32] = {};
    GetConsoleCommand(3, name, line);
    EXPECT_STREQ(name, "Reboot");
    EXPECT_STREQ(line, "reboot now");
    char untouched[32] = "keep";
    // An index with no command leaves both buffers untouched, unlike the no-device case, which
    // clears the name.
    GetConsoleCommand(8, untouched, untouched);
    EXPECT_STREQ(untouched, "keep");

    // The client ID: four groups of four symbols, the first always the alphabet's third.
    const std::string id = GetClientID();
    // Sixteen symbols plus three '-' separators make 19 characters.
    ASSERT_EQ(id.size(), 19u);
    EXPECT_EQ(id[0], vexor::kClientIdAlphabet[2]);
    EXPECT_EQ(id, vexor::ClientIdText(std::span<const std::uint8_t, 6>(profile.mac.data(), 6),
                                      std::span<const std::uint8_t, 20>(profile.mcuId.data(), 20)));
}

// With every setting removed, the LAN and WLAN flags read 0 and the host text is empty, yet
// identify still succeeds.
TEST(IdentityExports, AbsentKeysLeaveFlagsAndTextsEmpty) {
    devsim::IdentityProfile profile = testsupport::StandardProfile();
    profile.settings.clear();
    profile.largestPayload = 64;
    IdentifiedDevice dev(profile);
    ASSERT_TRUE(dev.Identify(CONNECT_WS));
    EXPECT_EQ(UsableLAN(), 0);
    EXPECT_EQ(UsableWLAN(), 0);
    EXPECT_STREQ(GetHost(), "");
    EXPECT_EQ(dev.session.device().consoleReadSize, 120u);
    // Without the WLAN flag the SSID is not asked for.
    const auto before = dev.profile.texts.size();
    EXPECT_STREQ(GetSSID(), "");
    EXPECT_EQ(dev.profile.texts.size(), before);
}

TEST(IdentityExports, LoggedInUserNoneWhenTheTableIsEmpty) {
    devsim::IdentityProfile profile = testsupport::StandardProfile();
    profile.users.clear();
    IdentifiedDevice dev(profile);
    ASSERT_TRUE(dev.Identify(CONNECT_WS));
    UserInfo user;
    // An empty user table has no logged-in entry, so GetLoginUser returns 0.
    EXPECT_EQ(GetLoginUser(&user), 0);
}

TEST(ClientId, BytesOfTheWorkedExample) {
    const std::uint8_t mac[6] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
    std::uint8_t mcu[20] = {};
    mcu[10] = 0xFF;  // outside bytes 11-14
    mcu[15] = 0xFF;
    const auto bytes = vexor::ClientIdBytes(mac, mcu);
    const std::uint8_t head[8] = {0x10, 0x33, 0x44, 0x55, 0, 0, 0, 0};
    // The 0xFF bytes at indices 10 and 15 must not reach the four zero bytes of the head.
    EXPECT_EQ(0, std::memcmp(bytes.data(), head, 8));
    const std::uint16_t crc = vexor::Crc16(head, 8);
    // The CRC16 of the eight head bytes follows them, low byte first.
    EXPECT_EQ(bytes[8], crc & 0xFF);
    EXPECT_EQ(bytes[9], crc >> 8);
    const std::string text = vexor::ClientIdText(mac, mcu);
    EXPECT_EQ(text.size(), 19u);
    EXPECT_EQ(text[4], '-');
    EXPECT_EQ(text[0], vexor::kClientIdAlphabet[2]);
}

}  // namespace
