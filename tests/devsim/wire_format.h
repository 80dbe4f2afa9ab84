// The binary frame format as the device sees it: header, parameters and their encoded lengths.
// Written from the device's side on purpose; shares nothing with the library's frame code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace devsim {

using Bytes = std::vector<uint8_t>;

inline constexpr uint8_t kFrameMark = 0x50;
inline constexpr size_t kHeaderSize = 4;
inline constexpr size_t kMaxFrameBody = 0xFFFF;  // the header's 16-bit length
inline constexpr size_t kMaxFrameSize = kHeaderSize + kMaxFrameBody;
// A data frame's byte count is 16-bit, but the frame body also holds 4 bytes of its own.
inline constexpr size_t kMaxDataChunk = kMaxFrameBody - 4;

enum class FrameType : uint8_t { kCommand = 0, kData = 1, kOutput = 3, kFirmwareLog = 4 };

inline constexpr uint8_t kReplyErrorFlag = 0x20;  // high nibble of a reply's group byte
inline constexpr uint8_t kWindowRequestMark = 0x40;

enum class ValueType : uint8_t { kInt32 = 2, kInt64 = 3, kText = 6, kBinary = 7 };

struct Param {
    ValueType type = ValueType::kBinary;
    Bytes value;  // the value bytes without padding; texts include their NUL

    std::optional<int32_t> AsInt32() const;
    std::optional<int64_t> AsInt64() const;
    std::string AsText() const;  // up to the first NUL
};

Param IntParam(int32_t value);
Param Int64Param(int64_t value);
Param TextParam(std::string_view text);  // adds the terminating NUL
Param BinaryParam(Bytes bytes);

uint16_t ReadBe16(const uint8_t* p);
uint16_t ReadLe16(const uint8_t* p);  // the settings blocks' byte order
uint32_t ReadBe32(const uint8_t* p);
void AppendBe16(Bytes& out, uint16_t v);
void AppendBe32(Bytes& out, uint32_t v);

// Value padded to a multiple of 4; the encoded length carries the pad count in its low bits.
void AppendParam(Bytes& out, const Param& param);
// Parameters back to back filling exactly n bytes; nullopt when anything is malformed.
std::optional<std::vector<Param>> ParseParams(const uint8_t* p, size_t n);

// Header plus body; body.size() must not exceed kMaxFrameBody.
Bytes BuildFrame(FrameType type, uint8_t seq, const Bytes& body);

}  // namespace devsim
