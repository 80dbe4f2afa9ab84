// Through the shared library: every export of identify, the queries, the console and the scan
// resolves and answers "nothing" while no device is identified.
#include <gtest/gtest.h>

#include "vexorlib.h"

// With no device identified, every export answers 0, nullptr or an empty text; GetAPList answers
// -1, and GetMAC writes an all-zero address.
TEST(IdentifyExportsShared, AnswerNothingWithoutADevice) {
    UserInfo user{};
    char text[64] = {};
    std::uint8_t key[80] = {};
    EXPECT_EQ(GetLoginUser(&user), 0);
    EXPECT_EQ(GetUser(&user, 0), 0);
    EXPECT_EQ(GetLoginPassword(text), 0);
    EXPECT_EQ(GetKey(key), 0);
    EXPECT_EQ(GetMCUID(), nullptr);
    for (const char* s : {GetClientID(), GetHost(), GetProductName(), GetPkgwareInfomation(),
                          GetFilename(), GetDFUVersion(), GetUptime(), GetIPv4(), GetSubnet(),
                          GetGateway(), GetDNS(), GetSSID()}) {
        EXPECT_STREQ(s, "");
    }
    EXPECT_EQ(IsPkgware() + UsableLAN() + UsableWLAN() + UsableIPv6(), 0);
    GetMAC(text, ':');
    EXPECT_STREQ(text, "00:00:00:00:00:00");
    EXPECT_EQ(ConsoleOpen(0), 0);
    EXPECT_EQ(ConsoleSend(0, "x"), 0);
    EXPECT_EQ(ConsoleRead(0), 0);
    EXPECT_EQ(ConsoleClose(0), 0);
    // Both buffers start non-empty, so the check proves GetConsoleCommand writes an empty name
    // instead of leaving the buffer alone.
    char name[32] = "n";
    char line[32] = "l";
    GetConsoleCommand(0, name, line);
    EXPECT_STREQ(name, "");
    EXPECT_EQ(CallbackOutput(nullptr), 0);
    EXPECT_EQ(CallbackFirmwareLog(nullptr), 0);
    EXPECT_EQ(Reboot(0), 0);
    EXPECT_EQ(GetAPList(), -1);
    EXPECT_EQ(GetScanItem(0), nullptr);
}
