// Cuts the host's byte stream into frames, whatever way it was split or joined in transit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace devsim {

class FrameAssembler {
  public:
    // Whole frames, header included; the pointer is valid only during the call.
    using FrameSink = std::function<void(const uint8_t* frame, size_t size)>;

    // Holds at most one partial frame (kMaxFrameSize bytes). Bytes before a 0x50 mark, and a mark
    // whose length is below the 4-byte minimum, are discarded up to the next mark.
    void Push(const uint8_t* p, size_t n, const FrameSink& sink);
    void Reset() {
        buffer_.clear();
        discarded_ = 0;
    }

    size_t buffered() const { return buffer_.size(); }
    uint64_t discarded_bytes() const { return discarded_; }

  private:
    void Drain(const FrameSink& sink);

    std::vector<uint8_t> buffer_;
    uint64_t discarded_ = 0;
};

}  // namespace devsim
