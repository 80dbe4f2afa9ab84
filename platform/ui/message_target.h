#pragma once
// The message side of a window: numbered messages sent (a direct call with a result) or posted
// (queued), timers by the caller's own ids, default handling of the Qt event that a message came
// from, and the pre-translation of key messages over a window's children.

#include <QPoint>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "platform/ui/ui_messages.h"

class QEvent;

namespace platform {

// One message as a pre-translation hook sees it.
struct Msg {
    QWidget* target;  // the widget the event is for
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    QPoint pt{};          // the cursor's screen position (mouse messages)
    WPARAM keyState = 0;  // MK_CONTROL and MK_SHIFT held (key and mouse messages)
};

class MessageTarget {
  public:
    MessageTarget();
    virtual ~MessageTarget();
    MessageTarget(const MessageTarget&) = delete;
    MessageTarget& operator=(const MessageTarget&) = delete;

    virtual QWidget* Widget() = 0;

    // Makes the window a child of `parent` at `rect` with a control identifier, shows it and
    // sends WM_CREATE; false (and the window hidden) when the handler answers -1.
    bool CreateChild(QWidget* parent, const QRect& rect, int id);

    LRESULT SendMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
    // Queued; dropped when the window is gone before the queue gets to it.
    void PostMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);

    // Starting a timer with an id that runs already restarts it with the new period.
    void SetTimer(std::uintptr_t id, unsigned periodMs);
    void KillTimer(std::uintptr_t id);
    bool IsTimerRunning(std::uintptr_t id) const;

    // Key messages, mouse moves and left and right button presses pass every window from the
    // receiving widget up to the top-level one before they are delivered; returning true
    // swallows the message (or, after HandKeyToClaimingControl, delivers it to its control). Qt
    // reports moves without a button held only to widgets that track the mouse (TrackMouseMoves).
    virtual bool PreTranslateMessage(const Msg& msg);

    // The nearest window of ours above a widget (the receiver of notifications), or null.
    static MessageTarget* Owning(QWidget* widget);

    // Messages beyond the standard ones that a window asks for (or-ed together).
    enum WantedMessage : unsigned {
        kWantFocus = 0x01,      // WM_SETFOCUS, WM_KILLFOCUS with the reason
        kWantWheel = 0x02,      // WM_MOUSEWHEEL, one per whole notch
        kWantEnable = 0x04,     // WM_ENABLE
        kWantSetCursor = 0x08,  // WM_SETCURSOR before each mouse move (turns on mouse tracking)
        kWantSysColor = 0x10,   // WM_SYSCOLORCHANGE when the palette changes
    };
    void WantMessages(unsigned wanted);
    unsigned WantedMessages() const { return wanted_; }

    // The dialog manager's part of a dialog's pre-translation: a key press that the control it is
    // for claims (WM_GETDLGCODE: all keys, or the arrows for an arrow) goes to that control, and
    // no window further up sees it. True when the key was handed over; the caller returns true.
    bool HandKeyToClaimingControl(const Msg& msg);
    // Whether a window of ours claimed this key press (WM_GETDLGCODE); dialogs then leave it alone.
    static bool IsKeyClaimed(const QEvent* keyPress);
    // What the window answers to WM_GETDLGCODE for a virtual key, as claim bits.
    bool ClaimsKey(unsigned vk);

  protected:
    // The message map of the derived class; unhandled messages go to DefWindowProc.
    virtual LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam);
    // Runs Qt's own handling of the event that the current message came from; nothing for
    // messages that were sent or posted by code.
    virtual LRESULT DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam);

    // Translates a Qt event into a message for WindowProc. `fallback` is Qt's handling of the
    // event; it runs when the handler asks for default handling or when the event has no message.
    bool Dispatch(QEvent* event, const std::function<bool(QEvent*)>& fallback);
    // The Qt event the message being handled came from (a paint's invalid area), or null.
    const QEvent* CurrentEvent() const;

  private:
    friend class FakeClock;
    friend class TimerHost;
    void DeliverTimer(std::uintptr_t id);

    struct Pending;
    Pending* pending_ = nullptr;
    std::unique_ptr<class TimerHost> timers_;
    unsigned wanted_ = 0;
    int wheelRest_ = 0;  // angle delta not yet making a whole notch
};

// Lets `root` and every widget below it report cursor moves without a button held.
void TrackMouseMoves(QWidget* root);

// Widget classes of ours: a Qt widget whose events arrive as messages.
template <class Base>
class Window : public Base, public MessageTarget {
  public:
    using Base::Base;
    QWidget* Widget() override { return this; }

  protected:
    bool event(QEvent* e) override {
        return Dispatch(e, [this](QEvent* ev) { return Base::event(ev); });
    }
};

// The same for scroll areas (lists, trees), whose mouse and paint events go to the viewport.
template <class Base>
class ScrollWindow : public Window<Base> {
  public:
    using Window<Base>::Window;

  protected:
    bool viewportEvent(QEvent* e) override {
        return this->Dispatch(e, [this](QEvent* ev) { return Base::viewportEvent(ev); });
    }
};

}  // namespace platform
