/*
 * Pins the library CRC-16 to fixed results: the nine-digit check string, a six-byte trailer, and
 * empty input, which must return the initial value 0x1D0F.
 */
#include <gtest/gtest.h>

#include <string_view>

#include "vexorlib/firmware/package_crc.h"

namespace {

using vexor::firmware::Crc16;

TEST(PackageCrc16, PublishedVectors) {
    constexpr std::string_view kCheck = "123456789";
    EXPECT_EQ(Crc16({reinterpret_cast<const std::uint8_t*>(kCheck.data()), kCheck.size()}), 0xE5CC);
    const std::uint8_t trailer[] = {0xFF, 0xFF, 0x08, 0x00, 0x00, 0x00};
    EXPECT_EQ(Crc16(trailer), 0xBAED);
    EXPECT_EQ(Crc16({}), 0x1D0F);
}

}  // namespace
