// Through the shared library itself: the exports are visible and answer as documented.
#include <gtest/gtest.h>

#include "vexorlib.h"

extern "C" int vexorlib_header_is_c(void);

TEST(CInterface, VersionExports) {
    EXPECT_EQ(GetMajorVersion(), 1);
    EXPECT_EQ(GetMinorVersion(), 2);
    EXPECT_EQ(GetBuildVersion(), 0);
    EXPECT_EQ(GetBetaVersion(), 0);
    EXPECT_EQ(vexorlib_header_is_c(), 4);
}
