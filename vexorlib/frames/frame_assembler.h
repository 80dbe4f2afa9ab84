#pragma once
// Turns received bytes into whole frames, however the transport split or joined them.
//
// A frame starts with 0x50 and a length that fits the buffer; anything else is not parsed as
// frames: on a message transport the rest of that message is dropped, on a byte stream the bytes
// up to the next 0x50.

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "vexorlib/frames/frame_format.h"

namespace vexor {

class FrameAssembler {
  public:
    enum class Mode { Messages, Stream };
    using FrameHandler = std::function<void(std::span<const std::uint8_t>)>;

    explicit FrameAssembler(Mode mode, std::size_t capacity = kMaxFrameSize);

    void SetMode(Mode mode) { mode_ = mode; }
    // One call per transport message (Messages) or per read (Stream).
    void Feed(std::span<const std::uint8_t> bytes, const FrameHandler& onFrame);
    void Reset() { position_ = 0; }

    std::size_t capacity() const { return capacity_; }
    std::size_t buffered() const { return position_; }
    std::uint64_t droppedBytes() const { return dropped_; }

  private:
    void Split(std::span<const std::uint8_t> bytes, std::vector<std::vector<std::uint8_t>>& frames);
    // Returns false when the header just completed is not a frame's.
    bool HeaderFits() const;

    Mode mode_;
    std::size_t capacity_;
    // The frame being assembled; it grows to the longest frame seen, never past the capacity.
    std::vector<std::uint8_t> buffer_;
    std::size_t position_ = 0;
    std::uint64_t dropped_ = 0;
};

}  // namespace vexor
