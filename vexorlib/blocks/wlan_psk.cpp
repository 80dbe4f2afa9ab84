#include "vexorlib/blocks/wlan_psk.h"

#include <openssl/evp.h>

#include <cstring>

namespace vexor {
namespace {

constexpr size_t kKeySize = 32;
constexpr size_t kHexKeyLength = 2 * kKeySize;
constexpr int kIterations = 4096;

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A pair converts up to its first character that is not a hexadecimal digit.
uint8_t HexPair(const char* pair) {
    int high = HexDigit(pair[0]);
    if (high < 0) return 0;
    int low = HexDigit(pair[1]);
    if (low < 0) return static_cast<uint8_t>(high);
    return static_cast<uint8_t>(high * 16 + low);
}

}  // namespace

// TODO(lead): forward to the library's own DeriveWlanPsk (crypto/) once it is on main; this
// body computes the same key through libcrypto meanwhile.
void DeriveWlanPskForBlock(const char* passphrase, const char* ssid, uint8_t out[32]) {
    size_t length = std::strlen(passphrase);
    std::memset(out, 0, kKeySize);
    if (length == kHexKeyLength) {
        for (size_t i = 0; i < kKeySize; ++i) out[i] = HexPair(passphrase + 2 * i);
    } else if (length < kHexKeyLength) {
        PKCS5_PBKDF2_HMAC_SHA1(passphrase, static_cast<int>(length),
                               reinterpret_cast<const unsigned char*>(ssid),
                               static_cast<int>(std::strlen(ssid)), kIterations, kKeySize, out);
    }
}

}  // namespace vexor
