/*
 * Reassembles frames from host bytes however they were chunked. Push copies input into a buffer
 * capped at kMaxFrameSize and calls Drain after each copy. Drain hands every complete frame to the
 * sink, skips bytes that cannot start a frame, and compacts the rest so the next Push continues
 * the partial frame.
 */
#include "tests/devsim/frame_assembler.h"

#include <algorithm>

#include "tests/devsim/wire_format.h"

namespace devsim {

void FrameAssembler::Push(const uint8_t* p, size_t n, const FrameSink& sink) {
    // Drain leaves less than one whole frame behind, so every round takes at least one byte.
    while (n > 0) {
        const size_t take = std::min(n, kMaxFrameSize - buffer_.size());
        buffer_.insert(buffer_.end(), p, p + take);
        p += take;
        n -= take;
        Drain(sink);
    }
}

void FrameAssembler::Drain(const FrameSink& sink) {
    size_t at = 0;
    while (at < buffer_.size()) {
        if (buffer_[at] != kFrameMark) {
            auto mark =
                std::find(buffer_.begin() + static_cast<ptrdiff_t>(at), buffer_.end(), kFrameMark);
            const auto next = static_cast<size_t>(mark - buffer_.begin());
            discarded_ += next - at;
            at = next;
            continue;
        }
        // The header is not yet whole, so the partial frame is kept for the next Push.
        if (buffer_.size() - at < kHeaderSize) break;
        const size_t body = ReadBe16(&buffer_[at + 2]);
        // A length under 4 cannot be a frame. Only this mark byte is skipped, so a later mark
        // inside it is still found.
        if (body < 4) {
            ++discarded_;
            ++at;
            continue;
        }
        if (buffer_.size() - at < kHeaderSize + body) break;
        sink(&buffer_[at], kHeaderSize + body);
        at += kHeaderSize + body;
    }
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<ptrdiff_t>(at));
}

}  // namespace devsim
