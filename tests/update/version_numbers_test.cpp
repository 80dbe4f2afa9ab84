// Package version numbers from information texts and the program's three-part versions.
#include <gtest/gtest.h>

#include <limits>

#include "app/update/version_numbers.h"

namespace mxbeacon {
namespace {

// The digits of the version part are read with dots dropped, stopping at the first other
// character: "1.2.3b4" gives 123, "v1.0" gives 0, and a value beyond int64 is held at its maximum.
TEST(PackageVersionNumber, TakesTheDigitsOfTheVersionPart) {
    const struct {
        const char* info;
        std::int64_t number;
    } cases[] = {
        {"Prod,1.2.3", 123},
        {"1.2.3", 123},
        {"Prod,1.2,x", 1},  // as long as the part after the last comma
        {"prod,0.9", 9},
        {"Prod, 1.2.4 ", 124},
        {"Prod,", 0},
        {"", 0},
        {"Prod,v1.0", 0},
        {"Prod,1.2.3b4", 123},
        {"Prod,99999999999999999999999", std::numeric_limits<std::int64_t>::max()},
        {"Prod,9223372036854775807", std::numeric_limits<std::int64_t>::max()},
        {"Prod,9223372036854775806", std::numeric_limits<std::int64_t>::max() - 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.info);
        EXPECT_EQ(PackageVersionNumber(QByteArray(c.info)), c.number);
    }
}

// Against 2.2.0, a newer offer gives 1 and an older one -1. Parts compare as numbers (2.10.0 is
// newer), only three parts count, missing parts act as zero and trailing letters are ignored.
TEST(CompareVersionText, ComparesMajorMinorPatch) {
    const struct {
        const char* offered;
        int result;
    } cases[] = {
        {"2.10.0", 1}, {"2.2", 0}, {"1.9.9", -1}, {"2.2.0.9", 0},
        {"2.2.1", 1},  {"3", 1},   {"", -1},      {"2.2.0x", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offered);
        EXPECT_EQ(CompareVersionText(QStringLiteral("2.2.0"), QString::fromLatin1(c.offered)),
                  c.result);
    }
}

}  // namespace
}  // namespace mxbeacon
