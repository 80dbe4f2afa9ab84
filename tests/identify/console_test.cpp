// The two console channels: the opening chain, writes, reads through the callback, names that
// are prefixes of each other, and a write while a read is under way.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/identify/identified_device.h"

namespace {

using testsupport::IdentifiedDevice;

std::vector<std::string> g_console;
void RecordConsole(const char* text) {
    g_console.emplace_back(text);
}

bool WaitForConsoleTexts(std::size_t n) {
    return platform::WaitWhile([n] { return g_console.size() < n; }, 3000);
}

class Console : public ::testing::Test {
  protected:
    void SetUp() override {
        g_console.clear();
        ASSERT_TRUE(dev.Identify(CONNECT_WS));
        CallbackConsole(RecordConsole);
    }
    IdentifiedDevice dev;  // consoles "tty" (0) and "tty1" (1)
};

TEST_F(Console, OpenSendReadCloseOnBothChannels) {
    for (int channel : {0, 1}) {
        SCOPED_TRACE(channel);
        g_console.clear();
        auto& con = dev.profile.console[channel];
        ASSERT_EQ(ConsoleOpen(channel), 1);
        EXPECT_TRUE(con.open);
        EXPECT_TRUE(con.rxReset);
        EXPECT_EQ(con.state, 1);
        ASSERT_EQ(ConsoleSend(channel, "ls -l\n"), 1);
        EXPECT_EQ(con.written, std::vector<std::string>{"ls -l\n"});
        const std::string expected = channel == 0 ? "total 0\n" : "prompt> ";
        con.waiting = expected;
        EXPECT_EQ(ConsoleRead(channel), 1);
        ASSERT_TRUE(WaitForConsoleTexts(1));
        EXPECT_EQ(g_console[0], expected);
        EXPECT_TRUE(con.waiting.empty());
        ASSERT_EQ(ConsoleClose(channel), 1);
        EXPECT_EQ(con.state, 0);
    }
    // The other channel never saw a command of this one: "tty" is a prefix of "tty1".
    EXPECT_EQ(dev.profile.console[0].written.size(), 1u);
    EXPECT_EQ(dev.profile.console[1].written.size(), 1u);
}

TEST_F(Console, ReadWithNothingWaitingGivesEmptyText) {
    ASSERT_EQ(ConsoleRead(1), 1);
    ASSERT_TRUE(WaitForConsoleTexts(1));
    EXPECT_EQ(g_console, std::vector<std::string>{""});
}

TEST_F(Console, ReadLargerThanOneReadComesInPieces) {
    dev.profile.console[0].waiting = std::string(2000, 'x');
    ASSERT_EQ(ConsoleRead(0), 1);
    ASSERT_TRUE(WaitForConsoleTexts(1));
    EXPECT_EQ(g_console[0].size(), dev.session.device().consoleReadSize);
}

TEST_F(Console, PrefixNameTakesOnlyItsOwnReplies) {
    // "tty1" replies must not be handled as channel "tty" (0), which would read with the wrong
    // name; the read goes to tty1 and its text arrives.
    dev.profile.console[1].waiting = "from tty1";
    dev.profile.console[0].waiting = "from tty";
    ASSERT_EQ(ConsoleRead(1), 1);
    ASSERT_TRUE(WaitForConsoleTexts(1));
    EXPECT_EQ(g_console[0], "from tty1");
    EXPECT_EQ(dev.profile.console[0].waiting, "from tty");
}

TEST_F(Console, SendDuringAReadKeepsBothReplies) {
    dev.profile.console[0].waiting = "output before the write";
    ASSERT_EQ(ConsoleRead(0), 1);  // its replies are still on their way
    ASSERT_EQ(ConsoleSend(0, "date\n"), 1);
    EXPECT_EQ(dev.profile.console[0].written, std::vector<std::string>{"date\n"});
    ASSERT_TRUE(WaitForConsoleTexts(1));
    EXPECT_EQ(g_console, std::vector<std::string>{"output before the write"});
}

TEST_F(Console, TooLongTextIsRefusedAndNothingSent) {
    EXPECT_EQ(ConsoleSend(0, std::string(600, 'a').c_str()), 0);
    EXPECT_TRUE(dev.profile.console[0].written.empty());
    EXPECT_EQ(ConsoleSend(0, std::string(456, 'a').c_str()), 1);
}

TEST_F(Console, ChannelWithoutADeviceName) {
    EXPECT_EQ(ConsoleOpen(2), 0);
    EXPECT_EQ(ConsoleOpen(-1), 0);
}

}  // namespace
