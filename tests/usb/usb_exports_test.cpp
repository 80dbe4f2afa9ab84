// The USB functions through the shared library, on a pty that the test hook names.
#include <gtest/gtest.h>

#include <pty.h>
#include <unistd.h>
#include <cstdlib>
#include <string>

#include "vexorlib.h"

namespace {

TEST(UsbExports, ListOpenAndClose) {
    int master = -1;
    int terminal = -1;
    char name[256] = {};
    // The terminal side from openpty is listed as port 8 through VEXOR_TEST_SERIAL_PORTS, beside a
    // port 9 whose path doesn't exist, so the list holds at least two entries but only port 8 can
    // be opened.
    ASSERT_EQ(::openpty(&master, &terminal, name, nullptr, nullptr), 0);
    ::setenv("VEXOR_TEST_SERIAL_PORTS", ("8=" + std::string(name) + ",9=/nonexistent/x").c_str(),
             1);

    const int count = GetUSBCount();
    ASSERT_GE(count, 2);
    bool listed = false;
    for (int i = 0; i < count; ++i) listed = listed || GetUSBPort(i) == 8;
    EXPECT_TRUE(listed);
    // An index outside 0 to count-1 gives -1.
    EXPECT_EQ(GetUSBPort(-1), -1);
    EXPECT_EQ(GetUSBPort(count), -1);

    // A failed open leaves no connection behind.
    EXPECT_EQ(OpenUSB(9), USBOPEN_NOT_FOUND);
    EXPECT_EQ(GetConnectType(), CONNECT_NONE);

    ASSERT_EQ(OpenUSB(8), 0);
    EXPECT_EQ(IsOpenedUSB(), 1);
    EXPECT_EQ(GetConnectType(), CONNECT_USB);
    EXPECT_EQ(IsConnected(), 1);
    EXPECT_EQ(OpenUSB(8), CONNECT_USB);  // one connection at a time
    CloseUSB();
    EXPECT_EQ(IsOpenedUSB(), 0);
    EXPECT_EQ(GetConnectType(), CONNECT_NONE);

    ::unsetenv("VEXOR_TEST_SERIAL_PORTS");
    ::close(terminal);
    ::close(master);
}

}  // namespace
