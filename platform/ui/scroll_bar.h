#pragma once
// A vertical scroll bar for an owner-drawn window of ours, kept as a window keeps its bar: a range
// (min, max), a page and a position set by the window, the bar's actions reported back to it as
// WM_VSCROLL codes. The window moves its content itself and sets the new position; the bar then
// shows it. The bar hides while the page covers the whole range.

#include <QPointer>
#include <QScrollBar>

#include "platform/ui/message_target.h"

namespace platform {

struct ScrollInfo {
    int nMin = 0;
    int nMax = 0;
    int nPage = 0;
    int nPos = 0;
    int nTrackPos = 0;  // the thumb's position while it is dragged
};

class VScrollBar {
  public:
    // The bar sits at the right edge of `owner`'s widget.
    explicit VScrollBar(MessageTarget* owner);
    ~VScrollBar();
    VScrollBar(const VScrollBar&) = delete;
    VScrollBar& operator=(const VScrollBar&) = delete;

    void SetScrollInfo(const ScrollInfo& info);
    ScrollInfo GetScrollInfo() const { return info_; }
    void SetScrollPos(int position);
    // The width the bar takes from the window (0 while hidden).
    int Width() const;
    // Keeps the bar at the right edge (call on WM_SIZE).
    void Place();
    QScrollBar* Bar() const { return bar_; }

  private:
    void Show();
    void OnAction(int action);

    MessageTarget* owner_;
    QPointer<QScrollBar> bar_;
    ScrollInfo info_;
    bool applying_ = false;
};

}  // namespace platform
