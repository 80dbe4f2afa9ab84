#pragma once
// The WebSocket opening handshake from the client's side.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vexor {

inline constexpr const char* kWsSubprotocol = "vdb.vexor";

// A fresh Sec-WebSocket-Key: 16 random bytes in base64.
std::string MakeWebSocketKey();
// The Sec-WebSocket-Accept value a server must answer `key` with.
std::string WebSocketAccept(const std::string& key);
// The opening request, CR LF line ends, ending in the empty line.
std::string BuildOpeningRequest(const std::string& host, const std::string& path,
                                const std::string& key);

// Collects the server's reply to the opening request until its empty line, however it is split
// across reads, and judges it.
class UpgradeReplyReader {
public:
    enum class Result { NeedMore, Upgraded, Refused };
    static constexpr std::size_t kMaxReplySize = 8192;

    explicit UpgradeReplyReader(std::string expectedAccept = {})
        : expectedAccept_(std::move(expectedAccept)) {}

    // Feeds received bytes; once the reply is complete, `leftover` holds the bytes after it
    // (the first WebSocket frames).
    Result Feed(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& leftover);

    int statusCode() const { return statusCode_; }
    const std::string& reason() const { return reason_; }  // why a reply was refused

private:
    Result Judge();

    std::string expectedAccept_;
    std::string reply_;
    int statusCode_ = 0;
    std::string reason_;
};

}  // namespace vexor
