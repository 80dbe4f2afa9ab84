#pragma once
// Builders for the frames the library sends. Each returns the complete frame; the caller sends it.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "vexorlib/frames/frame_format.h"

namespace vexor {

// Command frames and data frames count their sequence numbers 0..15 independently.
class SequenceCounters {
public:
    std::uint8_t NextCommand() { return Next(command_); }
    std::uint8_t NextData() { return Next(data_); }
    void Reset() { command_ = data_ = 0; }

private:
    static std::uint8_t Next(std::uint8_t& counter) {
        if (counter > 15) counter = 0;
        return counter++;
    }
    std::uint8_t command_ = 0;
    std::uint8_t data_ = 0;
};

// Appends typed parameters to a command frame and fills in the lengths at the end.
class CommandFrameWriter {
public:
    CommandFrameWriter(std::uint8_t sequence, CommandKey key);

    CommandFrameWriter& Int32(std::int32_t value);
    CommandFrameWriter& Int64(std::int64_t value);
    CommandFrameWriter& Text(std::string_view text);  // with its NUL
    CommandFrameWriter& Binary(std::span<const std::uint8_t> data);
    // A text whose encoded length is its padded length, without the pad count: the form the
    // device expects in front of the data of a text command with data.
    CommandFrameWriter& PaddedText(std::string_view text);

    std::size_t size() const { return bytes_.size(); }
    std::vector<std::uint8_t> Finish() &&;

private:
    void Value(ValueType type, std::uint16_t encoded, const void* data, std::size_t length);
    std::vector<std::uint8_t> bytes_;
};

std::vector<std::uint8_t> BuildCommand(SequenceCounters& seq, CommandKey key);
std::vector<std::uint8_t> BuildCommandInt(SequenceCounters& seq, CommandKey key, std::int32_t value);
std::vector<std::uint8_t> BuildCommandInt2(SequenceCounters& seq, CommandKey key, std::int32_t first,
                                           std::int32_t second);
std::vector<std::uint8_t> BuildCommandBinary(SequenceCounters& seq, CommandKey key,
                                             std::span<const std::uint8_t> data);
std::vector<std::uint8_t> BuildTextCommand(SequenceCounters& seq, CommandKey key,
                                           std::string_view text);

// Text command with data (5/3/0): empty when the frame would pass kMaxTextDataFrame.
inline constexpr std::size_t kMaxTextDataFrame = 512;
std::vector<std::uint8_t> BuildTextWithData(SequenceCounters& seq, std::string_view text,
                                            std::span<const std::uint8_t> data);

std::vector<std::uint8_t> BuildWindowRequest(SequenceCounters& seq, std::uint16_t window);
std::vector<std::uint8_t> BuildDataFrame(SequenceCounters& seq, std::span<const std::uint8_t> data);

}  // namespace vexor
