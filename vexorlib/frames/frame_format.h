#pragma once
// The device's binary frame format, shared by every transport.
//
//   header   0x50 | type<<4 | seq | length (BE16, bytes after the header)
//   command  group | flags<<4 | sub<<4 | sub2 | parameter bytes (BE16) | parameters...
//   data     0x40 (window request) or 0 | 0 | N (BE16) | N data bytes
//   param    0 | value type | encoded length (BE16) | value, zero-padded to 4

#include <cstddef>
#include <cstdint>

namespace vexor {

inline constexpr std::uint8_t kFrameMagic = 0x50;
inline constexpr std::size_t kFrameHeaderSize = 4;
inline constexpr std::size_t kCommandHeaderSize = 8;  // frame header + command header
inline constexpr std::size_t kMinFrameLength = 4;     // header length field of the shortest frame
// The header's 16-bit length bounds every frame, so a buffer this large takes any of them.
inline constexpr std::size_t kMaxFrameSize = kFrameHeaderSize + 0xFFFF;
// Area transfers move at most this many bytes per data frame.
inline constexpr std::uint16_t kAreaWindow = 8192;

enum class FrameType : std::uint8_t { Command = 0, Data = 1, Output = 3, FirmwareLog = 4 };

enum class ValueType : std::uint8_t { Int32 = 2, Int64 = 3, Text = 6, Binary = 7 };

inline constexpr std::uint8_t kReplyErrorFlag = 0x20;    // in the group byte of a reply
inline constexpr std::uint8_t kDataWindowRequest = 0x40;  // first byte of a data frame body

struct CommandKey {
    std::uint8_t group = 0;
    std::uint8_t sub = 0;
    std::uint8_t sub2 = 0;
    friend bool operator==(const CommandKey&, const CommandKey&) = default;
};

// Values are padded to a multiple of 4; the pad count (0-3) rides in the two low bits.
constexpr std::uint16_t EncodedLength(std::size_t valueLength) {
    const std::size_t padded = (valueLength + 3) & ~std::size_t{3};
    return static_cast<std::uint16_t>(padded | (padded - valueLength));
}
constexpr std::size_t DecodedLength(std::uint16_t encoded) {
    const std::size_t padded = encoded & ~std::uint16_t{3};
    const std::size_t pad = encoded & 3u;
    return padded >= pad ? padded - pad : 0;
}
constexpr std::size_t PaddedLength(std::uint16_t encoded) { return encoded & ~std::uint16_t{3}; }

constexpr std::uint16_t ReadBE16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] << 8 | p[1]);
}
constexpr std::uint32_t ReadBE32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}
constexpr std::uint64_t ReadBE64(const std::uint8_t* p) {
    return std::uint64_t{ReadBE32(p)} << 32 | ReadBE32(p + 4);
}

}  // namespace vexor
