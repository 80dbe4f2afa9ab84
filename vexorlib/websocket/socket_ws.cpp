/*
 * Adapts WebSocketTransport to plain TCP: bytes from TCP go straight to the link layer, plaintext
 * is written straight to TCP, and each failure after connecting ends as a closed status.
 */
#include "vexorlib/websocket/socket_ws.h"

#include "vexorlib.h"
#include "vexorlib/session/session_messages.h"

namespace vexor {

CSocketWS::CSocketWS(platform::MessageWindow* session)
    : WebSocketTransport(session, {DEVSTAT_WS_READY, DEVSTAT_WS_CONNECT_FAILED, DEVSTAT_WS_CLOSED},
                         kMaxPayload, 1000) {}

void CSocketWS::StartConnect(const std::string& host, const std::string& path, int port) {
    // Any earlier connection is closed before the new connect starts.
    CloseSocket();
    OpenTcp(host, path, port);
}

void CSocketWS::CloseSocket() { CloseTcp(true); }

void CSocketWS::OnTcpConnected() { PostStatus(codes_.ready, kStageTransportUp); }

void CSocketWS::OnTcpBytes(std::span<const std::uint8_t> bytes) { LinkReceive(bytes); }

bool CSocketWS::WritePlain(std::span<const std::uint8_t> bytes) { return WriteTcp(bytes); }

void CSocketWS::OnConnectionLost() {
    CloseTcp(false);
    PostStatus(codes_.closed);
}

void CSocketWS::OnWriteFailed(int) {
    OnConnectionLost();
}

void CSocketWS::OnUpgradeRefused(int) { OnConnectionLost(); }

}  // namespace vexor
