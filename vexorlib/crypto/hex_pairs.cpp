/*
 * Converts hexadecimal text to bytes pair by pair, HexPairValue doing each pair from HexDigit's
 * per-character values.
 */
#include "vexorlib/crypto/hex_pairs.h"

namespace vexor {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

uint8_t HexPairValue(char high, char low) {
    const int h = HexDigit(high);
    if (h < 0) return 0;
    const int l = HexDigit(low);
    if (l < 0) return static_cast<uint8_t>(h);
    return static_cast<uint8_t>(h * 16 + l);
}

size_t HexPairsToBytes(std::string_view text, uint8_t* out, size_t capacity) {
    size_t count = 0;
    // Both characters of a pair must exist: "ABC" gives one byte and ignores C; `capacity` caps
    // the count.
    while (count < capacity && 2 * count + 1 < text.size()) {
        out[count] = HexPairValue(text[2 * count], text[2 * count + 1]);
        ++count;
    }
    return count;
}

}  // namespace vexor
