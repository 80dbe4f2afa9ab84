/*
 * Builds the client's half of the WebSocket opening handshake and checks the server's answer.
 * MakeWebSocketKey yields the key, WebSocketAccept derives the accept value the reply must carry,
 * and BuildOpeningRequest puts the key into the request. UpgradeReplyReader gathers reply bytes
 * across reads until the blank line, hands back what follows it, and then judges the status line
 * and headers.
 */
#include "vexorlib/websocket/ws_handshake.h"

#include <openssl/rand.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <algorithm>
#include <cctype>

namespace vexor {
namespace {

constexpr const char* kAcceptGuid = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

std::string Trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t");
    const auto e = s.find_last_not_of(" \t");
    // Strips spaces and tabs at both ends, so "  ab \t" becomes "ab"; an empty or all-blank string
    // gives npos for b and returns empty.
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

}  // namespace

std::string MakeWebSocketKey() {
    unsigned char nonce[16];
    if (RAND_bytes(nonce, sizeof nonce) != 1) {
        QByteArray fallback = QCryptographicHash::hash(
            QByteArray::number(reinterpret_cast<quintptr>(&nonce)), QCryptographicHash::Sha256);
        std::copy_n(fallback.constData(), sizeof nonce, nonce);
    }
    return QByteArray(reinterpret_cast<const char*>(nonce), sizeof nonce).toBase64().toStdString();
}

std::string WebSocketAccept(const std::string& key) {
    // SHA-1 over the key with the fixed GUID appended, then base64, so the 20-byte digest becomes
    // a 28-character value.
    const QByteArray digest =
        QCryptographicHash::hash(QByteArray::fromStdString(key + kAcceptGuid), QCryptographicHash::Sha1);
    return digest.toBase64().toStdString();
}

std::string BuildOpeningRequest(const std::string& host, const std::string& path,
                                const std::string& key) {
    std::string r;
    // A slash is put before path, so "ws" gives "GET /ws HTTP/1.1".
    r += "GET /" + path + " HTTP/1.1\r\n";
    r += "Host: " + host + "\r\n";
    r += "Upgrade: websocket\r\n";
    r += "Connection: Upgrade\r\n";
    r += "Sec-WebSocket-Key: " + key + "\r\n";
    r += "Origin: http://" + host + "\r\n";
    r += std::string("Sec-WebSocket-Protocol: ") + kWsSubprotocol + "\r\n";
    r += "Sec-WebSocket-Version: 13\r\n";
    r += "Cache-Control: no-cache\r\n";
    r += "\r\n";
    return r;
}

UpgradeReplyReader::Result UpgradeReplyReader::Feed(std::span<const std::uint8_t> bytes,
                                                    std::vector<std::uint8_t>& leftover) {
    // Look for the blank line from a little before the new bytes, in case "\r\n\r\n" was split.
    const std::size_t searchFrom = reply_.size() >= 3 ? reply_.size() - 3 : 0;
    reply_.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const auto end = reply_.find("\r\n\r\n", searchFrom);
    if (end == std::string::npos) {
        // While no blank line has been found, more than kMaxReplySize buffered bytes refuses the
        // reply instead of waiting for more.
        if (reply_.size() > kMaxReplySize) {
            reason_ = "upgrade reply too long";
            return Result::Refused;
        }
        return Result::NeedMore;
    }
    const std::size_t headEnd = end + 4;
    // For a 40-byte head followed by 10 frame bytes in one read, end is 36 and headEnd 40;
    // leftover gets the 10 bytes and reply_ keeps only the head for Judge.
    leftover.assign(reply_.begin() + static_cast<std::ptrdiff_t>(headEnd), reply_.end());
    reply_.resize(headEnd);
    return Judge();
}

UpgradeReplyReader::Result UpgradeReplyReader::Judge() {
    const auto firstEnd = reply_.find("\r\n");
    const std::string status = reply_.substr(0, firstEnd);
    // "HTTP/1.1 101 Switching Protocols"
    if (status.size() < 12 || status.compare(0, 9, "HTTP/1.1 ") != 0 ||
        !std::isdigit(static_cast<unsigned char>(status[9]))) {
        reason_ = "not an HTTP reply";
        return Result::Refused;
    }
    // atoi starts at the digit at index 9 and stops at the next space, so "HTTP/1.1 101 Switching
    // Protocols" gives 101.
    statusCode_ = std::atoi(status.c_str() + 9);
    if (statusCode_ != 101) {
        reason_ = "upgrade refused: " + status;
        return Result::Refused;
    }

    // With no expected accept, accept starts true and the header is not required; each matching
    // header overwrites its flag, so the last of a repeated header decides.
    bool upgrade = false, connection = false, accept = expectedAccept_.empty();
    std::size_t at = firstEnd + 2;
    while (at < reply_.size()) {
        const auto eol = reply_.find("\r\n", at);
        const std::string line = reply_.substr(at, eol - at);
        at = eol + 2;
        const auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        const std::string name = Lower(Trim(line.substr(0, colon)));
        const std::string value = Trim(line.substr(colon + 1));
        if (name == "upgrade") upgrade = Lower(value) == "websocket";
        // Connection only has to contain "upgrade", so "keep-alive, Upgrade" passes.
        if (name == "connection") connection = Lower(value).find("upgrade") != std::string::npos;
        if (name == "sec-websocket-accept") accept = value == expectedAccept_;
    }
    if (!upgrade || !connection || !accept) {
        reason_ = !accept ? "wrong Sec-WebSocket-Accept" : "missing Upgrade or Connection header";
        return Result::Refused;
    }
    return Result::Upgraded;
}

}  // namespace vexor
