/*
 * Serialises outgoing frames. Command frames grow through CommandFrameWriter: the constructor
 * writes the header with zero lengths, each typed call appends one parameter through Value, and
 * Finish fills in both length fields and must come last. Data frames are sized up front by
 * DataFrame. The Build functions take the next sequence number from SequenceCounters, which keeps
 * separate counters for commands and data.
 */
#include "vexorlib/frames/frame_builder.h"

#include <cassert>
#include <cstring>

namespace vexor {
namespace {

// Writes the low 16 bits big-endian; any higher bits are dropped.
void PutBE16(std::uint8_t* p, std::size_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 8);
    p[1] = static_cast<std::uint8_t>(v);
}

std::uint8_t TypeAndSequence(FrameType type, std::uint8_t sequence) {
    // Type goes in the high nibble and sequence in the low one: Data with sequence 5 gives 0x15.
    return static_cast<std::uint8_t>(static_cast<unsigned>(type) << 4 | (sequence & 0x0F));
}

std::vector<std::uint8_t> FrameHeader(FrameType type, std::uint8_t sequence) {
    return {kFrameMagic, TypeAndSequence(type, sequence), 0, 0};
}

// A data frame of a known size, sized once and written in place.
std::vector<std::uint8_t> DataFrame(std::uint8_t sequence, std::uint8_t mark, std::uint16_t count,
                                    std::span<const std::uint8_t> data) {
    // The frame holds the header, four bytes of data head and then the data. For a window request
    // the data is empty, so the frame is 8 bytes with length 4.
    std::vector<std::uint8_t> frame(kFrameHeaderSize + 4 + data.size());
    frame[0] = kFrameMagic;
    frame[1] = TypeAndSequence(FrameType::Data, sequence);
    PutBE16(frame.data() + 2, frame.size() - kFrameHeaderSize);
    frame[4] = mark;
    frame[5] = 0;
    PutBE16(frame.data() + 6, count);
    if (!data.empty()) std::memcpy(frame.data() + kFrameHeaderSize + 4, data.data(), data.size());
    return frame;
}

void FinishHeader(std::vector<std::uint8_t>& frame) {
    assert(frame.size() <= kMaxFrameSize);
    PutBE16(frame.data() + 2, frame.size() - kFrameHeaderSize);
}

}  // namespace

CommandFrameWriter::CommandFrameWriter(std::uint8_t sequence, CommandKey key)
    : bytes_(FrameHeader(FrameType::Command, sequence)) {
    // Only the low nibble of each key part is kept; bytes 6 and 7 hold the parameter length, which
    // stays zero until Finish.
    bytes_.push_back(key.group & 0x0F);
    bytes_.push_back(static_cast<std::uint8_t>((key.sub & 0x0F) << 4 | (key.sub2 & 0x0F)));
    bytes_.push_back(0);
    bytes_.push_back(0);
}

void CommandFrameWriter::Value(ValueType type, std::uint16_t encoded, const void* data,
                               std::size_t length) {
    bytes_.push_back(0);
    bytes_.push_back(static_cast<std::uint8_t>(type));
    bytes_.push_back(static_cast<std::uint8_t>(encoded >> 8));
    bytes_.push_back(static_cast<std::uint8_t>(encoded));
    const std::size_t at = bytes_.size();
    // The value area is zero-filled to its padded length first, so whatever `length` leaves
    // uncovered becomes padding.
    bytes_.resize(at + PaddedLength(encoded), 0);
    if (length != 0) std::memcpy(bytes_.data() + at, data, length);
}

CommandFrameWriter& CommandFrameWriter::Int32(std::int32_t value) {
    const auto v = static_cast<std::uint32_t>(value);
    // Two's complement, big-endian: -1 is written as FF FF FF FF.
    const std::uint8_t be[4] = {static_cast<std::uint8_t>(v >> 24),
                                static_cast<std::uint8_t>(v >> 16),
                                static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
    Value(ValueType::Int32, 4, be, 4);
    return *this;
}

CommandFrameWriter& CommandFrameWriter::Int64(std::int64_t value) {
    const auto v = static_cast<std::uint64_t>(value);
    std::uint8_t be[8];
    for (int i = 0; i < 8; ++i) be[i] = static_cast<std::uint8_t>(v >> (56 - 8 * i));
    Value(ValueType::Int64, 8, be, 8);
    return *this;
}

CommandFrameWriter& CommandFrameWriter::Text(std::string_view text) {
    // The NUL comes from the zero padding: the value is the text plus one byte.
    Value(ValueType::Text, EncodedLength(text.size() + 1), text.data(), text.size());
    return *this;
}

CommandFrameWriter& CommandFrameWriter::PaddedText(std::string_view text) {
    // Drops the pad count: for abcd the encoded length is 8 rather than 11, while the value area
    // is still 8 bytes.
    const auto padded = static_cast<std::uint16_t>(PaddedLength(EncodedLength(text.size() + 1)));
    Value(ValueType::Text, padded, text.data(), text.size());
    return *this;
}

CommandFrameWriter& CommandFrameWriter::Binary(std::span<const std::uint8_t> data) {
    Value(ValueType::Binary, EncodedLength(data.size()), data.data(), data.size());
    return *this;
}

std::vector<std::uint8_t> CommandFrameWriter::Finish() && {
    // The parameter length counts from byte 8 and the header length from byte 4. Finish is
    // rvalue-qualified, which is why the Build functions move the writer after chaining calls.
    PutBE16(bytes_.data() + 6, bytes_.size() - kCommandHeaderSize);
    FinishHeader(bytes_);
    return std::move(bytes_);
}

std::vector<std::uint8_t> BuildCommand(SequenceCounters& seq, CommandKey key) {
    return CommandFrameWriter(seq.NextCommand(), key).Finish();
}

std::vector<std::uint8_t> BuildCommandInt(SequenceCounters& seq, CommandKey key,
                                          std::int32_t value) {
    return std::move(CommandFrameWriter(seq.NextCommand(), key).Int32(value)).Finish();
}

std::vector<std::uint8_t> BuildCommandInt2(SequenceCounters& seq, CommandKey key,
                                           std::int32_t first, std::int32_t second) {
    return std::move(CommandFrameWriter(seq.NextCommand(), key).Int32(first).Int32(second))
        .Finish();
}

std::vector<std::uint8_t> BuildCommandBinary(SequenceCounters& seq, CommandKey key,
                                             std::span<const std::uint8_t> data) {
    return std::move(CommandFrameWriter(seq.NextCommand(), key).Binary(data)).Finish();
}

std::vector<std::uint8_t> BuildTextCommand(SequenceCounters& seq, CommandKey key,
                                           std::string_view text) {
    return std::move(CommandFrameWriter(seq.NextCommand(), key).Text(text)).Finish();
}

std::vector<std::uint8_t> BuildTextWithData(SequenceCounters& seq, std::string_view text,
                                            std::span<const std::uint8_t> data) {
    const std::size_t size = kCommandHeaderSize + 4 + PaddedLength(EncodedLength(text.size() + 1)) +
                             4 + PaddedLength(EncodedLength(data.size()));
    // The size is checked before NextCommand runs, so a refused frame uses up no sequence number.
    // Text abc with 100 data bytes sizes to 120.
    if (size > kMaxTextDataFrame) return {};
    return std::move(CommandFrameWriter(seq.NextCommand(), CommandKey{5, 3, 0})
                         .PaddedText(text)
                         .Binary(data))
        .Finish();
}

std::vector<std::uint8_t> BuildWindowRequest(SequenceCounters& seq, std::uint16_t window) {
    // The window size goes in the count field, and the data sequence counter advances.
    return DataFrame(seq.NextData(), kDataWindowRequest, window, {});
}

std::vector<std::uint8_t> BuildDataFrame(SequenceCounters& seq,
                                         std::span<const std::uint8_t> data) {
    assert(data.size() <= kAreaWindow);
    return DataFrame(seq.NextData(), 0, static_cast<std::uint16_t>(data.size()), data);
}

}  // namespace vexor
