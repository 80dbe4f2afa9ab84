/*
 * Checks the table-driven Crc16 against Crc16Bitwise. The first test feeds both fixed inputs whose
 * results are written out; the second requires the two to agree on 2000 random buffers of 0 to 700
 * bytes, which covers every table entry many times over.
 */
#include "vexorlib/blocks/crc16.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

struct CrcCase {
    const char* name;
    std::vector<uint8_t> data;
    uint16_t crc;
};

TEST(Crc16, PublishedCheckValueAndBlockExamples) {
    const char* digits = "123456789";
    // The expected value of the "trailer head" case is the same number that kTrailer stores, low
    // byte first, in its last two bytes. So a trailer built by the test helpers carries a valid
    // CRC over its first six bytes.
    const CrcCase cases[] = {
        {"check value", std::vector<uint8_t>(digits, digits + 9), 0xE5CC},
        {"empty input is the initial value", {}, 0x1D0F},
        {"trailer head", {0xFF, 0xFF, 0x08, 0x00, 0x00, 0x00}, 0xBAED},
    };
    for (const CrcCase& c : cases) {
        EXPECT_EQ(vexor::Crc16(c.data.data(), c.data.size()), c.crc) << c.name;
        EXPECT_EQ(vexor::Crc16Bitwise(c.data.data(), c.data.size()), c.crc) << c.name;
    }
}

TEST(Crc16, TableMatchesBitwiseDefinitionOnRandomData) {
    // A fixed seed makes every run draw the same buffers, so a failure can be repeated. The length
    // printed on failure tells which buffer broke.
    std::mt19937 rng(20261217);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<size_t> length(0, 700);
    for (int round = 0; round < 2000; ++round) {
        std::vector<uint8_t> data(length(rng));
        for (uint8_t& b : data) b = static_cast<uint8_t>(byte(rng));
        ASSERT_EQ(vexor::Crc16(data.data(), data.size()),
                  vexor::Crc16Bitwise(data.data(), data.size()))
            << "length " << data.size();
    }
}

}  // namespace
