/*
 * Tests PBKDF2-HMAC-SHA1 through three entry points. Pbkdf2Sha1BlockRaw computes one 20-byte block
 * with an explicit iteration count. Pbkdf2Sha1Block is checked once against a published value.
 * DeriveKey32 writes a 32-byte key. Results are compared with RFC 6070 vectors and with OpenSSL's
 * PKCS5_PBKDF2_HMAC_SHA1. The parameterised tests run on both SHA-1 block functions. The
 * Pbkdf2Salt tests pin how DeriveKey32 reads its salt length: 0 or negative means text ending at a
 * zero byte, positive means a byte count. They also pin that null password and salt pointers count
 * as empty.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstring>
#include <random>
#include <string>

#include "tests/crypto/crypto_test_support.h"
#include "vexorlib/crypto/pbkdf2_sha1.h"

namespace vexor {
namespace {

using test::ToHex;

// Blocks 1, 2, ... concatenated and cut to `length`, through the general form.
std::string Derive(const std::string& password, const std::string& salt, uint32_t iterations,
                   size_t length) {
    // Appends whole blocks as hex until there are at least 2 * length hex digits. For length 25
    // this takes two blocks (40 bytes, 80 digits), and the substr keeps 50 of them.
    std::string out;
    for (uint32_t block = 1; out.size() < 2 * length; ++block) {
        uint8_t t[kSha1DigestSize];
        Pbkdf2Sha1BlockRaw(password.data(), password.size(), salt.data(), salt.size(), block,
                           iterations, t);
        out += ToHex(t, sizeof(t));
    }
    return out.substr(0, 2 * length);
}

// The iteration count is fixed at 4096. The comparisons with DeriveKey32 below therefore only
// match if DeriveKey32 uses the same count. EXPECT_EQ inside this helper records a failure, but
// the hex of the key is still returned.
std::string OpenSslKey(const std::string& password, const void* salt, size_t saltLength,
                       size_t length) {
    std::vector<uint8_t> key(length);
    EXPECT_EQ(1, PKCS5_PBKDF2_HMAC_SHA1(password.data(), static_cast<int>(password.size()),
                                        static_cast<const unsigned char*>(salt),
                                        static_cast<int>(saltLength), 4096,
                                        static_cast<int>(length), key.data()));
    return ToHex(key.data(), key.size());
}

struct Rfc6070Case {
    std::string password;
    std::string salt;
    uint32_t iterations;
    size_t length;
    const char* key;
};

class Pbkdf2 : public test::OnEachSha1Path {};

// RFC 6070 (all but the 16777216-iteration case), including the 25-byte key over two blocks and
// the password and salt with zero bytes in them.
TEST_P(Pbkdf2, Rfc6070Vectors) {
    using namespace std::string_literals;
    // The std::string literals with the s suffix keep the embedded zero bytes in the last case,
    // giving a 9-byte password and a 5-byte salt. A plain char pointer would stop at the zero.
    const Rfc6070Case cases[] = {
        {"password", "salt", 1, 20, "0c0420aeb2698345cf5eac70bf2d83c965ad8ee6"},
        {"password", "salt", 2, 20, "ea600e44311f192490414fa62d3027f05da0c066"},
        {"password", "salt", 4096, 20, "4b26e5f19ecd8cad1b1bff6b7839d8b12183b633"},
        {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096, 25,
         "3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038"},
        {"pass\0word"s, "sa\0lt"s, 4096, 16, "56fa6aa75548099dcc37d7f03425e0c3"},
    };
    // Each case derives c.length bytes, so the two-block case also checks that the concatenation
    // of blocks is cut correctly.
    for (const auto& c : cases) {
        EXPECT_EQ(Derive(c.password, c.salt, c.iterations, c.length), c.key)
            << c.password << " / " << c.iterations;
    }
    // The system's own entry point on the same 4096-iteration vector (text salt).
    uint8_t t[kSha1DigestSize];
    // Salt length 0 makes the salt be read as text up to its zero byte, as
    // LengthZeroIsTextPositiveIsCount shows. The expected value is the 4096-iteration
    // "password"/"salt" vector from the table.
    Pbkdf2Sha1Block("salt", 0, t, "password", 1);
    EXPECT_EQ(ToHex(t, sizeof(t)), "4b26e5f19ecd8cad1b1bff6b7839d8b12183b633");
}

TEST_P(Pbkdf2, RandomInputsMatchOpenSsl) {
    // A fixed seed, so both paths see the same six password and salt pairs.
    std::mt19937 random(5);
    for (int i = 0; i < 6; ++i) {
        // Password lengths run from 0 to 89. The characters are '!' plus 0 to 89, which spans '!'
        // to 'z' and never a zero byte, because the password is passed as C text.
        std::string password(random() % 90, '\0');
        for (auto& c : password) c = static_cast<char>('!' + random() % 90);  // no NUL
        // Salts of 1 to 80 random bytes, zero bytes included. Their length is passed as a count,
        // so the zeros are part of the salt.
        const auto salt = test::RandomBytes(random, 1 + random() % 80);

        uint8_t key[kDerivedKeySize];
        DeriveKey32(password.c_str(), salt.data(), static_cast<int>(salt.size()), key);
        EXPECT_EQ(ToHex(key, sizeof(key)), OpenSslKey(password, salt.data(), salt.size(), 32))
            << "password length " << password.size() << " salt length " << salt.size();
    }
}

VEXOR_ON_EACH_SHA1_PATH(Pbkdf2);

// The salt "ab\0cd" has five counted bytes. As text it is only "ab", because reading stops at the
// zero byte.
TEST(Pbkdf2Salt, LengthZeroIsTextPositiveIsCount) {
    const char salt[] = "ab\0cd";
    uint8_t text[kDerivedKeySize];
    uint8_t counted[kDerivedKeySize];
    uint8_t negative[kDerivedKeySize];
    DeriveKey32("pw", salt, 0, text);  // ends at the zero byte: "ab"
    DeriveKey32("pw", salt, 5, counted);
    // A negative length is treated as text, like 0. The next assertions require its key to equal
    // the "ab" key, not the 5-byte one.
    DeriveKey32("pw", salt, -3, negative);
    EXPECT_EQ(ToHex(text, 32), OpenSslKey("pw", "ab", 2, 32));
    EXPECT_EQ(ToHex(counted, 32), OpenSslKey("pw", salt, 5, 32));
    EXPECT_EQ(ToHex(negative, 32), ToHex(text, 32));
}

// Null pointers with a count of 7 must give the same key as an empty password and an empty salt,
// so the count is not applied to a missing salt.
TEST(Pbkdf2Salt, MissingPasswordAndSaltCountAsEmpty) {
    uint8_t missing[kDerivedKeySize];
    DeriveKey32(nullptr, nullptr, 7, missing);
    EXPECT_EQ(ToHex(missing, 32), OpenSslKey("", "", 0, 32));
}

// The longest text salt the library builds: a 32-byte user, "@" and a 256-byte identity hint.
TEST(Pbkdf2Salt, LongTextSalt) {
    // 32 + 1 + 256 = 289 bytes, read as text because the length given is 0.
    const std::string salt = std::string(32, 'u') + "@" + std::string(256, 'h');
    uint8_t key[kDerivedKeySize];
    DeriveKey32("secret", salt.c_str(), 0, key);
    EXPECT_EQ(ToHex(key, 32), OpenSslKey("secret", salt.data(), salt.size(), 32));
}

}  // namespace
}  // namespace vexor
