// The device's outgoing side: applies the message faults and holds messages until they are due.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "tests/devsim/faults.h"
#include "tests/devsim/wire_format.h"

namespace devsim {

class Outbox {
  public:
    using SendFn = std::function<void(Bytes)>;
    using CloseFn = std::function<void()>;

    // Frames gathered between Flush calls leave together (the coalesce fault works on them).
    void AddFrame(Bytes frame, const Faults& faults);
    // A close travels behind the frames queued before it.
    void AddClose();
    // Queues what was gathered with due time now + delay, then releases what is due.
    void Flush(uint64_t now_ms, const Faults& faults, const SendFn& send, const CloseFn& close);
    void Release(uint64_t now_ms, const SendFn& send, const CloseFn& close);
    std::optional<uint64_t> NextDue() const;
    void Clear();

    uint64_t frames_counted() const { return frames_counted_; }

  private:
    struct Item {
        uint64_t due_ms;
        Bytes bytes;
        bool is_close;
    };

    std::vector<Bytes> gathered_;
    bool close_gathered_ = false;
    std::deque<Item> queue_;
    uint64_t frames_counted_ = 0;
    bool releasing_ = false;
};

}  // namespace devsim
