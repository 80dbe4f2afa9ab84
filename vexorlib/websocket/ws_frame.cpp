/*
 * Builds the frames a WebSocket client sends and parses the server's byte stream. BuildClientFrame
 * writes one final, masked frame with the shortest length encoding, and BuildClientCloseFrame uses
 * it for a two-byte close code. WebSocketReader is a state machine that accepts any split of the
 * stream. Header bytes gather in header_ until the stage has what it needs, and the payload
 * gathers in frame_. FrameComplete unmasks it, joins fragments in message_ and hands the result to
 * the Events callbacks, until a protocol breach stops parsing until Reset.
 */
#include "vexorlib/websocket/ws_frame.h"

#include <openssl/rand.h>

#include <random>

namespace vexor {

WsMaskKey RandomMaskKey() {
    WsMaskKey key{};
    // RAND_bytes returns 1 on success; any other result falls back to a per-thread generator
    // seeded once.
    if (RAND_bytes(key.data(), static_cast<int>(key.size())) != 1) {
        // The mask only keeps intermediaries from misreading the stream; any varying key will do.
        static thread_local std::mt19937 fallback{std::random_device{}()};
        for (auto& b : key) b = static_cast<std::uint8_t>(fallback());
    }
    return key;
}

std::vector<std::uint8_t> BuildClientFrame(WsOpcode opcode, std::span<const std::uint8_t> payload,
                                           const WsMaskKey& key) {
    std::vector<std::uint8_t> frame;
    frame.reserve(14 + payload.size());
    // The FIN bit is always set, so this side never fragments.
    frame.push_back(static_cast<std::uint8_t>(0x80 | static_cast<std::uint8_t>(opcode)));
    const std::uint64_t n = payload.size();
    // A 300-byte payload gives 0xFE then 0x01 0x2C: 8 header bytes with the key and a 308-byte
    // frame; the 0x80 bit in the second byte marks the frame masked.
    if (n <= 125) {
        frame.push_back(static_cast<std::uint8_t>(0x80 | n));
    } else if (n <= 0xFFFF) {
        frame.insert(frame.end(), {0x80 | 126, static_cast<std::uint8_t>(n >> 8),
                                   static_cast<std::uint8_t>(n)});
    } else {
        frame.push_back(0x80 | 127);
        for (int shift = 56; shift >= 0; shift -= 8) frame.push_back(static_cast<std::uint8_t>(n >> shift));
    }
    frame.insert(frame.end(), key.begin(), key.end());
    // Sized first so that the masking loop runs over plain memory (it vectorises).
    const std::size_t at = frame.size();
    frame.resize(at + payload.size());
    std::uint8_t* out = frame.data() + at;
    // The key repeats every four bytes, so payload byte 5 is masked with key[1].
    for (std::size_t i = 0; i < payload.size(); ++i) out[i] = payload[i] ^ key[i & 3];
    return frame;
}

std::vector<std::uint8_t> BuildClientCloseFrame(std::uint16_t code, const WsMaskKey& key) {
    const std::uint8_t body[2] = {static_cast<std::uint8_t>(code >> 8), static_cast<std::uint8_t>(code)};
    return BuildClientFrame(WsOpcode::Close, body, key);
}

void WebSocketReader::Reset() {
    stage_ = Stage::Header;
    headerHave_ = 0;
    headerNeed_ = 2;
    frame_.clear();
    message_.clear();
    inMessage_ = false;
    failed_ = false;
}

void WebSocketReader::Fail(const Events& events, std::uint16_t code, const char* why) {
    // failed_ ends Feed's loop at once and makes later Feed calls return unread, so the failure is
    // reported once per Reset.
    failed_ = true;
    frame_.clear();
    message_.clear();
    if (events.failure) events.failure(code, why);
}

void WebSocketReader::Feed(std::span<const std::uint8_t> bytes, const Events& events) {
    // Stages advance as long as they have what they need; an empty payload needs no bytes.
    while (!failed_) {
        if (stage_ == Stage::Payload) {
            if (bytes.empty()) return;
        } else if (headerHave_ < headerNeed_) {
            if (bytes.empty()) return;
            const std::size_t take = std::min(headerNeed_ - headerHave_, bytes.size());
            std::copy_n(bytes.begin(), take, header_.begin() + static_cast<std::ptrdiff_t>(headerHave_));
            headerHave_ += take;
            bytes = bytes.subspan(take);
            if (headerHave_ < headerNeed_) return;
        }

        switch (stage_) {
            case Stage::Header: {
                if ((header_[0] & 0x70) != 0) return Fail(events, kWsCloseProtocolError, "reserved bits set");
                fin_ = (header_[0] & 0x80) != 0;
                opcode_ = static_cast<WsOpcode>(header_[0] & 0x0F);
                masked_ = (header_[1] & 0x80) != 0;
                const std::uint8_t code = header_[1] & 0x7F;
                // Opcodes with the 0x08 bit are control frames: they must be final and carry at
                // most 125 bytes, so they never use an extended length.
                const bool control = (header_[0] & 0x08) != 0;
                switch (opcode_) {
                    case WsOpcode::Continuation:
                    case WsOpcode::Text:
                    case WsOpcode::Binary:
                    case WsOpcode::Close:
                    case WsOpcode::Ping:
                    case WsOpcode::Pong:
                        break;
                    default:
                        return Fail(events, kWsCloseProtocolError, "unknown opcode");
                }
                if (control && (!fin_ || code > 125)) {
                    return Fail(events, kWsCloseProtocolError, "fragmented or long control frame");
                }
                // These two checks keep fragments in order: a continuation needs an open message,
                // and a new data message needs none.
                if (opcode_ == WsOpcode::Continuation && !inMessage_) {
                    return Fail(events, kWsCloseProtocolError, "continuation without a message");
                }
                if ((opcode_ == WsOpcode::Text || opcode_ == WsOpcode::Binary) && inMessage_) {
                    return Fail(events, kWsCloseProtocolError, "new message inside a fragmented one");
                }
                payloadLength_ = code;
                // Header 0x82 0x7E needs 4 bytes for a 16-bit length and 0x82 0x7F needs 10. An
                // unmasked frame with neither needs no more, so the next pass enters MaskKey at
                // once.
                headerNeed_ = 2 + (code == 126 ? 2 : code == 127 ? 8 : 0);
                stage_ = headerNeed_ > 2 ? Stage::ExtendedLength : Stage::MaskKey;
                if (stage_ == Stage::MaskKey) headerNeed_ += masked_ ? 4 : 0;
                break;
            }
            case Stage::ExtendedLength: {
                payloadLength_ = 0;
                // Big-endian: bytes 0x01 0x00 after 126 give 256.
                for (std::size_t i = 2; i < headerNeed_; ++i) payloadLength_ = payloadLength_ << 8 | header_[i];
                headerNeed_ += masked_ ? 4 : 0;
                stage_ = Stage::MaskKey;
                break;
            }
            case Stage::MaskKey: {
                if (masked_) std::copy_n(header_.begin() + static_cast<std::ptrdiff_t>(headerNeed_ - 4), 4, mask_.begin());
                const std::size_t already = (opcode_ == WsOpcode::Continuation) ? message_.size() : 0;
                // The first test keeps the sum from overflowing, since message_ never exceeds
                // capacity_. Only continuations count bytes already gathered, and a control frame
                // between fragments is checked alone.
                if (payloadLength_ > capacity_ || already + payloadLength_ > capacity_) {
                    return Fail(events, kWsCloseTooBig, "message larger than the reader takes");
                }
                frame_.clear();
                frame_.reserve(static_cast<std::size_t>(payloadLength_));
                stage_ = Stage::Payload;
                // An empty payload completes here, since the Payload stage waits for bytes.
                if (payloadLength_ == 0) FrameComplete(events);
                break;
            }
            case Stage::Payload: {
                const std::size_t want = static_cast<std::size_t>(payloadLength_) - frame_.size();
                const std::size_t take = std::min(want, bytes.size());
                frame_.insert(frame_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(take));
                bytes = bytes.subspan(take);
                if (frame_.size() == payloadLength_) FrameComplete(events);
                break;
            }
        }
    }
}

void WebSocketReader::FrameComplete(const Events& events) {
    if (masked_) {
        for (std::size_t i = 0; i < frame_.size(); ++i) frame_[i] ^= mask_[i & 3];
    }
    // Header state is reset before any event, so the next byte read starts a new frame.
    stage_ = Stage::Header;
    headerHave_ = 0;
    headerNeed_ = 2;

    switch (opcode_) {
        case WsOpcode::Ping:
            if (events.ping) events.ping(frame_);
            return;
        case WsOpcode::Pong:
            return;
        case WsOpcode::Close: {
            const std::uint16_t code =
                frame_.size() >= 2 ? static_cast<std::uint16_t>(frame_[0] << 8 | frame_[1]) : 1005;
            if (events.close) events.close(code);
            return;
        }
        default:
            break;
    }
    // Control frames returned above, so fragments in message_ survive a ping or close between
    // them; an unfragmented message goes out straight from frame_.
    if (fin_ && !inMessage_) {
        if (events.message) events.message(frame_);
        return;
    }
    message_.insert(message_.end(), frame_.begin(), frame_.end());
    inMessage_ = !fin_;
    if (fin_) {
        std::vector<std::uint8_t> whole;
        // Swapped out so message_ is empty for the next message while the callback reads the whole
        // one.
        whole.swap(message_);
        if (events.message) events.message(whole);
    }
}

}  // namespace vexor
