// The WebSocket protocol as the device serves it: the opening handshake and client frames in,
// server frames out. Written from the device's side; shares nothing with the library's code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tests/devsim/wire_format.h"

namespace devsim {

enum class WsOpcode : uint8_t {
    kContinuation = 0,
    kText = 1,
    kBinary = 2,
    kClose = 8,
    kPing = 9,
    kPong = 10,
};

// Sec-WebSocket-Accept for a client's Sec-WebSocket-Key.
std::string WsAcceptFor(std::string_view key);

// The client's opening request, collected until its blank line.
class WsRequestReader {
  public:
    // A request longer than this is refused.
    static constexpr size_t kMaxRequest = 8192;
    enum class State { kIncomplete, kComplete, kBad };

    // Takes bytes; once complete, the bytes after the blank line are in rest().
    State Feed(const uint8_t* p, size_t n);
    const std::string& key() const { return key_; }
    const std::string& path() const { return path_; }
    const Bytes& rest() const { return rest_; }

  private:
    State Parse();

    std::string text_;
    std::string key_;
    std::string path_;
    Bytes rest_;
    State state_ = State::kIncomplete;
};

// "HTTP/1.1 101" with the accept value, our subprotocol and nothing else.
std::string WsUpgradeReply(std::string_view key);
// The refusal of a device that takes no session now.
std::string WsRefusalReply();

// One server frame (never masked): FIN, opcode, the shortest length form.
Bytes WsServerFrame(WsOpcode opcode, const uint8_t* payload, size_t n, bool fin = true);
inline Bytes WsServerFrame(WsOpcode opcode, const Bytes& payload, bool fin = true) {
    return WsServerFrame(opcode, payload.data(), payload.size(), fin);
}

struct WsFrame {
    bool fin = true;
    WsOpcode opcode = WsOpcode::kBinary;
    bool masked = false;
    Bytes payload;  // unmasked
};

// Client frames out of a byte stream. Masked and unmasked frames are both taken.
class WsFrameReader {
  public:
    // A frame announcing more payload than this makes the stream bad.
    static constexpr uint64_t kMaxPayload = 1u << 20;

    void Feed(const uint8_t* p, size_t n);
    // The next whole frame, if one is in; bad() once the stream cannot be read on.
    std::optional<WsFrame> Next();
    bool bad() const { return bad_; }
    size_t buffered() const { return buffer_.size() - start_; }

  private:
    Bytes buffer_;
    size_t start_ = 0;  // bytes of buffer_ already taken
    bool bad_ = false;
};

}  // namespace devsim
