/*
 * Serves the device end of a WebSocket opening handshake and its framing. WsRequestReader gathers
 * the client's HTTP request until the blank line. Parse then checks the request line and the
 * upgrade headers, and keeps the key and the path. Bytes after the blank line are kept as the
 * start of frame data. WsUpgradeReply answers with the value from WsAcceptFor, and from then on
 * WsFrameReader takes client bytes with Feed and hands out whole frames with Next. WsServerFrame
 * encodes unmasked server frames.
 */
#include "tests/devsim/ws_codec.h"

#include <openssl/evp.h>
#include <openssl/sha.h>

#include <algorithm>
#include <cctype>

namespace devsim {
namespace {

// The fixed string the WebSocket standard appends to the client's key before hashing.
constexpr char kAcceptGuid[] = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Strips only spaces and tabs, the whitespace allowed around an HTTP header value.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

}  // namespace

std::string WsAcceptFor(std::string_view key) {
    const std::string text = std::string(key) + kAcceptGuid;
    unsigned char digest[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
    // SHA-1 gives 20 bytes, which base64 turns into 28 characters. EVP_EncodeBlock also writes a
    // NUL, so 29 of the 32 bytes are used and n is 28.
    unsigned char encoded[32] = {};  // 4 * ceil(20 / 3) + NUL
    const int n = EVP_EncodeBlock(encoded, digest, SHA_DIGEST_LENGTH);
    return std::string(reinterpret_cast<const char*>(encoded), static_cast<size_t>(n));
}

WsRequestReader::State WsRequestReader::Feed(const uint8_t* p, size_t n) {
    // Once a result is reached, no more request text is taken. After completion, later bytes keep
    // collecting in rest_ as frame data; a bad reader stays bad.
    if (state_ != State::kIncomplete) {
        if (state_ == State::kComplete) rest_.insert(rest_.end(), p, p + n);
        return state_;
    }
    text_.append(reinterpret_cast<const char*>(p), n);
    const size_t end = text_.find("\r\n\r\n");
    if (end == std::string::npos) {
        // With no blank line yet, the reader gives up only after more than kMaxRequest bytes, so
        // text_ cannot grow without end.
        if (text_.size() > kMaxRequest) state_ = State::kBad;
        return state_;
    }
    // The limit counts the request through its blank line; bytes after it do not count.
    if (end + 4 > kMaxRequest) return state_ = State::kBad;
    rest_.assign(text_.begin() + static_cast<std::ptrdiff_t>(end + 4), text_.end());
    // Keeps the CRLF that ends the last header so Parse finds every header line by its own CRLF;
    // the blank line itself is dropped.
    text_.resize(end + 2);
    return state_ = Parse();
}

WsRequestReader::State WsRequestReader::Parse() {
    size_t pos = text_.find("\r\n");
    const std::string_view line(text_.data(), pos);
    if (line.rfind("GET /", 0) != 0) return State::kBad;
    const size_t space = line.find(' ', 4);
    if (space == std::string_view::npos || line.substr(space + 1) != "HTTP/1.1") {
        return State::kBad;
    }
    // The path is the text between the first slash and the next space, so "GET /vexor HTTP/1.1"
    // gives "vexor".
    path_ = std::string(line.substr(5, space - 5));
    bool upgrade = false;
    bool version13 = false;
    for (pos += 2; pos < text_.size();) {
        const size_t eol = text_.find("\r\n", pos);
        const std::string_view header(text_.data() + pos, eol - pos);
        pos = eol + 2;
        const size_t colon = header.find(':');
        if (colon == std::string_view::npos) return State::kBad;
        const std::string name = Lower(Trim(header.substr(0, colon)));
        const std::string_view value = Trim(header.substr(colon + 1));
        // Header names are compared in lower case, and so is upgrade's value, so "Upgrade:
        // WebSocket" passes. The version must be exactly "13". A repeated header counts as its
        // last copy, and Connection is not checked.
        if (name == "upgrade") upgrade = Lower(value) == "websocket";
        if (name == "sec-websocket-key") key_ = std::string(value);
        if (name == "sec-websocket-version") version13 = value == "13";
    }
    // Without a key there is nothing to build the accept value from, so such a request is bad.
    return upgrade && version13 && !key_.empty() ? State::kComplete : State::kBad;
}

std::string WsUpgradeReply(std::string_view key) {
    return "HTTP/1.1 101 Switching Protocols\r\n"
           "Upgrade: websocket\r\n"
           "Connection: Upgrade\r\n"
           "Sec-WebSocket-Accept: " +
           WsAcceptFor(key) +
           "\r\n"
           "Sec-WebSocket-Protocol: vdb.vexor\r\n"
           "\r\n";
}

std::string WsRefusalReply() {
    return "HTTP/1.1 503 Service Unavailable\r\n"
           "Connection: close\r\n"
           "Content-Length: 0\r\n"
           "\r\n";
}

Bytes WsServerFrame(WsOpcode opcode, const uint8_t* payload, size_t n, bool fin) {
    Bytes out;
    out.reserve(n + 10);
    out.push_back(static_cast<uint8_t>((fin ? 0x80 : 0) | static_cast<uint8_t>(opcode)));
    // Uses the shortest length form. Up to 125 fits in the second byte, up to 65535 takes 126 plus
    // two big-endian bytes, and anything beyond takes 127 plus eight. A 256-byte payload gets 0x7E
    // 0x01 0x00, a 4-byte header.
    if (n <= 125) {
        out.push_back(static_cast<uint8_t>(n));
    } else if (n <= 0xFFFF) {
        out.push_back(126);
        out.push_back(static_cast<uint8_t>(n >> 8));
        out.push_back(static_cast<uint8_t>(n));
    } else {
        out.push_back(127);
        for (int shift = 56; shift >= 0; shift -= 8) {
            out.push_back(static_cast<uint8_t>(static_cast<uint64_t>(n) >> shift));
        }
    }
    out.insert(out.end(), payload, payload + n);
    return out;
}

void WsFrameReader::Feed(const uint8_t* p, size_t n) {
    // Taken bytes are dropped only here, once per read, not once per frame.
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(start_));
    start_ = 0;
    buffer_.insert(buffer_.end(), p, p + n);
}

std::optional<WsFrame> WsFrameReader::Next() {
    const uint8_t* in = buffer_.data() + start_;
    const size_t have = buffer_.size() - start_;
    // With fewer than two bytes, or on a stream already bad, there is no frame; a bad stream never
    // yields one again.
    if (bad_ || have < 2) return std::nullopt;
    const uint8_t b0 = in[0];
    const uint8_t b1 = in[1];
    // 0x70 covers the three reserved bits; a first byte of 0xC2 sets one of them.
    if (b0 & 0x70) {  // no extension was agreed
        bad_ = true;
        return std::nullopt;
    }
    size_t header = 2;
    uint64_t length = b1 & 0x7F;
    if (length == 126) {
        // When the extended length is incomplete, the reader waits for more bytes without
        // consuming anything.
        if (have < 4) return std::nullopt;
        length = (uint64_t{in[2]} << 8) | in[3];
        header = 4;
    } else if (length == 127) {
        if (have < 10) return std::nullopt;
        length = 0;
        for (size_t i = 2; i < 10; ++i) length = (length << 8) | in[i];
        header = 10;
    }
    // Checked before the payload arrives, so a frame announcing 2 MiB (length bytes
    // 0,0,0,0,0,0x20,0,0) is refused at once rather than buffered.
    if (length > kMaxPayload) {
        bad_ = true;
        return std::nullopt;
    }
    const bool masked = (b1 & 0x80) != 0;
    const uint8_t* key = in + header;
    // The four mask-key bytes follow the length and count as header.
    if (masked) header += 4;
    if (have < header + length) return std::nullopt;

    WsFrame frame;
    frame.fin = (b0 & 0x80) != 0;
    frame.opcode = static_cast<WsOpcode>(b0 & 0x0F);
    frame.masked = masked;
    frame.payload.assign(in + header, in + header + length);
    if (masked) {
        // Each payload byte is XORed with key byte i mod 4. With key 37 fa 21 3d, the first byte
        // 0x7f becomes 0x48, 'H'.
        for (size_t i = 0; i < frame.payload.size(); ++i) frame.payload[i] ^= key[i % 4];
    }
    // Consumed bytes are only marked here; Feed erases them on its next call.
    start_ += header + length;
    return frame;
}

}  // namespace devsim
