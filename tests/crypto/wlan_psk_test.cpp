/*
 * Tests DeriveWlanPsk and the hex helpers it uses. Psk derives a 32-byte key from C texts and
 * expects success. The parameterised test checks the IEEE 802.11i vectors on both SHA-1 paths. The
 * plain tests pin the length rule: up to 63 characters is a passphrase run through PBKDF2 with the
 * SSID, exactly 64 is the key in hex, and longer fails with a zeroed key. They also pin how
 * HexPairValue and HexPairsToBytes treat bad digits, odd lengths and capacity, and that null texts
 * equal empty ones.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/crypto/crypto_test_support.h"
#include "vexorlib/crypto/hex_pairs.h"
#include "vexorlib/crypto/wlan_psk.h"

namespace vexor {
namespace {

using test::ToHex;

// Passes C strings, so a passphrase or SSID stops at any zero byte. EXPECT_TRUE records a failure,
// but the key is still returned as hex.
std::string Psk(const std::string& passphrase, const std::string& ssid) {
    uint8_t key[kDerivedKeySize];
    EXPECT_TRUE(DeriveWlanPsk(passphrase.c_str(), ssid.c_str(), key));
    return ToHex(key, sizeof(key));
}

class WlanPsk : public test::OnEachSha1Path {};

// IEEE 802.11i Annex H.4.
TEST_P(WlanPsk, PublishedVectors) {
    EXPECT_EQ(Psk("password", "IEEE"),
              "f42c6fc52df0ebef9ebb4b90b38a5f902e83fe1b135a70e23aed762e9710a12e");
    EXPECT_EQ(Psk("ThisIsAPassword", "ThisIsASSID"),
              "0dc0d6eb90555ed6419756b9a15ec3e3209b63df707dd508d14581f8982721af");
    EXPECT_EQ(Psk(std::string(32, 'a'), std::string(32, 'Z')),
              "becb93866bb8c3832cb777c2f559807c8c59afcb6eae734885001300a981cc62");
}

VEXOR_ON_EACH_SHA1_PATH(WlanPsk);

// 63 characters are a passphrase; 64 are the key itself in hexadecimal.
TEST(WlanPskLength, SixtyThreeIsPassphraseSixtyFourIsHex) {
    // 64 hex digits, with the last bytes in upper case. ToHex prints lower case, so the expected
    // string shows that case does not matter.
    const std::string hex64 = "000102030405060708090a0b0c0d0e0f101112131415161718191A1B1C1D1E1F";
    EXPECT_EQ(Psk(hex64, "any ssid"),
              "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
    const std::string hex63 = hex64.substr(0, 63);
    // Dropping one digit turns the text into a 63-character passphrase. Its derived key should not
    // begin with the bytes 00 01 02 03 04 of the hex form (10 hex digits).
    EXPECT_NE(Psk(hex63, "any ssid").substr(0, 10), "0001020304");
    // A derived key depends on the SSID; a hexadecimal one does not.
    EXPECT_NE(Psk(hex63, "one"), Psk(hex63, "two"));
    EXPECT_EQ(Psk(hex64, "one"), Psk(hex64, "two"));
}

TEST(WlanPskLength, LongerThanSixtyFourHasNoKey) {
    uint8_t key[kDerivedKeySize];
    // Filled with 0xEE first, so the all-zero check below proves the failed call wrote zeros into
    // the key.
    std::memset(key, 0xEE, sizeof(key));
    EXPECT_FALSE(DeriveWlanPsk(std::string(65, 'a').c_str(), "ssid", key));
    EXPECT_EQ(ToHex(key, sizeof(key)), std::string(64, '0'));
}

// A pair stops at its first non-hexadecimal character; a pair that begins with one is 0.
TEST(WlanPskHex, InvalidPairs) {
    // HexPairValue reads the first character as the high digit. If that character is not hex, the
    // result is 0. If only the second is bad, the first digit stands alone, so "A?" gives 0x0A.
    struct Case {
        const char* pair;
        uint8_t value;
    } const cases[] = {
        {"0G", 0x00}, {"A?", 0x0A}, {"G0", 0x00}, {"  ", 0x00}, {" 5", 0x00},
        {"f ", 0x0F}, {"fF", 0xFF}, {"9a", 0x9A}, {"zz", 0x00}, {"-1", 0x00},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HexPairValue(c.pair[0], c.pair[1]), c.value) << c.pair;
        // The same pair in the first place of a 64-character key, the rest zero.
        const std::string key64 = std::string(c.pair) + std::string(62, '0');
        EXPECT_EQ(Psk(key64, "ssid").substr(0, 2), ToHex(&c.value, 1)) << c.pair;
    }
}

TEST(WlanPskHex, PairsStopAtCapacityAndIgnoreAnOddLastCharacter) {
    uint8_t out[3] = {0xEE, 0xEE, 0xEE};
    // "0a0b0" has five characters: two full pairs are written and the odd last '0' is dropped.
    // out[2] keeps its 0xEE because nothing reached it.
    EXPECT_EQ(HexPairsToBytes("0a0b0", out, sizeof(out)), 2u);
    EXPECT_EQ(out[0], 0x0A);
    EXPECT_EQ(out[1], 0x0B);
    EXPECT_EQ(out[2], 0xEE);
    // Four pairs but a capacity of 2, so only two bytes are written and the count is 2.
    EXPECT_EQ(HexPairsToBytes("01020304", out, 2), 2u);
    EXPECT_EQ(out[2], 0xEE);
}

TEST(WlanPskHex, MissingTextsCountAsEmpty) {
    uint8_t key[kDerivedKeySize];
    uint8_t empty[kDerivedKeySize];
    // A null passphrase and a null SSID must succeed and give the same key as two empty texts.
    EXPECT_TRUE(DeriveWlanPsk(nullptr, nullptr, key));
    EXPECT_TRUE(DeriveWlanPsk("", "", empty));
    EXPECT_EQ(ToHex(key, 32), ToHex(empty, 32));
}

}  // namespace
}  // namespace vexor
