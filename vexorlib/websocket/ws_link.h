#pragma once
// The WebSocket protocol of one connection, independent of what carries its bytes (plain TCP or
// TLS): the opening handshake, wrapping outgoing payloads, reading incoming frames, and the
// answers the protocol itself requires (pong, close).

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "vexorlib/websocket/ws_frame.h"
#include "vexorlib/websocket/ws_handshake.h"

namespace vexor {

class WebSocketLink {
public:
    // What received bytes asked for, in order. The carrier acts on them after Receive returns,
    // so that a handler that closes the connection never pulls the reader from under itself.
    struct Action {
        enum class Kind {
            Upgraded,  // the opening reply was accepted
            Refused,   // the opening reply was not an upgrade; `status` is its HTTP status
            Message,   // a data message for the session
            Send,      // protocol bytes to send back (pong, close)
            Close,     // the connection is to be closed after the bytes sent so far
        } kind;
        std::vector<std::uint8_t> bytes;
        int status = 0;
    };

    // Starts a connection's handshake and returns the opening request to send.
    std::string StartHandshake(const std::string& host, const std::string& path);
    std::vector<Action> Receive(std::span<const std::uint8_t> bytes);
    // A binary message carrying `payload`.
    std::vector<std::uint8_t> Wrap(std::span<const std::uint8_t> payload) const;
    std::vector<std::uint8_t> CloseFrame() const;
    void Reset();

    bool upgraded() const { return state_ == State::Open; }
    const std::string& refusalReason() const { return upgrade_.reason(); }

private:
    enum class State { Idle, Handshake, Open, Closed };
    void ReadFrames(std::span<const std::uint8_t> bytes, std::vector<Action>& actions);

    State state_ = State::Idle;
    UpgradeReplyReader upgrade_;
    WebSocketReader reader_;
};

}  // namespace vexor
