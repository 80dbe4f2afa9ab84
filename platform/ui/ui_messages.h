#pragma once
// Message numbers, notification codes and flag values of the window layer. They keep the values
// the program's windows were designed around, so handlers and tests can name them the same way.

#include <cstdint>

#include "platform/core/messages.h"

namespace platform {

class MessageTarget;

inline constexpr UINT WM_SETFOCUS = 0x0007;
inline constexpr UINT WM_NOTIFY = 0x004E;
inline constexpr UINT WM_CONTEXTMENU = 0x007B;
inline constexpr UINT WM_KEYUP = 0x0101;
inline constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
// Sent to the menu bar's window before one of its menus opens; the window sets its items' states.
inline constexpr UINT WM_INITMENU = 0x0116;

// Command notification codes (high word of a WM_COMMAND wParam).
inline constexpr UINT BN_CLICKED = 0;
inline constexpr UINT CBN_SELCHANGE = 1;
inline constexpr UINT CBN_EDITCHANGE = 5;
inline constexpr UINT EN_CHANGE = 0x0300;

// WM_NOTIFY codes.
inline constexpr int TCN_SELCHANGE = -551;

// The header of every WM_NOTIFY; lParam points to it for the duration of the call.
struct NotifyHeader {
    MessageTarget* from;  // the sending control's window, when it is one of ours
    int idFrom;
    int code;
};

// Dialog results and button identifiers.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// Message box flags.
inline constexpr unsigned MB_OK = 0x00;
inline constexpr unsigned MB_OKCANCEL = 0x01;
inline constexpr unsigned MB_YESNOCANCEL = 0x03;
inline constexpr unsigned MB_YESNO = 0x04;
inline constexpr unsigned MB_RETRYCANCEL = 0x05;
inline constexpr unsigned MB_TYPEMASK = 0x0F;
inline constexpr unsigned MB_ICONHAND = 0x10;
inline constexpr unsigned MB_ICONQUESTION = 0x20;
inline constexpr unsigned MB_ICONEXCLAMATION = 0x30;
inline constexpr unsigned MB_ICONASTERISK = 0x40;
inline constexpr unsigned MB_ICONMASK = 0xF0;

// Virtual key codes.
inline constexpr unsigned VK_BACK = 0x08;
inline constexpr unsigned VK_TAB = 0x09;
inline constexpr unsigned VK_RETURN = 0x0D;
inline constexpr unsigned VK_ESCAPE = 0x1B;
inline constexpr unsigned VK_SPACE = 0x20;
inline constexpr unsigned VK_PRIOR = 0x21;
inline constexpr unsigned VK_NEXT = 0x22;
inline constexpr unsigned VK_END = 0x23;
inline constexpr unsigned VK_HOME = 0x24;
inline constexpr unsigned VK_LEFT = 0x25;
inline constexpr unsigned VK_UP = 0x26;
inline constexpr unsigned VK_RIGHT = 0x27;
inline constexpr unsigned VK_DOWN = 0x28;
inline constexpr unsigned VK_DELETE = 0x2E;
inline constexpr unsigned VK_F1 = 0x70;

// Mouse key state (wParam of mouse messages).
inline constexpr WPARAM MK_LBUTTON = 0x01;
inline constexpr WPARAM MK_RBUTTON = 0x02;
inline constexpr WPARAM MK_SHIFT = 0x04;
inline constexpr WPARAM MK_CONTROL = 0x08;

// Text drawing flags.
inline constexpr unsigned DT_LEFT = 0x0000;
inline constexpr unsigned DT_CENTER = 0x0001;
inline constexpr unsigned DT_RIGHT = 0x0002;
inline constexpr unsigned DT_VCENTER = 0x0004;
inline constexpr unsigned DT_BOTTOM = 0x0008;
inline constexpr unsigned DT_WORDBREAK = 0x0010;
inline constexpr unsigned DT_SINGLELINE = 0x0020;
inline constexpr unsigned DT_NOPREFIX = 0x0800;
inline constexpr unsigned DT_PATH_ELLIPSIS = 0x4000;
inline constexpr unsigned DT_END_ELLIPSIS = 0x8000;
inline constexpr unsigned DT_CALCRECT = 0x0400;        // measure only: the rectangle the text takes
inline constexpr unsigned DT_WORD_ELLIPSIS = 0x40000;  // shorten at a word's end with "..."

inline constexpr WPARAM MakeWParam(unsigned low, unsigned high) {
    return static_cast<WPARAM>((low & 0xFFFFu) | ((high & 0xFFFFu) << 16));
}
inline constexpr LPARAM MakeLParam(int low, int high) {
    return static_cast<LPARAM>(
        static_cast<std::uint32_t>(static_cast<std::uint16_t>(low)) |
        (static_cast<std::uint32_t>(static_cast<std::uint16_t>(high)) << 16));
}
inline constexpr unsigned LowWord(std::uintptr_t v) {
    return static_cast<unsigned>(v & 0xFFFFu);
}
inline constexpr unsigned HighWord(std::uintptr_t v) {
    return static_cast<unsigned>((v >> 16) & 0xFFFFu);
}
// Signed coordinates packed into an lParam.
inline constexpr int XFromLParam(LPARAM l) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(l & 0xFFFF));
}
inline constexpr int YFromLParam(LPARAM l) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>((l >> 16) & 0xFFFF));
}

// Focus, enabling, colours, cursor, key ownership and scrolling (windows opt in with
// MessageTarget::WantMessages).
inline constexpr UINT WM_KILLFOCUS = 0x0008;  // wParam: FocusReason; lParam: the new focus widget
inline constexpr UINT WM_ENABLE = 0x000A;     // wParam: 1 enabled, 0 disabled
inline constexpr UINT WM_SYSCOLORCHANGE = 0x0015;
inline constexpr UINT WM_SETCURSOR = 0x0020;   // answer TRUE when the handler set the cursor;
                                               // CurrentEvent() is the mouse move
inline constexpr UINT WM_GETDLGCODE = 0x0087;  // wParam: the key; answer DLGC_* claims
inline constexpr UINT WM_VSCROLL = 0x0115;     // low word of wParam: SB_*; high word: position

// Why a window got or lost the focus (wParam of WM_SETFOCUS and WM_KILLFOCUS).
enum FocusReason : unsigned {
    kFocusOther = 0,
    kFocusMouse = 1,
    kFocusTab = 2,
    kFocusPopup = 3,   // a popup (a context menu, a combo's list) took it: no real loss
    kFocusWindow = 4,  // the window lost the activation
};

// Keys a window claims from its dialog (WM_GETDLGCODE).
inline constexpr LRESULT DLGC_WANTARROWS = 0x0001;
inline constexpr LRESULT DLGC_WANTTAB = 0x0002;
inline constexpr LRESULT DLGC_WANTALLKEYS = 0x0004;  // Enter and Escape among them; not Tab
inline constexpr LRESULT DLGC_WANTCHARS = 0x0080;

// Scroll codes (WM_VSCROLL).
inline constexpr unsigned SB_LINEUP = 0;
inline constexpr unsigned SB_LINEDOWN = 1;
inline constexpr unsigned SB_PAGEUP = 2;
inline constexpr unsigned SB_PAGEDOWN = 3;
inline constexpr unsigned SB_THUMBPOSITION = 4;
inline constexpr unsigned SB_THUMBTRACK = 5;
inline constexpr unsigned SB_TOP = 6;
inline constexpr unsigned SB_BOTTOM = 7;
inline constexpr unsigned SB_ENDSCROLL = 8;

// One wheel notch in angle units.
inline constexpr int WHEEL_DELTA = 120;

// Edit and combo notifications (high word of WM_COMMAND wParam).
inline constexpr UINT EN_SETFOCUS = 0x0100;
inline constexpr UINT EN_KILLFOCUS = 0x0200;
inline constexpr UINT EN_UPDATE = 0x0400;
inline constexpr UINT CBN_SETFOCUS = 3;
inline constexpr UINT CBN_KILLFOCUS = 4;
inline constexpr UINT CBN_EDITUPDATE = 6;
inline constexpr UINT CBN_DROPDOWN = 7;  // the list is about to open

// List notifications (WM_NOTIFY codes; lParam points to a ListNotify).
inline constexpr int NM_CLICK = -2;           // a left click in the list, on a row or not
inline constexpr int LVN_COLUMNCLICK = -108;  // a click on a column's header
struct ListNotify {
    NotifyHeader hdr;
    int item;     // the row, -1 when none
    int subItem;  // the column (its index, not its display position)
};

// A control's own notifications come back to it first as this message (reflection); a non-zero
// answer keeps them from its parent.
inline constexpr UINT OCM_COMMAND = 0x2000 + 0x0111;

}  // namespace platform
