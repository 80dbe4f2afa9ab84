#pragma once
// WebSocket framing (RFC 6455) from the client's side: frames we send are always masked with a
// fresh key; frames we receive are reassembled into messages, control frames kept apart.

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace vexor {

enum class WsOpcode : std::uint8_t {
    Continuation = 0x0,
    Text = 0x1,
    Binary = 0x2,
    Close = 0x8,
    Ping = 0x9,
    Pong = 0xA,
};

// Close codes we send.
inline constexpr std::uint16_t kWsCloseNormal = 1000;
inline constexpr std::uint16_t kWsCloseProtocolError = 1002;
inline constexpr std::uint16_t kWsCloseTooBig = 1009;

using WsMaskKey = std::array<std::uint8_t, 4>;
WsMaskKey RandomMaskKey();

// One final frame with the payload masked by `key`.
std::vector<std::uint8_t> BuildClientFrame(WsOpcode opcode, std::span<const std::uint8_t> payload,
                                           const WsMaskKey& key);
std::vector<std::uint8_t> BuildClientCloseFrame(std::uint16_t code, const WsMaskKey& key);

// Reads the server's byte stream. Data messages (possibly fragmented) are delivered whole;
// control frames are reported separately. Anything that breaks the protocol, or a message
// larger than the reader's capacity, is reported once as a failure with the close code to send;
// the reader then ignores further input until Reset().
class WebSocketReader {
public:
    struct Events {
        std::function<void(std::span<const std::uint8_t>)> message;
        std::function<void(std::span<const std::uint8_t>)> ping;
        std::function<void(std::uint16_t code)> close;  // 1005 when the frame had no code
        std::function<void(std::uint16_t closeCode, const char* why)> failure;
    };

    // Device frames are at most 4 + 65535 bytes; a message carries one or a few of them.
    static constexpr std::size_t kDefaultCapacity = 256 * 1024;

    explicit WebSocketReader(std::size_t capacity = kDefaultCapacity) : capacity_(capacity) {}

    void Feed(std::span<const std::uint8_t> bytes, const Events& events);
    void Reset();
    bool failed() const { return failed_; }

private:
    enum class Stage { Header, ExtendedLength, MaskKey, Payload };
    void FrameComplete(const Events& events);
    void Fail(const Events& events, std::uint16_t code, const char* why);

    std::size_t capacity_;
    Stage stage_ = Stage::Header;
    std::array<std::uint8_t, 14> header_{};
    std::size_t headerHave_ = 0;
    std::size_t headerNeed_ = 2;
    bool fin_ = false;
    WsOpcode opcode_ = WsOpcode::Continuation;
    bool masked_ = false;
    std::uint64_t payloadLength_ = 0;
    WsMaskKey mask_{};
    std::vector<std::uint8_t> frame_;    // payload of the frame being read
    std::vector<std::uint8_t> message_;  // fragments of the data message being read
    bool inMessage_ = false;
    bool failed_ = false;
};

}  // namespace vexor
