#pragma once
#include "platform/core/messages.h"

namespace vexor {

// The session window's own messages.
inline constexpr platform::UINT WM_SERIAL_EVENT = platform::WM_USER + 300;      // serial data
inline constexpr platform::UINT WM_TRANSPORT_STATUS = platform::WM_USER + 301;  // code, stage
inline constexpr platform::UINT WM_WEBSOCKET_DATA = platform::WM_USER + 302;    // one payload

// Stages that travel with a transport's ready code.
inline constexpr int kStageTransportUp = 1;  // send the WebSocket opening request
inline constexpr int kStageUpgraded = 2;     // the upgrade was answered: identify

// Timer ids.
inline constexpr std::uintptr_t kTimerProbe = 1;       // 100 ms, USB probe
inline constexpr std::uintptr_t kTimerIdentify = 2;    // 10 ms, one shot
inline constexpr std::uintptr_t kTimerScanState = 10;  // 1000 ms, one shot

// Wait limits.
inline constexpr std::uint32_t kDefaultTimeLimitMs = 3000;
inline constexpr std::uint32_t kWlanScanTimeLimitMs = 10000;

}  // namespace vexor
