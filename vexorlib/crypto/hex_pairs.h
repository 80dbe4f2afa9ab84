// Hexadecimal texts read two characters per byte, the lenient way the device's texts are read:
// a pair stops at its first character that is not a hexadecimal digit, and a pair that does not
// begin with one gives 0 ("0G" is 0x00, "A?" is 0x0A, "G0" is 0x00).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vexor {

// The value of one hexadecimal digit, -1 for any other character.
int HexDigit(char c);

uint8_t HexPairValue(char high, char low);

// Reads length / 2 pairs (an odd last character is ignored), at most `capacity` bytes; returns
// the number of bytes written.
size_t HexPairsToBytes(std::string_view text, uint8_t* out, size_t capacity);

}  // namespace vexor
