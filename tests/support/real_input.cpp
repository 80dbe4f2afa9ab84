#include "tests/support/real_input.h"

#include <QApplication>
#include <QGuiApplication>
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace mxbeacon::test {

namespace {

constexpr int kActivationLimitMs = 10000;

std::string& SkipReason() {
    static std::string reason;
    return reason;
}
std::string& Failure() {
    static std::string failure;
    return failure;
}

// The window X delivers a pointer event to: the open popup holds the pointer grab; otherwise the
// top-level window of the widget under the pointer.
QWidget* PointerWindow(QWidget* widget) {
    if (QWidget* popup = QApplication::activePopupWidget()) return popup;
    return widget->window();
}

void Button(QWidget* widget, QPoint at, bool press) {
    const QPoint global = widget->mapToGlobal(at);
    QWidget* top = PointerWindow(widget);
    QWindow* window = top->windowHandle();
    if (window == nullptr) return;
    const QPoint local = window->mapFromGlobal(global);
    if (press) {
        QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, local);
    } else {
        QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, local);
    }
    QApplication::processEvents();
}

// The window that gets the keys: the open popup, which grabbed the keyboard; otherwise the window
// with the focus once X has reported it (a popup that just closed hands the focus back to its
// window a moment later).
QWindow* KeyWindow() {
    if (QWidget* popup = QApplication::activePopupWidget()) return popup->windowHandle();
    const auto shown = [] {
        const QWindow* w = QGuiApplication::focusWindow();
        return w != nullptr && w->isVisible();
    };
    return shown() || QTest::qWaitFor(shown, kActivationLimitMs) ? QGuiApplication::focusWindow()
                                                                 : nullptr;
}

}  // namespace

void RealDisplayTest::SetUp() {
    if (!SkipReason().empty()) GTEST_SKIP() << SkipReason();
    if (!Failure().empty()) FAIL() << Failure();
}

void SetDisplayMissing(std::string skipReason, std::string failure) {
    SkipReason() = std::move(skipReason);
    Failure() = std::move(failure);
}

bool ShowActive(QWidget* widget) {
    QWidget* top = widget->window();
    top->show();
    top->raise();
    top->activateWindow();
    if (!QTest::qWaitForWindowExposed(top, kActivationLimitMs)) return false;
    if (!QTest::qWaitForWindowActive(top, kActivationLimitMs)) return false;
    return QTest::qWaitFor([top] { return QGuiApplication::focusWindow() == top->windowHandle(); },
                           kActivationLimitMs);
}

void Press(QWidget* widget, QPoint at) {
    // The pointer gets there first, as a hand moves it.
    if (QWindow* window = PointerWindow(widget)->windowHandle()) {
        QTest::mouseMove(window, window->mapFromGlobal(widget->mapToGlobal(at)));
    }
    Button(widget, at, true);
}

void Release(QWidget* widget, QPoint at) {
    Button(widget, at, false);
}

void Click(QWidget* widget, QPoint at) {
    Press(widget, at);
    Release(widget, at);
}

bool Key(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QWindow* window = KeyWindow();
    if (window == nullptr) return false;
    QTest::keyClick(window, key, modifiers);
    QApplication::processEvents();
    return true;
}

bool Type(const QString& text) {
    for (const QChar c : text) {
        QWindow* window = KeyWindow();
        if (window == nullptr) return false;
        QTest::keyClick(window, c.toLatin1());
        QApplication::processEvents();
    }
    return true;
}

void Pause(int ms) {
    QTest::qWait(ms);
}

}  // namespace mxbeacon::test
