#pragma once
// Read-only views of received frames. Every accessor checks its bounds against the frame, so a
// malformed frame yields "no value" rather than a read outside it.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "vexorlib/frames/frame_format.h"

namespace vexor {

struct Param {
    ValueType type{};
    std::span<const std::uint8_t> value;  // without padding

    std::optional<std::int32_t> AsInt32() const;
    std::optional<std::int64_t> AsInt64() const;
    // Text up to its first NUL or the end of the value.
    std::string AsText() const;
};

// A frame as the assembler delivers it: header included, length already checked.
class FrameView {
  public:
    explicit FrameView(std::span<const std::uint8_t> frame) : bytes_(frame) {}

    FrameType type() const { return static_cast<FrameType>(bytes_[1] >> 4); }
    std::span<const std::uint8_t> bytes() const { return bytes_; }
    std::span<const std::uint8_t> body() const { return bytes_.subspan(kFrameHeaderSize); }

    // Command and reply frames.
    bool IsCommand() const {
        return type() == FrameType::Command && bytes_.size() >= kCommandHeaderSize;
    }
    CommandKey key() const;
    bool HasErrorFlag() const { return (bytes_[4] & kReplyErrorFlag) != 0; }
    // The i-th parameter, or nothing when the frame ends before it.
    std::optional<Param> Parameter(std::size_t index) const;
    // The i-th parameter as a 32-bit integer, or nothing.
    std::optional<std::int32_t> IntParameter(std::size_t index) const {
        const auto param = Parameter(index);
        return param ? param->AsInt32() : std::nullopt;
    }

    // Data frames: the window asked for, or the data carried.
    bool IsWindowRequest() const;
    std::optional<std::span<const std::uint8_t>> Data() const;
    std::uint16_t DataCount() const { return bytes_.size() >= 8 ? ReadBE16(&bytes_[6]) : 0; }

    // Output and firmware-log frames: the text from offset 8 to its NUL or the frame's end.
    std::string Text() const;

  private:
    std::span<const std::uint8_t> bytes_;
};

}  // namespace vexor
