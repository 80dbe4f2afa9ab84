// Window layer pieces for owner-drawn controls: wheel notches, key claims, child pages and the
// end keys, reflected notifications, scroll bars, fonts by face and password characters.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontDatabase>
#include <QLineEdit>
#include <QTest>
#include <QWheelEvent>

#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/fonts.h"
#include "platform/ui/modal_script.h"
#include "platform/ui/scroll_bar.h"
#include "tests/ui/test_resources.h"

namespace platform {
namespace {

class Recorder : public Window<QWidget> {
  public:
    std::vector<std::pair<UINT, WPARAM>> got;
    LRESULT claim = 0;

  protected:
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
        if (msg == WM_GETDLGCODE) return claim;
        if (msg == WM_MOUSEWHEEL || msg == WM_VSCROLL || msg == WM_COMMAND || msg == WM_ENABLE) {
            got.push_back({msg, w});
        }
        return Window<QWidget>::WindowProc(msg, w, l);
    }
};

void Wheel(QWidget* w, int angle) {
    QWheelEvent e(QPointF(5, 5), QPointF(5, 5), {}, {0, angle}, Qt::NoButton, {}, Qt::NoScrollPhase,
                  false);
    QApplication::sendEvent(w, &e);
}

TEST(WindowLayerAdditions, WheelDeltasAddUpToWholeNotches) {
    Recorder r;
    Wheel(&r, -120);
    EXPECT_TRUE(r.got.empty());  // not asked for
    r.WantMessages(MessageTarget::kWantWheel);
    Wheel(&r, 40);
    Wheel(&r, 40);
    EXPECT_TRUE(r.got.empty());
    Wheel(&r, 40);
    Wheel(&r, -360);
    ASSERT_EQ(r.got.size(), 2u);
    EXPECT_EQ(static_cast<std::int16_t>(HighWord(r.got[0].second)), 120);
    EXPECT_EQ(static_cast<std::int16_t>(HighWord(r.got[1].second)), -360);
}

TEST(WindowLayerAdditions, ChildPagesAndClaimedKeysLeaveTheEndKeysAlone) {
    test::LoadTestResources();
    struct EndCounter : Dialog {
        EndCounter() : Dialog(10) {}
        int ends = 0;
        void OnOK() override { ++ends; }
        void OnCancel() override { ++ends; }
    } outer;
    ScopedModalScript script;
    bool ran = false;
    script.When(10, [&](Dialog&) {
        Dialog page(12);
        ASSERT_TRUE(page.Create(&outer));
        page.show();
        QWidget* list = page.GetDlgItem(1010);
        for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) QTest::keyClick(list, key);
        EXPECT_TRUE(page.isVisible());  // a page never ends itself
        EXPECT_EQ(outer.ends, 2);       // the dialog around it decides

        Recorder claimer;
        claimer.setParent(&outer);
        claimer.setFocusPolicy(Qt::StrongFocus);
        claimer.claim = DLGC_WANTALLKEYS;
        claimer.show();
        for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) QTest::keyClick(&claimer, key);
        EXPECT_EQ(outer.ends, 2);  // claimed: the dialog left them alone
        ran = true;
        outer.EndDialog(IDOK);
    });
    outer.DoModal();
    EXPECT_TRUE(ran);
}

// Pre-translation walks up from the control; a dialog on the way gives a key that the control
// claims to it before any dialog further up sees the key, as the dialog manager does. A dialog's
// own filtering runs first, and a control that claims nothing leaves the key to the walk.
TEST(WindowLayerAdditions, ClaimedKeysReachTheControlBeforeTheDialogsAbove) {
    test::LoadTestResources();
    struct KeyRecorder : Recorder {
        std::vector<WPARAM> keys;

      protected:
        LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
            if (msg == WM_KEYDOWN) keys.push_back(w);
            return Recorder::WindowProc(msg, w, l);
        }
    };
    struct Swallowing : Dialog {
        explicit Swallowing(int id) : Dialog(id) {}
        std::vector<WPARAM> seen;
        bool swallowEnd = false;
        int ends = 0;
        bool PreTranslateMessage(const Msg& msg) override {
            if (msg.message != WM_KEYDOWN) return Dialog::PreTranslateMessage(msg);
            seen.push_back(msg.wParam);
            if (swallowEnd && (msg.wParam == VK_RETURN || msg.wParam == VK_ESCAPE)) return true;
            return Dialog::PreTranslateMessage(msg);
        }
        void OnOK() override { ++ends; }
        void OnCancel() override { ++ends; }
    } outer(10);
    outer.swallowEnd = true;  // as the main window does
    ScopedModalScript script;
    bool ran = false;
    script.When(10, [&](Dialog&) {
        Swallowing page(12);
        ASSERT_TRUE(page.Create(&outer));
        page.show();
        KeyRecorder control;
        control.setParent(&page);
        control.setFocusPolicy(Qt::StrongFocus);
        control.show();
        const std::vector<Qt::Key> keys{Qt::Key_Return, Qt::Key_Escape, Qt::Key_Up,
                                        Qt::Key_Down,   Qt::Key_Left,   Qt::Key_Right};
        const std::vector<WPARAM> codes{VK_RETURN, VK_ESCAPE, VK_UP, VK_DOWN, VK_LEFT, VK_RIGHT};
        struct Case {
            LRESULT claim;
            bool pageSwallows;
            std::vector<WPARAM> reached;    // the control's WM_KEYDOWN
            std::vector<WPARAM> outerSeen;  // the outer dialog's pre-translation
        };
        const std::vector<Case> cases{
            // Every key claimed: the outer dialog sees none of them.
            {DLGC_WANTALLKEYS, false, codes, {}},
            // The arrows only: Enter and Escape go on up and are swallowed there.
            {DLGC_WANTARROWS, false, {VK_UP, VK_DOWN, VK_LEFT, VK_RIGHT}, {VK_RETURN, VK_ESCAPE}},
            // Nothing claimed: the walk goes on, the outer swallows Enter and Escape.
            {0, false, {VK_UP, VK_DOWN, VK_LEFT, VK_RIGHT}, codes},
            // The page's own filter first: it swallows Enter and Escape whatever the claim.
            {DLGC_WANTALLKEYS, true, {VK_UP, VK_DOWN, VK_LEFT, VK_RIGHT}, {}},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "claim " << c.claim << " page " << c.pageSwallows);
            control.claim = c.claim;
            control.keys.clear();
            outer.seen.clear();
            page.swallowEnd = c.pageSwallows;
            for (Qt::Key key : keys) QTest::keyClick(&control, key);
            EXPECT_EQ(control.keys, c.reached);
            EXPECT_EQ(outer.seen, c.outerSeen);
            EXPECT_EQ(outer.ends, 0);
        }
        ran = true;
        outer.EndDialog(IDOK);
    });
    outer.DoModal();
    EXPECT_TRUE(ran);
}

TEST(WindowLayerAdditions, ScrollBarReportsActionsAndShowsTheWindowsPosition) {
    Recorder r;
    r.resize(100, 100);
    VScrollBar bar(&r);
    bar.SetScrollInfo({0, 300, 101, 50, 0});
    EXPECT_EQ(bar.Bar()->maximum(), 200);
    EXPECT_FALSE(bar.Bar()->isHidden());
    bar.Bar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    ASSERT_EQ(r.got.size(), 1u);
    EXPECT_EQ(LowWord(r.got[0].second), SB_LINEDOWN);
    EXPECT_EQ(bar.Bar()->value(), 50);  // the window did not move: neither does the bar
    bar.SetScrollInfo({0, 21, 101, 0, 0});
    EXPECT_TRUE(bar.Bar()->isHidden());  // the page covers everything
    EXPECT_EQ(bar.Width(), 0);
}

TEST(WindowLayerAdditions, FontsByFaceAndPasswordCharacters) {
    const QStringList families = FontFamiliesFor(QStringLiteral("Arial"));
    EXPECT_TRUE(families.contains(QStringLiteral("NanumGothic")));
    const QStringList installed = QFontDatabase::families();
    if (!installed.contains(QStringLiteral("Arial")) &&
        installed.contains(QStringLiteral("Liberation Sans"))) {
        EXPECT_EQ(families.front(), QStringLiteral("Liberation Sans"));
    }
    const QFont bold = MakeFont(QStringLiteral("Consolas"), -12, 700);
    EXPECT_EQ(bold.pixelSize(), 12);
    EXPECT_EQ(bold.weight(), QFont::Bold);
    EXPECT_TRUE(FontFamiliesFor(QStringLiteral("Consolas")).contains("DejaVu Sans Mono"));

    QLineEdit edit;
    SetPasswordChar(&edit, u'*');
    EXPECT_EQ(GetPasswordChar(&edit), QChar(u'*'));
    EXPECT_EQ(edit.echoMode(), QLineEdit::Password);
    SetPasswordChar(&edit, QChar());
    EXPECT_TRUE(GetPasswordChar(&edit).isNull());
    EXPECT_EQ(edit.echoMode(), QLineEdit::Normal);
}

// A control class of ours answers its own notifications; those it leaves reach the parent.
TEST(WindowLayerAdditions, NotificationsAreReflectedToTheControlFirst) {
    struct OwnEdit : Window<QLineEdit> {
        using Window<QLineEdit>::Window;
        std::vector<UINT> reflected;
        LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
            if (msg != OCM_COMMAND) return Window<QLineEdit>::WindowProc(msg, w, l);
            reflected.push_back(HighWord(w));
            return HighWord(w) == EN_UPDATE ? 1 : 0;
        }
    };
    Recorder parent;
    auto* edit = new OwnEdit(&parent);
    ConnectNotifications(edit, 77);
    ConnectEditNotifications(edit);
    edit->setText(QStringLiteral("x"));
    EXPECT_EQ(edit->reflected, (std::vector<UINT>{EN_CHANGE, EN_UPDATE}));
    ASSERT_EQ(parent.got.size(), 1u);
    EXPECT_EQ(parent.got[0].second, MakeWParam(77, EN_CHANGE));
}

}  // namespace
}  // namespace platform
