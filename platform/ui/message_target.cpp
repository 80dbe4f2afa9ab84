/*
 * Turns Qt events on our widgets into numbered messages for a MessageTarget's WindowProc, and
 * keeps Qt's own handling as a fallback that DefWindowProc can run. An application-wide event
 * filter is installed by the first MessageTarget built while an application exists. The filter
 * offers key presses, mouse moves and left or right presses to PreTranslateMessage of each window
 * from the receiver upward. It also records which key press a control claims through
 * WM_GETDLGCODE, so Dispatch keeps that key with the control. Dispatch points pending_ at the
 * originating event around each WindowProc call, saving and restoring any outer one, so
 * DefWindowProc and CurrentEvent can reach it. Timers go to an active FakeClock, otherwise to a
 * TimerHost created on first use.
 */
#include "platform/ui/message_target.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QObject>
#include <QResizeEvent>
#include <QWheelEvent>

#include "platform/core/message_window.h"
#include "platform/ui/controls.h"
#include "platform/ui/fake_clock.h"
#include "platform/ui/key_codes.h"

namespace platform {

// Timers by the caller's ids come from the core's message window; it hands them to the window.
class TimerHost final : public MessageWindow {
  public:
    // The host is owned by the target's timers_, so the target outlives it.
    explicit TimerHost(MessageTarget* target) : target_(target) {}

  protected:
    // WM_TIMER's wParam is the caller's timer id and goes to DeliverTimer unchanged. Every other
    // message is answered with 0.
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM) override {
        if (msg == WM_TIMER) target_->DeliverTimer(wParam);
        return 0;
    }

  private:
    MessageTarget* target_;
};

namespace {

// The key press a window claimed last (see MessageTarget::ClaimsKey).
const QEvent* claimedKey = nullptr;

// The key press whose pre-translation walk is under way, and whether a dialog on the way handed
// it to the control it is for (MessageTarget::HandKeyToClaimingControl).
struct KeyWalk {
    QWidget* target = nullptr;
    bool handed = false;
};
// Points at a KeyWalk on eventFilter's stack only while a key press is being walked. It is null
// during mouse walks, so HandKeyToClaimingControl then refuses.
KeyWalk* currentKeyWalk = nullptr;

// Only Shift and Control are reported; other modifiers are dropped.
WPARAM ModifierState(Qt::KeyboardModifiers modifiers) {
    WPARAM state = 0;
    if (modifiers & Qt::ShiftModifier) state |= MK_SHIFT;
    if (modifiers & Qt::ControlModifier) state |= MK_CONTROL;
    return state;
}

// The message a pre-translation hook sees for an event, if any.
bool PreTranslatable(QEvent* event, Msg& msg) {
    // For a key press, lParam and pt keep the zero values eventFilter set. For mouse messages,
    // wParam repeats keyState with the held-button bits added.
    switch (event->type()) {
        case QEvent::KeyPress: {
            auto* e = static_cast<QKeyEvent*>(event);
            const unsigned vk = VirtualKeyFromQt(e->key());
            if (vk == 0) return false;
            msg.message = WM_KEYDOWN;
            msg.wParam = vk;
            msg.keyState = ModifierState(e->modifiers());
            return true;
        }
        case QEvent::MouseMove:
        case QEvent::MouseButtonPress: {
            auto* e = static_cast<QMouseEvent*>(event);
            if (event->type() == QEvent::MouseMove) {
                msg.message = WM_MOUSEMOVE;
            } else if (e->button() == Qt::LeftButton) {
                msg.message = WM_LBUTTONDOWN;
            } else if (e->button() == Qt::RightButton) {
                msg.message = WM_RBUTTONDOWN;
            } else {
                return false;
            }
            const QPoint p = e->position().toPoint();
            msg.lParam = MakeLParam(p.x(), p.y());
            msg.pt = e->globalPosition().toPoint();
            msg.keyState = ModifierState(e->modifiers());
            if (e->buttons() & Qt::LeftButton) msg.keyState |= MK_LBUTTON;
            if (e->buttons() & Qt::RightButton) msg.keyState |= MK_RBUTTON;
            msg.wParam = msg.keyState;
            return true;
        }
        default:
            return false;
    }
}

// Offers every key press, mouse move and button press to the windows from the receiver up to
// its top-level window.
class PreTranslateFilter final : public QObject {
  public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Events for objects that are not widgets are never offered to windows.
        if (!watched->isWidgetType()) return false;
        auto* target = static_cast<QWidget*>(watched);
        Msg msg{target, 0, 0, 0, QPoint(), 0};
        if (!PreTranslatable(event, msg)) return false;
        // An event the receiver ignores travels on to its parent and passes this filter again;
        // its windows have seen it already.
        if (event == lastEvent_ && !lastReceiver_.isNull() &&
            target == lastReceiver_->parentWidget() && msg.message == lastMessage_) {
            // Moving the remembered receiver up one level keeps the skip working as the same event
            // reaches the grandparent, and so on.
            lastReceiver_ = target;
            return false;
        }
        // Remembered so this event's later trip to the parent is recognised.
        lastEvent_ = event;
        lastReceiver_ = target;
        lastMessage_ = msg.message;
        // The outer walk is saved because a hook may run nested event processing, such as a modal
        // box, that re-enters this filter.
        KeyWalk walk{target, false};
        KeyWalk* outerWalk = currentKeyWalk;
        currentKeyWalk = msg.message == WM_KEYDOWN ? &walk : nullptr;
        bool swallowed = false;
        // Each window from the receiver up is offered the message until one swallows it. The walk
        // stops at the first top-level window that is not a popup, after that window has been
        // offered it.
        for (QWidget* w = target; w != nullptr; w = w->parentWidget()) {
            if (auto* window = dynamic_cast<MessageTarget*>(w)) {
                if (window->PreTranslateMessage(msg)) {
                    swallowed = true;
                    break;
                }
            }
            // A popup (a combo's open list) passes its keys on to the control that owns it.
            if (w->isWindow() && w->windowType() != Qt::Popup) break;
        }
        currentKeyWalk = outerWalk;
        if (walk.handed) {
            // A dialog on the way gave the key to the control that claims it: the walk ends
            // there and the key is delivered, out of reach of the dialogs further up.
            claimedKey = event;
            // Returning false lets the key reach the control. Dispatch then accepts it, so Qt does
            // not pass it to the parents.
            return false;
        }
        // Returning true from the filter makes Qt drop the event entirely.
        if (swallowed) return true;
        if (msg.message != WM_KEYDOWN) return false;
        // The window the key is for may claim it from the dialogs above it.
        claimedKey = nullptr;
        if (MessageTarget* owner = MessageTarget::Owning(target);
            owner && owner->ClaimsKey(static_cast<unsigned>(msg.wParam))) {
            claimedKey = event;
        }
        return false;
    }

  private:
    // Compared as a pointer only, to recognise the same event being propagated to a parent.
    const QEvent* lastEvent_ = nullptr;
    QPointer<QWidget> lastReceiver_;
    UINT lastMessage_ = 0;
};

void InstallPreTranslateFilter() {
    // Tracks which application has the filter; the pointer becomes null when that application is
    // destroyed. A later application then gets a new filter. Parenting the filter to the
    // application deletes it with the application.
    static QPointer<QObject> installedOn;
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || installedOn == app) return;
    auto* filter = new PreTranslateFilter;
    filter->setParent(app);
    app->installEventFilter(filter);
    installedOn = app;
}

struct Translated {
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

// Same bits as PreTranslatable builds for keyState plus held buttons.
WPARAM MouseKeyState(const QMouseEvent* e) {
    WPARAM state = 0;
    if (e->buttons() & Qt::LeftButton) state |= MK_LBUTTON;
    if (e->buttons() & Qt::RightButton) state |= MK_RBUTTON;
    if (e->modifiers() & Qt::ShiftModifier) state |= MK_SHIFT;
    if (e->modifiers() & Qt::ControlModifier) state |= MK_CONTROL;
    return state;
}

// Tab and Backtab both report as kFocusTab. Reasons not listed report as kFocusOther.
unsigned FocusReasonCode(Qt::FocusReason reason) {
    switch (reason) {
        case Qt::MouseFocusReason:
            return kFocusMouse;
        case Qt::TabFocusReason:
        case Qt::BacktabFocusReason:
            return kFocusTab;
        case Qt::PopupFocusReason:
            return kFocusPopup;
        case Qt::ActiveWindowFocusReason:
            return kFocusWindow;
        default:
            return kFocusOther;
    }
}

// The messages a window opted into.
bool TranslateWanted(QEvent* event, QWidget* self, unsigned wanted, Translated& out) {
    // Returns false for events the window did not opt into, so Translate gets a chance at them.
    switch (event->type()) {
        case QEvent::FocusIn:
        case QEvent::FocusOut: {
            if (!(wanted & MessageTarget::kWantFocus)) return false;
            const auto* e = static_cast<QFocusEvent*>(event);
            const bool in = event->type() == QEvent::FocusIn;
            // On focus loss, lParam carries the widget focus is moving to, as Qt reports it at
            // that moment; it may be null. On focus gain, lParam is 0.
            out = {in ? WM_SETFOCUS : WM_KILLFOCUS, FocusReasonCode(e->reason()),
                   in ? 0 : reinterpret_cast<LPARAM>(QApplication::focusWidget())};
            return true;
        }
        case QEvent::EnabledChange:
            if (!(wanted & MessageTarget::kWantEnable)) return false;
            // wParam is the enabled state after the change: 1 when enabled, 0 when disabled.
            out = {WM_ENABLE, self->isEnabled() ? 1u : 0u, 0};
            return true;
        case QEvent::PaletteChange:
            if (!(wanted & MessageTarget::kWantSysColor)) return false;
            out = {WM_SYSCOLORCHANGE, 0, 0};
            return true;
        default:
            return false;
    }
}

bool Translate(QEvent* event, QWidget* self, Translated& out) {
    // Middle and other buttons have no message and fall through to Qt's handling. lParam packs the
    // position in widget coordinates, e.g. a click at (12, 30) becomes MakeLParam(12, 30).
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick: {
            auto* e = static_cast<QMouseEvent*>(event);
            const bool left = e->button() == Qt::LeftButton;
            if (!left && e->button() != Qt::RightButton) return false;
            if (event->type() == QEvent::MouseButtonPress) {
                out.message = left ? WM_LBUTTONDOWN : WM_RBUTTONDOWN;
            } else if (event->type() == QEvent::MouseButtonRelease) {
                out.message = left ? WM_LBUTTONUP : WM_RBUTTONUP;
            } else {
                out.message = left ? WM_LBUTTONDBLCLK : WM_RBUTTONDBLCLK;
            }
            const QPoint p = e->position().toPoint();
            out.wParam = MouseKeyState(e);
            out.lParam = MakeLParam(p.x(), p.y());
            return true;
        }
        case QEvent::MouseMove: {
            auto* e = static_cast<QMouseEvent*>(event);
            const QPoint p = e->position().toPoint();
            out = {WM_MOUSEMOVE, MouseKeyState(e), MakeLParam(p.x(), p.y())};
            return true;
        }
        case QEvent::KeyPress: {
            const unsigned vk = VirtualKeyFromQt(static_cast<QKeyEvent*>(event)->key());
            if (vk == 0) return false;
            out = {WM_KEYDOWN, vk, 0};
            return true;
        }
        case QEvent::Paint:
            out = {WM_PAINT, 0, 0};
            return true;
        case QEvent::Resize: {
            const QSize s = static_cast<QResizeEvent*>(event)->size();
            // The new size goes into lParam, e.g. MakeLParam(640, 480) for a 640 by 480 widget;
            // wParam stays 0.
            out = {WM_SIZE, 0, MakeLParam(s.width(), s.height())};
            return true;
        }
        case QEvent::Close:
            out = {WM_CLOSE, 0, 0};
            return true;
        case QEvent::ContextMenu: {
            const QPoint g = static_cast<QContextMenuEvent*>(event)->globalPos();
            // wParam is the widget itself and lParam the click's screen position.
            out = {WM_CONTEXTMENU, reinterpret_cast<WPARAM>(self), MakeLParam(g.x(), g.y())};
            return true;
        }
        default:
            return false;
    }
}

}  // namespace

// fallback points at Dispatch's argument and is valid only while Dispatch runs. ranDefault stops
// Qt's handling from running twice for one event.
struct MessageTarget::Pending {
    QEvent* event;
    UINT message;
    const std::function<bool(QEvent*)>* fallback;
    bool ranDefault;
};

MessageTarget::MessageTarget() {
    InstallPreTranslateFilter();
}

MessageTarget::~MessageTarget() {
    // The fake clock drops this target's timers so it never fires on a destroyed window.
    if (FakeClock* clock = FakeClock::Active()) clock->Forget(this);
}

// Parent, geometry and control id are set before WM_CREATE, so the handler can read them.
// WM_CREATE is a direct call with no pending event, so DefWindowProc does nothing inside it.
bool MessageTarget::CreateChild(QWidget* parent, const QRect& rect, int id) {
    QWidget* w = Widget();
    w->setParent(parent);
    w->setGeometry(rect);
    SetControlId(w, id);
    if (WindowProc(WM_CREATE, 0, 0) == -1) {
        w->hide();
        return false;
    }
    w->show();
    return true;
}

LRESULT MessageTarget::SendMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    return WindowProc(msg, wParam, lParam);
}

void MessageTarget::PostMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    // The widget is the call's context: if it is destroyed before the queue runs, Qt discards the
    // call.
    QMetaObject::invokeMethod(
        Widget(), [this, msg, wParam, lParam] { WindowProc(msg, wParam, lParam); },
        Qt::QueuedConnection);
}

void MessageTarget::SetTimer(std::uintptr_t id, unsigned periodMs) {
    if (FakeClock* clock = FakeClock::Active()) {
        clock->Start(this, id, periodMs);
        return;
    }
    // The core host is created on the first timer started while no fake clock is active.
    if (!timers_) timers_ = std::make_unique<TimerHost>(this);
    timers_->SetTimer(id, periodMs);
}

void MessageTarget::KillTimer(std::uintptr_t id) {
    // Both clocks are stopped, so a timer started before a fake clock became active is stopped as
    // well.
    if (FakeClock* clock = FakeClock::Active()) clock->Stop(this, id);
    if (timers_) timers_->KillTimer(id);
}

bool MessageTarget::IsTimerRunning(std::uintptr_t id) const {
    if (const FakeClock* clock = FakeClock::Active(); clock && clock->IsRunning(this, id)) {
        return true;
    }
    return timers_ && timers_->IsTimerRunning(id);
}

bool MessageTarget::PreTranslateMessage(const Msg&) {
    return false;
}

void TrackMouseMoves(QWidget* root) {
    // Only widgets existing now are changed; children added later do not track the mouse.
    root->setMouseTracking(true);
    for (QWidget* child : root->findChildren<QWidget*>()) child->setMouseTracking(true);
}

MessageTarget* MessageTarget::Owning(QWidget* widget) {
    // The search starts at the widget itself, so a widget of ours returns itself.
    for (QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
        if (auto* target = dynamic_cast<MessageTarget*>(w)) return target;
    }
    return nullptr;
}

LRESULT MessageTarget::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(msg, wParam, lParam);
}

LRESULT MessageTarget::DefWindowProc(UINT msg, WPARAM, LPARAM) {
    Pending* p = pending_;
    // Qt's handling runs at most once, and only for the message that came from the pending event.
    // Sent or posted messages, a different message, or a second call all give 0. The result is 1
    // when Qt handled the event.
    if (p == nullptr || p->message != msg || p->ranDefault) return 0;
    p->ranDefault = true;
    return (*p->fallback)(p->event) ? 1 : 0;
}

const QEvent* MessageTarget::CurrentEvent() const {
    return pending_ != nullptr ? pending_->event : nullptr;
}

void MessageTarget::WantMessages(unsigned wanted) {
    // The new set replaces the old one. Mouse tracking is turned on here but never turned off.
    wanted_ = wanted;
    if (wanted & kWantSetCursor) Widget()->setMouseTracking(true);
}

bool MessageTarget::HandKeyToClaimingControl(const Msg& msg) {
    // Only during the walk of this very key (the window is then on its way up).
    KeyWalk* walk = currentKeyWalk;
    if (msg.message != WM_KEYDOWN || walk == nullptr || msg.target == nullptr ||
        walk->target != msg.target) {
        return false;
    }
    // The caller itself is excluded, so a dialog never hands its own key to itself. For example, a
    // dialog whose child edit answers DLGC_WANTALLKEYS hands Enter to the edit.
    MessageTarget* owner = Owning(msg.target);
    if (owner == nullptr || owner == this || !owner->ClaimsKey(static_cast<unsigned>(msg.wParam))) {
        return false;
    }
    walk->handed = true;
    return true;
}

bool MessageTarget::IsKeyClaimed(const QEvent* keyPress) {
    return keyPress != nullptr && keyPress == claimedKey;
}

bool MessageTarget::ClaimsKey(unsigned vk) {
    // The window's WM_GETDLGCODE answer is read for this key. Tab needs DLGC_WANTTAB even when all
    // keys are wanted. Arrows accept DLGC_WANTARROWS or DLGC_WANTALLKEYS. Other keys need
    // DLGC_WANTALLKEYS.
    const LRESULT code = WindowProc(WM_GETDLGCODE, vk, 0);
    switch (vk) {
        case VK_TAB:
            // Tab stays the way out of a control for keyboard users unless it asks for it alone.
            return (code & DLGC_WANTTAB) != 0;
        case VK_LEFT:
        case VK_RIGHT:
        case VK_UP:
        case VK_DOWN:
            return (code & (DLGC_WANTARROWS | DLGC_WANTALLKEYS)) != 0;
        default:
            return (code & DLGC_WANTALLKEYS) != 0;
    }
}

bool MessageTarget::Dispatch(QEvent* event, const std::function<bool(QEvent*)>& fallback) {
    Translated t;
    if (wanted_ != 0 && event->type() == QEvent::Wheel && (wanted_ & kWantWheel)) {
        // Angle deltas add up to whole notches, so a touchpad's fine steps do not each scroll.
        auto* wheel = static_cast<QWheelEvent*>(event);
        // Only the vertical delta counts, and the remainder carries over between events. With
        // steps of a third of WHEEL_DELTA, the first two give no notch and the third gives one.
        // Division truncates toward zero, so scrolling back leaves a negative remainder.
        wheelRest_ += wheel->angleDelta().y();
        const int notches = wheelRest_ / WHEEL_DELTA;
        wheelRest_ -= notches * WHEEL_DELTA;
        if (notches != 0) {
            const QPoint g = wheel->globalPosition().toPoint();
            const WPARAM w = MakeWParam(0, static_cast<unsigned>(notches * WHEEL_DELTA));
            Pending pending{event, WM_MOUSEWHEEL, &fallback, false};
            Pending* outer = pending_;
            pending_ = &pending;
            WindowProc(WM_MOUSEWHEEL, w, MakeLParam(g.x(), g.y()));
            pending_ = outer;
        }
        // A wheel event is accepted even when no notch came of it. Qt's handling runs only if the
        // handler calls DefWindowProc.
        event->accept();
        return true;
    }
    // An event the window did not opt into falls back to the standard translation.
    if (wanted_ != 0 && !TranslateWanted(event, Widget(), wanted_, t)) t = {};
    if (t.message == 0 && !Translate(event, Widget(), t)) return fallback(event);
    if (t.message == WM_MOUSEMOVE && (wanted_ & kWantSetCursor)) {
        // The handler may read the move's position from CurrentEvent().
        Pending pending{event, WM_SETCURSOR, &fallback, true};
        Pending* outer = pending_;
        pending_ = &pending;
        const LRESULT set = WindowProc(WM_SETCURSOR, reinterpret_cast<WPARAM>(Widget()),
                                       MakeLParam(1, static_cast<int>(WM_MOUSEMOVE)));
        pending_ = outer;
        // A 0 answer means the handler set no cursor, so the widget's own cursor is cleared.
        if (set == 0) Widget()->unsetCursor();
    }
    // A disabled window gets no mouse or key input; Qt's handling drops it.
    const bool input = t.message == WM_KEYDOWN || t.message == WM_CONTEXTMENU ||
                       (t.message >= WM_MOUSEMOVE && t.message <= WM_RBUTTONDBLCLK);
    if (input && !Widget()->isEnabled()) return fallback(event);
    Pending pending{event, t.message, &fallback, false};
    Pending* outer = pending_;
    pending_ = &pending;
    WindowProc(t.message, t.wParam, t.lParam);
    pending_ = outer;
    // A close the handler did not pass to DefWindowProc is refused, so the window stays open.
    if (!pending.ranDefault && event->type() == QEvent::Close) event->ignore();
    // A key the window claimed stays with it: Qt would hand an ignored one to the parents.
    if (t.message == WM_KEYDOWN && IsKeyClaimed(event)) event->accept();
    return true;
}

void MessageTarget::DeliverTimer(std::uintptr_t id) {
    WindowProc(WM_TIMER, id, 0);
}

}  // namespace platform
