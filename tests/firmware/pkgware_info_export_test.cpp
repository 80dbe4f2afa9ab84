// Through the shared library: the export is visible and needs no session.
#include <gtest/gtest.h>

#include <cstring>

#include "vexorlib.h"

TEST(PkgwareInfoExport, IsExportedAndWorksWithoutASession) {
    // A 1024-byte package section with item 66/3 "Q1,2" and nothing else checked by the walk.
    std::uint8_t file[1024] = {'q', 'F', 'k', 'S', 1, 0};
    const std::uint8_t item[] = {66, 3, 12, 0, 'Q', '1', ',', '2', 0, 0, 0, 0};
    std::memcpy(file + 16, item, sizeof item);
    char out[64] = "x";
    EXPECT_EQ(GetPkgwareInfoFromFile(file, sizeof file, out), 4);
    EXPECT_STREQ(out, "Q1,2");
}
