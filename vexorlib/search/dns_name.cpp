/*
 * Walks a name label by label into dotted text and follows compression pointers by jumping to
 * their target. Each read is checked against the current end, which is `directEnd` until the first
 * jump and the datagram's length after it. `next` is fixed at the first pointer or at the
 * terminator, so it always marks where the name ends in place.
 */
#include "vexorlib/search/dns_name.h"

namespace vexor {

namespace {
constexpr std::uint8_t kPointerBits = 0xC0;
}

bool ReadDnsName(const std::uint8_t* data, std::size_t length, std::size_t pos,
                 std::size_t directEnd, std::string& name, std::size_t& next) {
    name.clear();
    if (directEnd > length) return false;
    bool jumped = false;
    std::size_t end = directEnd;
    // Each pointer must aim below the previous one's target: the walk shrinks and ends.
    std::size_t lowest = pos;
    for (;;) {
        if (pos >= end) return false;
        const std::uint8_t lengthByte = data[pos];
        if (lengthByte == 0) {
            if (!jumped) next = pos + 1;
            return true;
        }
        if ((lengthByte & kPointerBits) == kPointerBits) {
            if (pos + 1 >= end) return false;
            const std::size_t target =
                (static_cast<std::size_t>(lengthByte & 0x3F) << 8) | data[pos + 1];
            // Example: a name at 40 pointing to 12 is accepted, but if offset 12 then points to 30
            // the walk fails, since 30 >= 12; a pointer to itself fails the same way.
            if (target >= lowest) return false;
            if (!jumped) next = pos + 2;
            jumped = true;
            end = length;
            lowest = target;
            pos = target;
            continue;
        }
        // Only label lengths 0 to 63 (top bits 00) remain past this test.
        if ((lengthByte & kPointerBits) != 0) return false;  // reserved label types
        if (pos + 1 + lengthByte > end) return false;
        if (!name.empty()) name += '.';
        name.append(reinterpret_cast<const char*>(data + pos + 1), lengthByte);
        if (name.size() > kMaxNameText) return false;
        pos += 1 + lengthByte;
    }
}

}  // namespace vexor
