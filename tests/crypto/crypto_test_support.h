// Shared by the key-derivation tests: hex texts and a fixture that runs a case on each SHA-1
// block function (the portable one and, where the processor has them, the SHA instructions).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "vexorlib/crypto/sha1_compress.h"

namespace vexor::test {

inline std::vector<uint8_t> FromHex(const std::string& hex) {
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

inline std::string ToHex(const uint8_t* data, size_t length) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < length; ++i) {
        text += digits[data[i] >> 4];
        text += digits[data[i] & 15];
    }
    return text;
}

inline std::vector<uint8_t> RandomBytes(std::mt19937& random, size_t length) {
    std::vector<uint8_t> bytes(length);
    for (auto& byte : bytes) byte = static_cast<uint8_t>(random());
    return bytes;
}

enum class Sha1Path { kPortable, kAccelerated };

// Names the path in test names and in GetParam() as gtest prints it.
inline void PrintTo(Sha1Path path, std::ostream* os) {
    *os << (path == Sha1Path::kPortable ? "Portable" : "Accelerated");
}

inline std::string PathName(const testing::TestParamInfo<Sha1Path>& info) {
    return testing::PrintToString(info.param);
}

class OnEachSha1Path : public testing::TestWithParam<Sha1Path> {
  protected:
    void SetUp() override {
        if (GetParam() == Sha1Path::kAccelerated && !Sha1ShaNiSupported()) {
            GTEST_SKIP() << "this processor has no SHA instructions";
        }
        ForceSha1Portable(GetParam() == Sha1Path::kPortable);
        ASSERT_EQ(Sha1ShaNiActive(), GetParam() == Sha1Path::kAccelerated);
    }
    void TearDown() override { ForceSha1Portable(false); }
};

#define VEXOR_ON_EACH_SHA1_PATH(Suite)                                                          \
    INSTANTIATE_TEST_SUITE_P(                                                                   \
        , Suite,                                                                                \
        testing::Values(vexor::test::Sha1Path::kPortable, vexor::test::Sha1Path::kAccelerated), \
        vexor::test::PathName)

}  // namespace vexor::test
