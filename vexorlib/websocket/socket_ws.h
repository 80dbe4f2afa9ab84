/*
 * Declares the plain-TCP WebSocket transport, whose hooks the base class calls for connect,
 * received bytes, writes and failures.
 */
#pragma once
// WebSocket over plain TCP.

#include "vexorlib/websocket/websocket_transport.h"

namespace vexor {

class CSocketWS final : public WebSocketTransport {
    Q_OBJECT
public:
    // The longest device frame one message carries.
    static constexpr std::size_t kMaxPayload = 2044;

    explicit CSocketWS(platform::MessageWindow* session);

    // Replaces any open connection with a new one to host, port and path.
    void StartConnect(const std::string& host, const std::string& path, int port);
    void CloseSocket();

protected:
    void OnTcpConnected() override;
    void OnTcpBytes(std::span<const std::uint8_t> bytes) override;
    bool WritePlain(std::span<const std::uint8_t> bytes) override;
    void OnConnectionLost() override;
    void OnWriteFailed(int error) override;
    void OnUpgradeRefused(int httpStatus) override;
};

}  // namespace vexor
