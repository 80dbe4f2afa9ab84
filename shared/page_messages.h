/*
 * Numbers the user messages that the main window, its pages and its modal children exchange, each
 * as an offset from WM_USER. Device and console traffic takes offsets 100-104; connection,
 * settings, upgrade and list traffic takes 110-123.
 */
#pragma once
// The user messages between the main window, its pages and its modal children.

#include "platform/core/messages.h"

namespace mxbeacon {

using platform::WM_USER;

inline constexpr platform::UINT WM_DEVICE_STATUS = WM_USER + 100;
inline constexpr platform::UINT WM_DEVICE_OUTPUT = WM_USER + 101;
inline constexpr platform::UINT WM_FIRMWARE_LOG = WM_USER + 102;
inline constexpr platform::UINT WM_CONSOLE_TEXT = WM_USER + 103;
inline constexpr platform::UINT WM_LOGIN_REQUEST = WM_USER + 104;
inline constexpr platform::UINT WM_CHILD_STATUS = WM_USER + 110;
inline constexpr platform::UINT WM_CONNECT_NETWORK = WM_USER + 111;
inline constexpr platform::UINT WM_CONNECT_USB = WM_USER + 112;
inline constexpr platform::UINT WM_ENSURE_CONNECTION = WM_USER + 113;
inline constexpr platform::UINT WM_CONFIRM_DISCONNECT = WM_USER + 114;
inline constexpr platform::UINT WM_DISCONNECT = WM_USER + 115;
inline constexpr platform::UINT WM_CLEAR_DEVICE = WM_USER + 116;
inline constexpr platform::UINT WM_WLAN_MODE = WM_USER + 117;
inline constexpr platform::UINT WM_LOAD_SETTINGS = WM_USER + 118;
inline constexpr platform::UINT WM_SAVE_SETTINGS = WM_USER + 119;
inline constexpr platform::UINT WM_DEVICE_TEXT = WM_USER + 120;
inline constexpr platform::UINT WM_UPGRADE_PROGRESS = WM_USER + 121;
// Both list messages are sent by CMyListCtrl with the first selected row in wParam.
inline constexpr platform::UINT WM_LIST_ITEM_CLICK = WM_USER + 122;
inline constexpr platform::UINT WM_LIST_ITEM_DBLCLK = WM_USER + 123;

// Pins three of the values: 0x464 is WM_USER + 100 with WM_USER at 0x400. A change of WM_USER or
// of these offsets therefore fails to compile.
static_assert(WM_DEVICE_STATUS == 0x464 && WM_CHILD_STATUS == 0x46E &&
              WM_LIST_ITEM_DBLCLK == 0x47B);

}  // namespace mxbeacon
