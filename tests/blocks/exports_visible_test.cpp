// The settings-block functions through the shared library: every one is exported, and the
// records keep the layout the program shares with it.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "vexorlib.h"

// These fix the record layout at compile time. Any change in size or offset of these fields stops
// the build before a caller could read a mismatched record.
static_assert(sizeof(ENVSInfo) == 284);
static_assert(offsetof(ENVSInfo, comment) == 16 && offsetof(ENVSInfo, ipv6Prefix) == 226 &&
              offsetof(ENVSInfo, ipv4Dns) == 272 && offsetof(ENVSInfo, flags) == 276);
static_assert(sizeof(APPItemInfo) == 5148 && offsetof(APPItemInfo, ruleLength) == 5144);

namespace {

// An unopened file yields an empty vector, which the ASSERT_FALSE below catches.
std::vector<uint8_t> Fixture(const std::string& name) {
    std::ifstream in(std::string(VEXOR_FIXTURE_DIR) + "/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

TEST(SettingsBlockExports, AllResolve) {
    // Taking each function's address forces the linker to resolve every listed symbol from the
    // library. A missing export fails the build rather than this loop.
    const void* exports[] = {
        reinterpret_cast<const void*>(&DecodeENVS),
        reinterpret_cast<const void*>(&EncodeENVS),
        reinterpret_cast<const void*>(&GetDevice),
        reinterpret_cast<const void*>(&CopyENVS),
        reinterpret_cast<const void*>(&GetAPPItem),
        reinterpret_cast<const void*>(&GetAPPInt16),
        reinterpret_cast<const void*>(&GetAPPBool),
        reinterpret_cast<const void*>(&SetAPPInt16),
        reinterpret_cast<const void*>(&SetAPPBool),
        reinterpret_cast<const void*>(&GetAPPAscii),
        reinterpret_cast<const void*>(&SetAPPAscii),
        reinterpret_cast<const void*>(&GetAPPBinary),
        reinterpret_cast<const void*>(&SetAPPBinary),
        reinterpret_cast<const void*>(&GetAPPIPv4),
        reinterpret_cast<const void*>(&SetAPPIPv4),
        reinterpret_cast<const void*>(&GetAPPIPv6),
        reinterpret_cast<const void*>(&SetAPPIPv6),
        reinterpret_cast<const void*>(&GetAPPMAC),
        reinterpret_cast<const void*>(&SetAPPMAC),
        reinterpret_cast<const void*>(&GetAPPInt32),
        reinterpret_cast<const void*>(&SetAPPInt32),
        reinterpret_cast<const void*>(&SetAPPUartBaudrate),
        reinterpret_cast<const void*>(&GetAPPInt64),
        reinterpret_cast<const void*>(&SetAPPInt64),
        reinterpret_cast<const void*>(&GetAPPFloat),
        reinterpret_cast<const void*>(&SetAPPFloat),
        reinterpret_cast<const void*>(&GetAPPDouble),
        reinterpret_cast<const void*>(&SetAPPDouble),
        reinterpret_cast<const void*>(&GetAPPUART),
        reinterpret_cast<const void*>(&SetAPPUartType),
        reinterpret_cast<const void*>(&SetAPPUartParity),
        reinterpret_cast<const void*>(&SetAPPUartDataBit),
        reinterpret_cast<const void*>(&SetAPPUartStopBit),
        reinterpret_cast<const void*>(&SetAPPUartFlowCtrl),
    };
    for (const void* e : exports) EXPECT_NE(e, nullptr);
}

TEST(SettingsBlockExports, EditAValueAndSaveTheRecord) {
    std::vector<uint8_t> envs = Fixture("envs_vx200.bin");
    ASSERT_FALSE(envs.empty());
    ENVSInfo record;
    ASSERT_EQ(DecodeENVS(envs.data(), &record), ENVS_OK);
    std::strcpy(record.comment, "Edited");
    // Here an APP setter writes into the same buffer between decoding and encoding the record. The
    // checks afterwards show that EncodeENVS kept the int16 value and that SetAPPInt16 did not
    // disturb the comment.
    ASSERT_EQ(SetAPPInt16(envs.data(), APPTYPE_INT16, 1, 250), 1);
    ASSERT_EQ(EncodeENVS(envs.data(), &record), ENVS_OK);

    ENVSInfo again;
    ASSERT_EQ(DecodeENVS(envs.data(), &again), ENVS_OK);
    EXPECT_STREQ(again.comment, "Edited");
    EXPECT_EQ(GetAPPInt16(envs.data(), APPTYPE_INT16, 1), 250);
}

}  // namespace
