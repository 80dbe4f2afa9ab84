/*
 * Models the device's transmit path in two stages. AddFrame and AddClose gather output, and the
 * drop and duplicate faults apply by a running frame count. Flush turns the gathered frames into
 * timed messages using the coalesce, split and delay faults, and Release sends whatever is due in
 * queue order. A released close empties the rest of the queue, so nothing queued behind it is
 * sent.
 */
#include "tests/devsim/outbox.h"

#include <algorithm>

namespace devsim {

void Outbox::AddFrame(Bytes frame, const Faults& faults) {
    // Nothing added after a close is counted or sent.
    if (close_gathered_) return;
    ++frames_counted_;
    if (frames_counted_ == faults.drop_nth) return;
    // The copy is pushed first, so the frame appears twice back to back.
    if (frames_counted_ == faults.duplicate_nth) gathered_.push_back(frame);
    gathered_.push_back(std::move(frame));
}

void Outbox::AddClose() {
    close_gathered_ = true;
}

void Outbox::Flush(uint64_t now_ms, const Faults& faults, const SendFn& send,
                   const CloseFn& close) {
    const uint64_t due = now_ms + faults.delay_ms;
    // With coalesce 3 and 7 gathered frames, the messages hold 3, 3 and 1 frames.
    const size_t per_message = std::max<uint32_t>(faults.coalesce, 1);
    for (size_t i = 0; i < gathered_.size(); i += per_message) {
        Bytes message;
        for (size_t j = i; j < std::min(i + per_message, gathered_.size()); ++j) {
            message.insert(message.end(), gathered_[j].begin(), gathered_[j].end());
        }
        if (faults.split_at > 0 && message.size() > faults.split_at) {
            const auto cut = message.begin() + static_cast<ptrdiff_t>(faults.split_at);
            queue_.push_back(Item{due, Bytes(message.begin(), cut), false});
            queue_.push_back(Item{due, Bytes(cut, message.end()), false});
        } else {
            queue_.push_back(Item{due, std::move(message), false});
        }
    }
    gathered_.clear();
    if (close_gathered_) {
        queue_.push_back(Item{due, {}, true});
        close_gathered_ = false;
    }
    Release(now_ms, send, close);
}

void Outbox::Release(uint64_t now_ms, const SendFn& send, const CloseFn& close) {
    // A callback may feed the device again; the outer loop then sends what that queued, in order.
    if (releasing_) return;
    releasing_ = true;
    while (!queue_.empty() && queue_.front().due_ms <= now_ms) {
        Item item = std::move(queue_.front());
        queue_.pop_front();
        if (item.is_close) {
            // Dropping what is left models a closed connection: later items are never delivered.
            queue_.clear();
            if (close) close();
        } else if (send) {
            send(std::move(item.bytes));
        }
    }
    releasing_ = false;
}

std::optional<uint64_t> Outbox::NextDue() const {
    if (queue_.empty()) return std::nullopt;
    return queue_.front().due_ms;
}

void Outbox::Clear() {
    gathered_.clear();
    close_gathered_ = false;
    queue_.clear();
    frames_counted_ = 0;
}

}  // namespace devsim
