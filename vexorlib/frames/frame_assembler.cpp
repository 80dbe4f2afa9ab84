/*
 * Reassembles frames from transport bytes with a small state machine. position_ counts the bytes
 * of the current frame held in buffer_. Split first fills the 4-byte header and checks it with
 * HeaderFits, then fills the body, and Feed hands out the frames that Split finished. Bad input is
 * skipped by dropping bytes and counting them in dropped_.
 */
#include "vexorlib/frames/frame_assembler.h"

#include <algorithm>
#include <cstring>

namespace vexor {

FrameAssembler::FrameAssembler(Mode mode, std::size_t capacity)
    : mode_(mode),
      capacity_(std::max(capacity, kFrameHeaderSize + kMinFrameLength)),
      buffer_(kFrameHeaderSize) {}

bool FrameAssembler::HeaderFits() const {
    const std::size_t length = ReadBE16(&buffer_[2]);
    return buffer_[0] == kFrameMagic && length >= kMinFrameLength &&
           kFrameHeaderSize + length <= capacity_;
}

void FrameAssembler::Feed(std::span<const std::uint8_t> bytes, const FrameHandler& onFrame) {
    // Frames are taken out whole before any is handled: a handler may dispatch events and so feed
    // more bytes from inside this call.
    std::vector<std::vector<std::uint8_t>> frames;
    Split(bytes, frames);
    for (const auto& frame : frames) onFrame(frame);
}

void FrameAssembler::Split(std::span<const std::uint8_t> bytes,
                           std::vector<std::vector<std::uint8_t>>& frames) {
    while (!bytes.empty()) {
        if (position_ == 0 && bytes[0] != kFrameMagic) {
            if (mode_ == Mode::Messages) {
                dropped_ += bytes.size();
                return;
            }
            // Skips to the next 0x50, or past the whole read if there is none, counting the
            // skipped bytes.
            const auto next = std::find(bytes.begin(), bytes.end(), kFrameMagic);
            dropped_ += static_cast<std::size_t>(next - bytes.begin());
            bytes = bytes.subspan(static_cast<std::size_t>(next - bytes.begin()));
            continue;
        }

        if (position_ < kFrameHeaderSize) {
            const std::size_t take = std::min(kFrameHeaderSize - position_, bytes.size());
            std::memcpy(&buffer_[position_], bytes.data(), take);
            position_ += take;
            bytes = bytes.subspan(take);
            // A header split across reads waits here for the next Feed, and position_ keeps its
            // place.
            if (position_ < kFrameHeaderSize) return;
            if (!HeaderFits()) {
                if (mode_ == Mode::Messages) {
                    dropped_ += position_ + bytes.size();
                    position_ = 0;
                    return;
                }
                // Resynchronise on the header bytes after the bad 0x50, then on the rest.
                std::uint8_t replay[kFrameHeaderSize - 1];
                std::memcpy(replay, &buffer_[1], sizeof replay);
                position_ = 0;
                ++dropped_;
                // Only the bad 0x50 counts as dropped. The three replayed bytes may hold the start
                // of the next frame, and position_ then carries on into the loop below.
                Split(replay, frames);
                continue;
            }
        }

        // A length field of 12 gives a total of 16 bytes.
        const std::size_t total = kFrameHeaderSize + ReadBE16(&buffer_[2]);
        if (buffer_.size() < total) buffer_.resize(total);
        const std::size_t take = std::min(total - position_, bytes.size());
        std::memcpy(&buffer_[position_], bytes.data(), take);
        position_ += take;
        bytes = bytes.subspan(take);
        if (position_ == total) {
            position_ = 0;
            // A copy is emitted, so buffer_ can be reused for the next frame at once.
            frames.emplace_back(buffer_.begin(),
                                buffer_.begin() + static_cast<std::ptrdiff_t>(total));
        }
    }
}

}  // namespace vexor
