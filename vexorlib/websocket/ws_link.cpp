/*
 * Drives one connection through Idle, Handshake, Open and Closed. StartHandshake comes first: it
 * makes the key, arms the reply reader with the matching accept value and clears the frame reader.
 * Receive routes bytes by state, to the reply reader during the handshake and to the frame reader
 * once open, and returns what the carrier must do as Action entries; bytes that arrive in Idle or
 * Closed are dropped.
 */
#include "vexorlib/websocket/ws_link.h"

namespace vexor {

std::string WebSocketLink::StartHandshake(const std::string& host, const std::string& path) {
    const std::string key = MakeWebSocketKey();
    upgrade_ = UpgradeReplyReader(WebSocketAccept(key));
    reader_.Reset();
    state_ = State::Handshake;
    return BuildOpeningRequest(host, path, key);
}

void WebSocketLink::Reset() {
    state_ = State::Idle;
    upgrade_ = UpgradeReplyReader();
    reader_.Reset();
}

std::vector<std::uint8_t> WebSocketLink::Wrap(std::span<const std::uint8_t> payload) const {
    return BuildClientFrame(WsOpcode::Binary, payload, RandomMaskKey());
}

std::vector<std::uint8_t> WebSocketLink::CloseFrame() const {
    return BuildClientCloseFrame(kWsCloseNormal, RandomMaskKey());
}

std::vector<WebSocketLink::Action> WebSocketLink::Receive(std::span<const std::uint8_t> bytes) {
    std::vector<Action> actions;
    switch (state_) {
        case State::Handshake: {
            std::vector<std::uint8_t> leftover;
            const auto result = upgrade_.Feed(bytes, leftover);
            if (result == UpgradeReplyReader::Result::NeedMore) break;
            if (result == UpgradeReplyReader::Result::Refused) {
                state_ = State::Closed;
                // statusCode stays 0 when the reply was refused for being too long or not HTTP.
                actions.push_back({Action::Kind::Refused, {}, upgrade_.statusCode()});
                break;
            }
            state_ = State::Open;
            actions.push_back({Action::Kind::Upgraded, {}});
            // Bytes after the reply head are already frames, so they are read in the same call,
            // their actions following Upgraded.
            ReadFrames(leftover, actions);
            break;
        }
        case State::Open:
            ReadFrames(bytes, actions);
            break;
        case State::Idle:
        case State::Closed:
            break;
    }
    return actions;
}

void WebSocketLink::ReadFrames(std::span<const std::uint8_t> bytes, std::vector<Action>& actions) {
    const WebSocketReader::Events events{
        [&](std::span<const std::uint8_t> message) {
            actions.push_back({Action::Kind::Message, {message.begin(), message.end()}});
        },
        [&](std::span<const std::uint8_t> ping) {
            // A ping is answered with a pong carrying the same payload; each outgoing frame gets a
            // fresh mask key.
            actions.push_back({Action::Kind::Send, BuildClientFrame(WsOpcode::Pong, ping, RandomMaskKey())});
        },
        [&](std::uint16_t code) {
            // Echo the peer's close, then end the connection.
            const std::uint16_t echo = code == 1005 ? kWsCloseNormal : code;
            // Code 1005 is swapped for kWsCloseNormal before the close is echoed.
            actions.push_back({Action::Kind::Send, BuildClientCloseFrame(echo, RandomMaskKey())});
            actions.push_back({Action::Kind::Close, {}});
            state_ = State::Closed;
        },
        [&](std::uint16_t closeCode, const char*) {
            actions.push_back({Action::Kind::Send, BuildClientCloseFrame(closeCode, RandomMaskKey())});
            actions.push_back({Action::Kind::Close, {}});
            // Setting Closed makes later Receive calls ignore their bytes.
            state_ = State::Closed;
        }};
    reader_.Feed(bytes, events);
}

}  // namespace vexor
