// One simulated device speaking the binary frame protocol: area reads (group 3) and area writes
// (group 4) built in, other commands answered by handlers, faults applied on the way out.
//
// Not thread-safe; the harness feeds input, advances the clock and takes output on one thread.
// Callbacks (send, close, on_written, handlers) may feed the device again, but must not destroy
// it, reset it or replace a handler.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string_view>
#include <tuple>
#include <vector>

#include "tests/devsim/faults.h"
#include "tests/devsim/frame_assembler.h"
#include "tests/devsim/outbox.h"
#include "tests/devsim/wire_format.h"

namespace devsim {

struct Command {
    uint8_t group = 0;
    uint8_t sub = 0;
    uint8_t sub2 = 0;
    std::vector<Param> params;
};

struct Reply {
    bool error = false;  // sets the error flag in the reply's group byte
    std::vector<Param> params;

    static Reply Int(int32_t v, bool error = false) { return Reply{error, {IntParam(v)}}; }
    static Reply Ack() { return Reply{}; }
};

// Returns the reply to send, or nothing to leave the command unanswered.
using Handler = std::function<std::optional<Reply>(const Command&)>;

// What the device saw of the host's behaviour; a correct host leaves the last four at 0.
struct Stats {
    uint64_t frames_received = 0;
    uint64_t discarded_bytes = 0;    // not part of any frame
    uint64_t bad_frames = 0;         // well delimited but malformed
    uint64_t unexpected_frames = 0;  // no handler, or data bytes outside an area write
    uint64_t oversized_data = 0;     // data frames larger than the window the device asked for
};

class Device {
  public:
    // The window the device asks for in area writes.
    static constexpr uint16_t kWriteWindow = 8192;
    // An absent area is answered with the error flag and this value.
    static constexpr int32_t kAbsentAreaValue = 16;
    static constexpr size_t kDefaultWriteCapacity = 16u << 20;

    // Outgoing messages: one call is one transport message.
    std::function<void(Bytes)> send;
    // The close fault: the harness drops the connection.
    std::function<void()> close;
    // Called when an area write has been taken whole, before its final reply leaves.
    std::function<void(uint8_t sub, uint8_t sub2, const Bytes& bytes)> on_written;
    // Asked before an area write is kept; false refuses it: nothing is stored and the final
    // reply carries the error flag and a total of 0.
    std::function<bool(uint8_t sub, uint8_t sub2, const Bytes& bytes)> accept_write;
    Faults faults;

    // Bytes from the host, split or joined in any way.
    void Receive(const uint8_t* p, size_t n);
    void Receive(const Bytes& bytes) { Receive(bytes.data(), bytes.size()); }

    // The device clock in ms; messages held by the delay fault leave once it reaches their time.
    void AdvanceTo(uint64_t now_ms);
    std::optional<uint64_t> NextDue() const { return outbox_.NextDue(); }

    void SetArea(uint8_t sub, uint8_t sub2, Bytes bytes);  // served by 3/sub/sub2
    void RemoveArea(uint8_t sub, uint8_t sub2);
    const Bytes* Written(uint8_t sub, uint8_t sub2) const;  // taken by 4/sub/sub2
    // An area write larger than this ends with an error-flagged final reply and stores nothing.
    void SetWriteCapacity(size_t bytes) { write_capacity_ = bytes; }

    // Takes precedence over the built-in area commands for the same group/sub/sub2.
    void SetHandler(uint8_t group, uint8_t sub, uint8_t sub2, Handler handler);

    // Called from a handler: the link ends once the handler's reply has left, as when the device
    // restarts (the harness's close is called as for the close fault).
    void CloseAfterReply() { close_after_reply_ = true; }

    // An unsolicited output or firmware-log text frame.
    void SendText(FrameType type, std::string_view text);

    // A new connection: forgets partial input, transfers, sequence counters, queued output, the
    // frame count of the faults, the closed state and the stats. Areas, writes, handlers and
    // faults stay.
    void Reset();

    bool closed() const { return closed_; }
    // No part of a frame is waiting for the rest.
    bool between_frames() const { return assembler_.buffered() == 0; }
    Stats stats() const;

  private:
    using Key = std::tuple<uint8_t, uint8_t, uint8_t>;

    struct ReadTransfer {
        uint8_t sub = 0, sub2 = 0;
        Bytes data;
        size_t offset = 0;
        uint32_t data_frames = 0;
    };
    struct WriteTransfer {
        uint8_t sub = 0, sub2 = 0;
        std::optional<uint32_t> expected;
        Bytes data;
        uint32_t data_frames = 0;
        bool overflow = false;
    };

    void OnFrame(const uint8_t* frame, size_t size);
    void OnCommand(const uint8_t* body, size_t size);
    void OnData(const uint8_t* body, size_t size);
    void StartRead(const Command& cmd);
    void StartWrite(const Command& cmd);
    void OnWindowRequest(uint16_t window);
    void OnDataBytes(const uint8_t* data, uint16_t n);
    void FinishWrite();
    void SendReply(uint8_t group, uint8_t sub, uint8_t sub2, const Reply& reply);
    void SendFinal(uint8_t group, uint8_t sub, uint8_t sub2, size_t total, bool error);
    void SendWindowRequest(uint16_t window);
    void SendFrame(FrameType type, const Bytes& body);
    bool CloseDue(uint32_t data_frames);
    void CloseConnection();

    FrameAssembler assembler_;
    Outbox outbox_;
    std::map<Key, Handler> handlers_;
    std::map<std::pair<uint8_t, uint8_t>, Bytes> areas_;
    std::map<std::pair<uint8_t, uint8_t>, Bytes> written_;
    std::optional<ReadTransfer> read_;
    std::optional<WriteTransfer> write_;
    size_t write_capacity_ = kDefaultWriteCapacity;
    uint8_t seq_[16] = {};  // one counter per frame type
    uint64_t now_ms_ = 0;
    bool closed_ = false;
    bool close_after_reply_ = false;
    bool in_receive_ = false;
    Bytes deferred_input_;  // fed from inside a handler; taken once the current input is done
    Stats stats_;
};

}  // namespace devsim
