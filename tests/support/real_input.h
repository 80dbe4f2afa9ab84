#pragma once
// Pointer and keyboard input as the X display hands it to the program (programs on the Xvfb test
// main, test_main_xvfb): events enter through Qt's window-system interface at the window X would
// deliver them to (the open popup while one has grabbed the pointer and keyboard, the window under
// the pointer otherwise, the focused window for keys), so that activation, focus, popups and
// pre-translation meet them as they meet a user's.

#include <gtest/gtest.h>

#include <QPoint>
#include <QString>
#include <Qt>
#include <string>

class QWidget;

namespace mxbeacon::test {

// The fixture of every test on the Xvfb main: skipped with the reason when Xvfb is not installed,
// failed when it is but gave no display.
class RealDisplayTest : public ::testing::Test {
  protected:
    void SetUp() override;
};

// Set by the Xvfb main before the tests run.
void SetDisplayMissing(std::string skipReason, std::string failure);

// Shows the top-level window of `widget`, activates it and waits until it has the focus.
bool ShowActive(QWidget* widget);

// Left button pressed and released at `at` (in `widget`'s coordinates); the release goes where
// the press left the pointer grab (an opened popup gets it).
void Click(QWidget* widget, QPoint at);
void Press(QWidget* widget, QPoint at);
void Release(QWidget* widget, QPoint at);

// A key pressed and released in the focused window; false when no window has the focus.
bool Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// Each character as a key press of its own (letters, digits and the punctuation of a US layout).
bool Type(const QString& text);

// Lets queued events run for `ms` milliseconds (a user's pause; never a wait for a result).
void Pause(int ms);

}  // namespace mxbeacon::test
