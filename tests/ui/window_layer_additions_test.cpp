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
