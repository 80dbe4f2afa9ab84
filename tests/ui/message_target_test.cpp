/*
 * Tests the message layer that lets a Qt widget be driven through a WindowProc. SendMessage calls
 * the handler and returns its result, while PostMessage queues the message for the event loop.
 * Qt's mouse and key events and the timers arrive as messages with packed parameters. Probe
 * records what it receives, and its key presses reach QLineEdit only through DefWindowProc. Under
 * a FakeClock, timers fire only as Advance moves time, in time order; without one they fire
 * through the real event loop.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <memory>
#include <vector>

#include "platform/ui/fake_clock.h"
#include "platform/ui/message_target.h"

namespace platform {
namespace {

struct Seen {
    UINT msg;
    WPARAM w;
    LPARAM l;
};

// A line edit whose key presses reach Qt only when the handler asks for default handling.
class Probe : public Window<QLineEdit> {
  public:
    std::vector<Seen> seen;
    bool passKeys = false;
    std::vector<std::uintptr_t> stopTimerOnFire;

  protected:
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
        // A direct call returns w + 1000, so the test can tell that the handler's result came
        // back.
        if (msg == WM_USER + 1) return static_cast<LRESULT>(w + 1000);
        // These go to default handling without being recorded, so a mouse move cannot land between
        // the clicks the tests index by position.
        if (msg == WM_PAINT || msg == WM_SIZE || msg == WM_MOUSEMOVE)
            return DefWindowProc(msg, w, l);
        seen.push_back({msg, w, l});
        if (msg == WM_TIMER) {
            // Stops the listed timers from inside their own firing; the kill-in-handler test
            // relies on this.
            for (std::uintptr_t id : stopTimerOnFire) KillTimer(id);
            return 0;
        }
        // Returning without default handling keeps the key from QLineEdit, so no text appears.
        if (msg == WM_KEYDOWN && !passKeys) return 0;
        return DefWindowProc(msg, w, l);
    }
};

// Keeps only the messages of one kind; callers use just the count.
std::vector<UINT> Messages(const Probe& p, UINT only) {
    std::vector<UINT> out;
    for (const Seen& s : p.seen) {
        if (s.msg == only) out.push_back(s.msg);
    }
    return out;
}

TEST(MessageTarget, SendIsDirectWithResultPostIsQueued) {
    Probe p;
    EXPECT_EQ(p.SendMessage(WM_USER + 1, 5), 1005);
    p.PostMessage(WM_USER + 2, 7, 8);
    // A posted message is not delivered until the event loop runs.
    EXPECT_TRUE(p.seen.empty());
    QApplication::processEvents();
    ASSERT_EQ(p.seen.size(), 1u);
    EXPECT_EQ(p.seen[0].msg, WM_USER + 2);
    EXPECT_EQ(p.seen[0].w, 7u);
    EXPECT_EQ(p.seen[0].l, 8);
}

TEST(MessageTarget, PostToADestroyedWindowIsDropped) {
    auto p = std::make_unique<Probe>();
    p->PostMessage(WM_USER + 2);
    p.reset();
    QApplication::processEvents();  // must not touch the freed window
    SUCCEED();
}

TEST(MessageTarget, MouseEventsArriveAsMessagesWithPackedPoint) {
    Probe p;
    p.resize(100, 30);
    p.show();
    QTest::mouseClick(&p, Qt::LeftButton, Qt::NoModifier, QPoint(12, 7));
    QTest::mousePress(&p, Qt::RightButton, Qt::NoModifier, QPoint(3, 4));
    ASSERT_GE(p.seen.size(), 3u);
    EXPECT_EQ(p.seen[0].msg, WM_LBUTTONDOWN);
    EXPECT_EQ(XFromLParam(p.seen[0].l), 12);
    EXPECT_EQ(YFromLParam(p.seen[0].l), 7);
    EXPECT_TRUE(p.seen[0].w & MK_LBUTTON);
    EXPECT_EQ(p.seen[1].msg, WM_LBUTTONUP);
    // mousePress sends no release, so the right-button down is the third recorded message.
    EXPECT_EQ(p.seen[2].msg, WM_RBUTTONDOWN);
}

TEST(MessageTarget, QtHandlesAnEventOnlyWhenTheHandlerAsksForDefault) {
    Probe p;
    p.show();
    p.setFocus();
    QTest::keyClick(&p, Qt::Key_A);
    EXPECT_EQ(p.text(), QString());
    ASSERT_EQ(Messages(p, WM_KEYDOWN).size(), 1u);
    // wParam holds the key 'A' in upper case, although the text typed would be "a".
    EXPECT_EQ(p.seen.back().w, 'A');

    p.passKeys = true;
    QTest::keyClick(&p, Qt::Key_B);
    // With default handling, QLineEdit inserts the character.
    EXPECT_EQ(p.text(), QStringLiteral("b"));
}

class Created : public Window<QWidget> {
  public:
    LRESULT answer = 0;
    int creates = 0;

  protected:
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
        if (msg == WM_CREATE) {
            ++creates;
            // The handler's answer becomes the create result, and -1 makes CreateChild fail.
            return answer;
        }
        return Window<QWidget>::WindowProc(msg, w, l);
    }
};

TEST(MessageTarget, CreatingAChildSendsCreateAndHonoursAFailure) {
    QWidget parent;
    Created ok;
    EXPECT_TRUE(ok.CreateChild(&parent, QRect(1, 2, 30, 40), 1010));
    EXPECT_EQ(ok.creates, 1);
    EXPECT_EQ(ok.parentWidget(), &parent);
    EXPECT_EQ(ok.geometry(), QRect(1, 2, 30, 40));
    EXPECT_FALSE(ok.isHidden());
    Created refused;
    refused.answer = -1;
    EXPECT_FALSE(refused.CreateChild(&parent, QRect(0, 0, 5, 5), 1011));
    // A refused child is left hidden, while a created one is shown at the given geometry.
    EXPECT_TRUE(refused.isHidden());
    ok.setParent(nullptr);
    refused.setParent(nullptr);
}

TEST(MessageTarget, PackingKeepsNegativeCoordinates) {
    const LPARAM l = MakeLParam(-5, 300);
    // The x coordinate survives packing with its sign, so -5 comes back rather than a large
    // positive number.
    EXPECT_EQ(XFromLParam(l), -5);
    EXPECT_EQ(YFromLParam(l), 300);
    EXPECT_EQ(LowWord(MakeWParam(1084, 1)), 1084u);
    EXPECT_EQ(HighWord(MakeWParam(1084, 1)), 1u);
}

TEST(FakeClockTimers, FireInTimeOrderAsTheClockAdvances) {
    FakeClock clock;
    Probe a;
    Probe b;
    a.SetTimer(1, 100);
    b.SetTimer(2, 40);
    EXPECT_TRUE(a.IsTimerRunning(1));
    clock.Advance(99);
    EXPECT_EQ(Messages(a, WM_TIMER).size(), 0u);
    // By 99, b has fired at 40 and 80, and a's first firing at 100 is still ahead.
    EXPECT_EQ(Messages(b, WM_TIMER).size(), 2u);  // at 40 and 80
    clock.Advance(151);                           // to 250
    EXPECT_EQ(Messages(a, WM_TIMER).size(), 2u);  // at 100 and 200
    // At 250, b has fired at 40, 80, 120, 160, 200 and 240.
    EXPECT_EQ(Messages(b, WM_TIMER).size(), 6u);
    EXPECT_EQ(a.seen.back().w, 1u);
}

TEST(FakeClockTimers, SetAgainRestartsKillStopsAndAHandlerMayKillItsOwnTimer) {
    FakeClock clock;
    Probe p;
    p.SetTimer(7, 100);
    clock.Advance(60);
    // Setting the timer again restarts it from now, 60, so the next firing is at 160. Nothing
    // fires at 120, and one firing comes at 160.
    p.SetTimer(7, 100);  // restarts: next at 160
    clock.Advance(60);
    EXPECT_TRUE(Messages(p, WM_TIMER).empty());
    clock.Advance(40);
    EXPECT_EQ(Messages(p, WM_TIMER).size(), 1u);

    p.stopTimerOnFire = {7};
    clock.Advance(500);
    // The next firing is at 260, where the handler kills the timer, so 500 more units add only one
    // firing.
    EXPECT_EQ(Messages(p, WM_TIMER).size(), 2u);
    EXPECT_FALSE(p.IsTimerRunning(7));

    p.SetTimer(8, 10);
    // Killed before its first firing, so it never sends anything.
    p.KillTimer(8);
    clock.Advance(100);
    EXPECT_EQ(Messages(p, WM_TIMER).size(), 2u);
}

TEST(FakeClockTimers, ADestroyedWindowsTimersAreForgotten) {
    FakeClock clock;
    {
        Probe p;
        p.SetTimer(1, 10);
        EXPECT_EQ(clock.RunningTimers(), 1u);
    }
    // Destroying the window removes its timer, so the Advance after it has nothing to deliver.
    EXPECT_EQ(clock.RunningTimers(), 0u);
    clock.Advance(100);
}

TEST(RealTimers, FireThroughTheEventLoop) {
    Probe p;
    p.SetTimer(3, 1);
    // No FakeClock exists here, so the firing comes from the event loop; the macro polls for up to
    // 2000.
    QTRY_VERIFY_WITH_TIMEOUT(!Messages(p, WM_TIMER).empty(), 2000);
    p.KillTimer(3);
    EXPECT_FALSE(p.IsTimerRunning(3));
}

}  // namespace
}  // namespace platform
