// Through the shared library itself: the exports are visible and answer as documented.
#include <gtest/gtest.h>

#include "vexorlib.h"

#include <cstddef>

extern "C" int vexorlib_header_is_c(void);

// Records that cross the interface keep the byte layout the device and the program use.
static_assert(sizeof(UserInfo) == 40 && offsetof(UserInfo, flags) == 1 &&
              offsetof(UserInfo, word) == 4 && offsetof(UserInfo, name) == 8);
static_assert(sizeof(ScanItemInfo) == 40 && offsetof(ScanItemInfo, ssid) == 2 &&
              offsetof(ScanItemInfo, signal) == 36);
static_assert(sizeof(CertRequest) == 1012 && offsetof(CertRequest, C) == 16 &&
              offsetof(CertRequest, emailAddress) == 340 &&
              offsetof(CertRequest, subjectAltName) == 820);

TEST(CInterface, VersionExports) {
    EXPECT_EQ(GetMajorVersion(), 1);
    EXPECT_EQ(GetMinorVersion(), 2);
    EXPECT_EQ(GetBuildVersion(), 0);
    EXPECT_EQ(GetBetaVersion(), 0);
    EXPECT_EQ(vexorlib_header_is_c(), 4);
}
