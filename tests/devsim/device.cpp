/*
 * Simulates the device end of the framed protocol. Receive hands raw host bytes to the assembler,
 * which calls OnFrame once per complete frame, and OnFrame routes commands and data frames either
 * to handlers or to the built-in area read and write transfers. Starting either transfer drops
 * both, so at most one of read_ and write_ is live at a time. Every outgoing frame passes through
 * SendFrame into the outbox, which applies the faults and holds messages until Receive or SendText
 * flushes them or AdvanceTo releases them. Once closed_ is set, no input is taken until Reset.
 */
#include "tests/devsim/device.h"

#include <algorithm>
#include <utility>

namespace devsim {
namespace {

// Groups of the built-in area commands. OnCommand looks up a handler for the same group/sub/sub2
// first, and a handler wins over these.
constexpr uint8_t kAreaReadGroup = 3;
constexpr uint8_t kAreaWriteGroup = 4;

}  // namespace

void Device::Receive(const uint8_t* p, size_t n) {
    // A closed device drops input outright; nothing is kept for after Reset.
    if (closed_) return;
    // A Receive made while frames are being handled, from a handler or a callback, only queues its
    // bytes. They are pushed after the current input, so frames stay in arrival order.
    if (in_receive_) {
        deferred_input_.insert(deferred_input_.end(), p, p + n);
        return;
    }
    in_receive_ = true;
    auto sink = [this](const uint8_t* frame, size_t size) { OnFrame(frame, size); };
    assembler_.Push(p, n, sink);
    // Bytes queued during this loop go into a fresh deferred_input_ and are taken on the next
    // pass. A close stops the loop.
    while (!deferred_input_.empty() && !closed_) {
        Bytes more;
        more.swap(deferred_input_);
        assembler_.Push(more.data(), more.size(), sink);
    }
    // Anything still queued when a close stopped the loop is discarded here.
    deferred_input_.clear();
    in_receive_ = false;
    // Replies to everything just processed leave in one flush after all the input. The coalesce
    // fault therefore sees every frame this input produced together.
    outbox_.Flush(now_ms_, faults, send, close);
}

void Device::AdvanceTo(uint64_t now_ms) {
    // The clock never runs backwards: AdvanceTo(900) after 1000 keeps 1000 and releases only what
    // is already due.
    now_ms_ = std::max(now_ms_, now_ms);
    outbox_.Release(now_ms_, send, close);
}

void Device::SetArea(uint8_t sub, uint8_t sub2, Bytes bytes) {
    areas_[{sub, sub2}] = std::move(bytes);
}

void Device::RemoveArea(uint8_t sub, uint8_t sub2) {
    areas_.erase({sub, sub2});
}

const Bytes* Device::Written(uint8_t sub, uint8_t sub2) const {
    auto it = written_.find({sub, sub2});
    return it == written_.end() ? nullptr : &it->second;
}

void Device::SetHandler(uint8_t group, uint8_t sub, uint8_t sub2, Handler handler) {
    handlers_[{group, sub, sub2}] = std::move(handler);
}

void Device::SendText(FrameType type, std::string_view text) {
    if (closed_) return;
    // Four bytes the host does not interpret, the text, its NUL; cut to what one frame holds.
    const size_t length = std::min(text.size(), kMaxFrameBody - 5);
    Bytes body(4 + length + 1, 0);
    std::copy_n(text.begin(), length, body.begin() + 4);
    SendFrame(type, body);
    // Inside Receive, the flush at the end of Receive sends this frame along with the replies.
    if (!in_receive_) outbox_.Flush(now_ms_, faults, send, close);
}

void Device::Reset() {
    assembler_.Reset();
    outbox_.Clear();
    read_.reset();
    write_.reset();
    // Sequence counters restart at 0 for every frame type, as on a fresh link.
    std::fill(std::begin(seq_), std::end(seq_), uint8_t{0});
    closed_ = false;
    close_after_reply_ = false;
    deferred_input_.clear();
    stats_ = Stats{};
}

Stats Device::stats() const {
    Stats s = stats_;
    // discarded_bytes lives in the assembler, so it is merged in on every call instead of being
    // kept in stats_.
    s.discarded_bytes = assembler_.discarded_bytes();
    return s;
}

void Device::OnFrame(const uint8_t* frame, size_t size) {
    if (closed_) return;
    ++stats_.frames_received;
    // The frame type is the high nibble of the header's second byte. The low nibble is the
    // sender's sequence number, which the device does not check.
    const auto type = static_cast<FrameType>(frame[1] >> 4);
    const uint8_t* body = frame + kHeaderSize;
    const size_t body_size = size - kHeaderSize;
    switch (type) {
        case FrameType::kCommand:
            OnCommand(body, body_size);
            break;
        case FrameType::kData:
            OnData(body, body_size);
            break;
        default:
            ++stats_.unexpected_frames;  // the host has no business sending text frames
            break;
    }
}

void Device::OnCommand(const uint8_t* body, size_t size) {
    // Commands carry no flags, and their parameter length covers the rest of the frame exactly.
    const uint8_t flags = body[0] >> 4;
    // The parameter length is big-endian. A command body of 12 bytes must declare exactly 8.
    const uint16_t param_length = ReadBe16(body + 2);
    if (flags != 0 || param_length != size - 4) {
        ++stats_.bad_frames;
        return;
    }
    // Parameters whose encoding does not parse count as a bad frame and get no reply.
    auto params = ParseParams(body + 4, param_length);
    if (!params) {
        ++stats_.bad_frames;
        return;
    }
    // The group is the low nibble of body[0], whose high nibble held the flags checked above. Sub
    // and sub2 share body[1], high and low nibble.
    Command cmd{static_cast<uint8_t>(body[0] & 0x0F), static_cast<uint8_t>(body[1] >> 4),
                static_cast<uint8_t>(body[1] & 0x0F), std::move(*params)};

    auto handler = handlers_.find({cmd.group, cmd.sub, cmd.sub2});
    if (handler != handlers_.end()) {
        // A handler that returns nothing leaves the command unanswered. CloseAfterReply called
        // inside the handler is acted on only after its reply is queued, so the close leaves
        // behind the reply.
        if (auto reply = handler->second(cmd)) SendReply(cmd.group, cmd.sub, cmd.sub2, *reply);
        if (close_after_reply_) {
            close_after_reply_ = false;
            CloseConnection();
        }
        return;
    }
    if (cmd.group == kAreaReadGroup) {
        StartRead(cmd);
    } else if (cmd.group == kAreaWriteGroup) {
        StartWrite(cmd);
    } else {
        // A command with neither a handler nor a built-in meaning is counted and gets no reply.
        ++stats_.unexpected_frames;
    }
}

void Device::OnData(const uint8_t* body, size_t size) {
    const uint16_t n = ReadBe16(body + 2);
    // A window request is the mark, a zero and exactly four bytes, with n as the window. A data
    // frame is two zero bytes and a count that matches the rest, so 5 data bytes need a body of 9.
    if (body[0] == kWindowRequestMark && body[1] == 0 && size == 4) {
        OnWindowRequest(n);
    } else if (body[0] == 0 && body[1] == 0 && size == 4u + n) {
        OnDataBytes(body + 4, n);
    } else {
        ++stats_.bad_frames;
    }
}

// Both transfers are dropped first, so a read command in the middle of a read restarts from offset
// 0.
void Device::StartRead(const Command& cmd) {
    read_.reset();
    write_.reset();
    auto area = areas_.find({cmd.sub, cmd.sub2});
    if (area == areas_.end()) {
        // The refusal goes out at once through SendReply rather than SendFinal, so the final-reply
        // faults leave its value untouched. read_ stays empty, and the window request that follows
        // is ignored.
        SendReply(cmd.group, cmd.sub, cmd.sub2, Reply::Int(kAbsentAreaValue, true));
        return;
    }
    // Nothing is sent until the first window request arrives.
    read_ = ReadTransfer{cmd.sub, cmd.sub2, area->second, 0, 0};
}

void Device::OnWindowRequest(uint16_t window) {
    // The host follows every read command with a window request, even one refused as absent, and
    // a host that gave up on a read may still send one; neither is a fault.
    if (!read_) return;
    // A zero window counts as bad, but the transfer is kept.
    if (window == 0) {
        ++stats_.bad_frames;
        return;
    }
    // The check uses the data frames already sent. With close_after_data_frames = 1, the first
    // window gets a data frame and the second closes instead.
    if (CloseDue(read_->data_frames)) return;
    ReadTransfer& r = *read_;
    if (r.offset < r.data.size()) {
        // With 20000 bytes and a window of 8192, the chunks are 8192, 8192 and 3616. kMaxDataChunk
        // caps a window of 0xFFFF so that the frame still fits.
        const size_t chunk = std::min({size_t{window}, r.data.size() - r.offset, kMaxDataChunk});
        Bytes body{0, 0};
        AppendBe16(body, static_cast<uint16_t>(chunk));
        const auto from = r.data.begin() + static_cast<ptrdiff_t>(r.offset);
        body.insert(body.end(), from, from + static_cast<ptrdiff_t>(chunk));
        SendFrame(FrameType::kData, body);
        r.offset += chunk;
        ++r.data_frames;
        return;
    }
    // Once all bytes are out, and at once for an empty area, the next request gets the final
    // total. For 20000 bytes that is the fourth request. done is moved out because read_.reset()
    // destroys r.
    const ReadTransfer done = std::move(r);
    read_.reset();
    SendFinal(kAreaReadGroup, done.sub, done.sub2, done.data.size(), false);
}

void Device::StartWrite(const Command& cmd) {
    read_.reset();
    write_.reset();
    WriteTransfer w{cmd.sub, cmd.sub2, std::nullopt, {}, 0, false};
    // The optional first parameter declares the total. Without it, the write ends only on a
    // zero-byte data frame or on overflow.
    if (!cmd.params.empty()) {
        auto total = cmd.params.front().AsInt32();
        // A first parameter that is not a 32-bit integer, or is negative, counts as bad. No
        // transfer starts and nothing is sent.
        if (!total || *total < 0) {
            ++stats_.bad_frames;
            return;
        }
        w.expected = static_cast<uint32_t>(*total);
        // A declared total above the capacity is refused before any data: error flag, total 0, and
        // no window request.
        if (*w.expected > write_capacity_) {
            SendFinal(kAreaWriteGroup, cmd.sub, cmd.sub2, 0, true);
            return;
        }
    }
    write_ = std::move(w);
    // With close_after_data_frames at 0, the link closes here, before the first window request.
    if (CloseDue(0)) return;
    SendWindowRequest(kWriteWindow);
}

void Device::OnDataBytes(const uint8_t* data, uint16_t n) {
    if (!write_) {
        ++stats_.unexpected_frames;
        return;
    }
    WriteTransfer& w = *write_;
    // Oversized data is only counted; it is still stored.
    if (n > kWriteWindow) ++stats_.oversized_data;
    // Once the capacity would be exceeded, this frame's bytes are dropped and the write ends. With
    // capacity 16, chunks of 10 and then 10 end with the first 10 kept.
    if (w.data.size() + n > write_capacity_) {
        w.overflow = true;
    } else {
        w.data.insert(w.data.end(), data, data + n);
    }
    // Zero-byte frames count too, both for the close fault and here.
    ++w.data_frames;
    if (CloseDue(w.data_frames)) return;
    // With a declared 20000 and chunks of 8192, 8192 and 3616, data reaches 20000 after the third
    // chunk and the write finishes without another window request.
    if (n == 0 || w.overflow || (w.expected && w.data.size() >= *w.expected)) {
        FinishWrite();
    } else {
        SendWindowRequest(kWriteWindow);
    }
}

void Device::FinishWrite() {
    // The transfer is cleared before any callback or reply, so a later data frame counts as
    // unexpected.
    WriteTransfer done = std::move(*write_);
    write_.reset();
    if (done.overflow) {
        // After an overflow, the reported total is the bytes kept before it.
        SendFinal(kAreaWriteGroup, done.sub, done.sub2, done.data.size(), true);
        return;
    }
    // A refused write leaves any earlier entry in written_ untouched.
    if (accept_write && !accept_write(done.sub, done.sub2, done.data)) {
        SendFinal(kAreaWriteGroup, done.sub, done.sub2, 0, true);
        return;
    }
    const size_t total = done.data.size();
    // This replaces any earlier write to the same area. stored refers into the map, so on_written
    // sees the kept bytes.
    const Bytes& stored = written_[{done.sub, done.sub2}] = std::move(done.data);
    if (on_written) on_written(done.sub, done.sub2, stored);
    SendFinal(kAreaWriteGroup, done.sub, done.sub2, total, false);
}

void Device::SendReply(uint8_t group, uint8_t sub, uint8_t sub2, const Reply& reply) {
    Bytes params;
    for (const Param& p : reply.params) AppendParam(params, p);
    // A reply too large for a frame is dropped without a trace: no frame and no stat.
    if (params.size() > kMaxFrameBody - 4) return;  // a handler's reply no frame can hold
    Bytes body;
    // The error flag shares the group's byte, so group 3 with the flag goes out as 0x23.
    body.push_back(static_cast<uint8_t>((group & 0x0F) | (reply.error ? kReplyErrorFlag : 0)));
    body.push_back(static_cast<uint8_t>(((sub & 0x0F) << 4) | (sub2 & 0x0F)));
    AppendBe16(body, static_cast<uint16_t>(params.size()));
    body.insert(body.end(), params.begin(), params.end());
    SendFrame(FrameType::kCommand, body);
}

void Device::SendFinal(uint8_t group, uint8_t sub, uint8_t sub2, size_t total, bool error) {
    const auto value =
        static_cast<int32_t>(static_cast<int64_t>(total) + faults.final_total_offset);
    // The error fault flags every final reply, including successful ones.
    SendReply(group, sub, sub2, Reply::Int(value, error || faults.error_on_final));
}

void Device::SendWindowRequest(uint16_t window) {
    Bytes body{kWindowRequestMark, 0};
    AppendBe16(body, window);
    SendFrame(FrameType::kData, body);
}

void Device::SendFrame(FrameType type, const Bytes& body) {
    // Each frame type has its own counter, indexed by its nibble, so commands and data count
    // separately.
    uint8_t& seq = seq_[static_cast<uint8_t>(type) & 0x0F];
    outbox_.AddFrame(BuildFrame(type, seq, body), faults);
    // The counter advances even for a frame the drop fault discards, which leaves a gap in the
    // sequence. It wraps from 15 to 0.
    seq = static_cast<uint8_t>((seq + 1) & 0x0F);
}

bool Device::CloseDue(uint32_t data_frames) {
    // An unset fault never closes. Otherwise the link closes once the count reaches the threshold.
    if (!faults.close_after_data_frames || data_frames < *faults.close_after_data_frames) {
        return false;
    }
    CloseConnection();
    return true;
}

void Device::CloseConnection() {
    closed_ = true;
    read_.reset();
    write_.reset();
    // The close is queued behind frames already in the outbox, so a delayed frame still leaves
    // before the harness's close is called.
    outbox_.AddClose();
}

}  // namespace devsim
