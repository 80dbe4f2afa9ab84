/*
 * Decodes received frames in place. FrameView reads header, command and data fields straight from
 * the span. Parameter walks the parameter list to yield a Param, whose accessors convert its
 * value.
 */
#include "vexorlib/frames/frame_reader.h"

#include <algorithm>

namespace vexor {
namespace {

std::string TextUntilNul(std::span<const std::uint8_t> bytes) {
    const auto end = std::find(bytes.begin(), bytes.end(), std::uint8_t{0});
    return std::string(bytes.begin(), end);
}

}  // namespace

std::optional<std::int32_t> Param::AsInt32() const {
    if (type != ValueType::Int32 || value.size() != 4) return std::nullopt;
    // The bits are reinterpreted, so FF FF FF FE reads as -2.
    return static_cast<std::int32_t>(ReadBE32(value.data()));
}

std::optional<std::int64_t> Param::AsInt64() const {
    if (type != ValueType::Int64 || value.size() != 8) return std::nullopt;
    return static_cast<std::int64_t>(ReadBE64(value.data()));
}

std::string Param::AsText() const { return TextUntilNul(value); }

CommandKey FrameView::key() const {
    // The group is the low nibble of byte 4; the reply error flag 0x20 shares that byte and is
    // left out.
    return CommandKey{static_cast<std::uint8_t>(bytes_[4] & 0x0F),
                      static_cast<std::uint8_t>(bytes_[5] >> 4),
                      static_cast<std::uint8_t>(bytes_[5] & 0x0F)};
}

std::optional<Param> FrameView::Parameter(std::size_t index) const {
    if (!IsCommand()) return std::nullopt;
    // Parameters end where the declared parameter length or the frame ends, whichever is first.
    const std::size_t declared = ReadBE16(&bytes_[6]);
    const auto params = bytes_.subspan(kCommandHeaderSize,
                                       std::min(declared, bytes_.size() - kCommandHeaderSize));
    std::size_t at = 0;
    for (std::size_t i = 0;; ++i) {
        // Each call walks from the first parameter, skipping 4 head bytes plus the padded value at
        // each step. A head or value that overruns the list ends the walk with no result.
        if (params.size() - at < 4) return std::nullopt;
        const std::uint16_t encoded = ReadBE16(&params[at + 2]);
        const std::size_t padded = PaddedLength(encoded);
        if (params.size() - at - 4 < padded) return std::nullopt;
        if (i == index) {
            return Param{static_cast<ValueType>(params[at + 1]),
                         params.subspan(at + 4, std::min(DecodedLength(encoded), padded))};
        }
        at += 4 + padded;
    }
}

bool FrameView::IsWindowRequest() const {
    return type() == FrameType::Data && bytes_.size() >= 8 && bytes_[4] == kDataWindowRequest;
}

std::optional<std::span<const std::uint8_t>> FrameView::Data() const {
    if (type() != FrameType::Data || bytes_.size() < 8 || bytes_[4] != 0) return std::nullopt;
    const std::size_t count = DataCount();
    // A count larger than the bytes present gives no result rather than a short span.
    if (bytes_.size() - 8 < count) return std::nullopt;
    return bytes_.subspan(8, count);
}

std::string FrameView::Text() const {
    return bytes_.size() > 8 ? TextUntilNul(bytes_.subspan(8)) : std::string();
}

}  // namespace vexor
