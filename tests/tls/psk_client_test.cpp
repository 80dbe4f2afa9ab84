#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/tls/tls_test_keys.h"
#include "vexorlib/tls/psk_client.h"

namespace vexor {
namespace {

using test::OpenSslPskKey;
using test::TextBytes;

struct SaltCase {
    const char* user;
    std::optional<std::string> hint;
    std::vector<uint8_t> salt;
};

std::vector<SaltCase> SaltCases() {
    const std::string longHex(256, 'a');  // 128 bytes of 0xAA, more than the 64 kept
    const std::string longText = "id=" + std::string(253, 'x');
    return {
        {"admin", "dev=0a0b", {0x0A, 0x0B}},
        {"op", "dev=0a0b", TextBytes("op@0a0b")},
        {"admin", "0a0b", {0x0A, 0x0B}},           // no "=": the whole hint
        {"op", "a=b=c", TextBytes("op@b=c")},      // only the first "=" splits
        {"Admin", "x=0a", TextBytes("Admin@0a")},  // the hexadecimal rule is case-sensitive
        {"admin", "x=0G1", {0x00}},                // lenient pairs, odd last character dropped
        {"admin", std::nullopt, {}},               // no hint at all
        {"op", std::nullopt, TextBytes("op@")},
        {"op", "", TextBytes("op@")},
        {"admin", longHex, std::vector<uint8_t>(64, 0xAA)},
        {"op", longText, TextBytes("op@" + std::string(253, 'x'))},
    };
}

TEST(PskSalt, FromUserAndHint) {
    for (const auto& c : SaltCases()) {
        const char* hint = c.hint ? c.hint->c_str() : nullptr;
        EXPECT_EQ(BuildPskSalt(c.user, hint), c.salt)
            << c.user << " / " << (c.hint ? *c.hint : "(none)");
    }
}

// The key is PBKDF2 of the password over that salt, checked against OpenSSL; the identity is
// the user name.
TEST(PskKey, IdentityAndKeyForEachSalt) {
    for (const auto& c : SaltCases()) {
        char identity[257];
        std::memset(identity, 'X', sizeof(identity));
        uint8_t key[64];
        const char* hint = c.hint ? c.hint->c_str() : nullptr;
        ASSERT_EQ(32u, ComputePskClientKey(hint, c.user, "pa55word", identity, sizeof(identity),
                                           key, sizeof(key)));
        EXPECT_STREQ(identity, c.user);
        EXPECT_EQ(std::vector<uint8_t>(key, key + 32), OpenSslPskKey("pa55word", c.salt))
            << c.user << " / " << (c.hint ? *c.hint : "(none)");
    }
}

TEST(PskKey, RefusesWhatDoesNotFit) {
    char identity[8];
    uint8_t key[32];
    EXPECT_EQ(0u, ComputePskClientKey("h", "op", nullptr, identity, sizeof(identity), key, 32));
    EXPECT_EQ(0u, ComputePskClientKey("h", nullptr, "pw", identity, sizeof(identity), key, 32));
    EXPECT_EQ(0u, ComputePskClientKey("h", "op", "pw", identity, sizeof(identity), key, 31));
    // Seven characters and the NUL fit eight bytes; eight characters do not.
    EXPECT_EQ(32u, ComputePskClientKey("h", "1234567", "pw", identity, 8, key, 32));
    std::memset(identity, 'X', sizeof(identity));
    EXPECT_EQ(0u, ComputePskClientKey("h", "12345678", "pw", identity, 8, key, 32));
    EXPECT_EQ(std::string(identity, 8), "XXXXXXXX");
}

TEST(PskContext, TlsTwelveAtMostAndTheTwoAesSuites) {
    SSL_CTX* context = CreatePskClientContext();
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(SSL_CTX_get_max_proto_version(context), TLS1_2_VERSION);
    SSL* ssl = SSL_new(context);
    ASSERT_NE(ssl, nullptr);
    std::vector<std::string> offered;
    STACK_OF(SSL_CIPHER)* ciphers = SSL_get1_supported_ciphers(ssl);
    for (int i = 0; i < sk_SSL_CIPHER_num(ciphers); ++i) {
        offered.push_back(SSL_CIPHER_get_name(sk_SSL_CIPHER_value(ciphers, i)));
    }
    sk_SSL_CIPHER_free(ciphers);
    // RC4 and 3DES are absent from this OpenSSL; the list still sets.
    EXPECT_EQ(offered, (std::vector<std::string>{"PSK-AES128-CBC-SHA", "PSK-AES256-CBC-SHA"}));
    SSL_free(ssl);
    SSL_CTX_free(context);
}

}  // namespace
}  // namespace vexor
