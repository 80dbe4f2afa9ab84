#include "tests/support/real_input.h"

#include <QApplication>
#include <QGuiApplication>
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace mxbeacon::test {

namespace {

constexpr int kActivationLimitMs = 10000;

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

}  // namespace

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
    // With a popup open the keyboard is grabbed by it.
    QWindow* window = QApplication::activePopupWidget() != nullptr
                          ? QApplication::activePopupWidget()->windowHandle()
                          : QGuiApplication::focusWindow();
    if (window == nullptr) return false;
    QTest::keyClick(window, key, modifiers);
    QApplication::processEvents();
    return true;
}

bool Type(const QString& text) {
    for (const QChar c : text) {
        QWindow* window = QApplication::activePopupWidget() != nullptr
                              ? QApplication::activePopupWidget()->windowHandle()
                              : QGuiApplication::focusWindow();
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
