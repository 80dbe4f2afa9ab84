/*
 * Drives the platform Dialog through its modal loop with ScopedModalScript, whose callback for a
 * template id runs while that dialog is showing, so each test can act on the live widgets and then
 * end the dialog. Outer, built from template 10, records what its WindowProc and OnInitDialog
 * receive, and it opens Inner from template 11 modally when control 1001 sends a command, so
 * Inner's loop runs nested inside Outer's. The tests check the message order from creation to
 * destruction, the result DoModal gives for each way of closing, and the pixel geometry of
 * controls built from a template. They also check the commands, notifications, radio groups,
 * combos and labels of those controls.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/modal_script.h"
#include "tests/ui/test_resources.h"

namespace platform {
namespace {

// Shown modally over its owner; the value the script for template 11 passes to EndDialog becomes
// Inner's DoModal result.
class Inner : public Dialog {
  public:
    Inner(QWidget* owner) : Dialog(11, owner) {}
};

class Outer : public Dialog {
  public:
    Outer() : Dialog(10) {}
    // Stays 0 unless a command from button 1001 ran Inner; the radio test relies on this once 1001
    // is disabled.
    int innerResult = 0;
    bool swallowEsc = false;
    bool endInInit = false;
    // Message and wParam of each create, init, command, notify and destroy, in arrival order.
    // Tests compare the whole sequence, so recording one more message kind changes their
    // expectations.
    std::vector<std::pair<UINT, WPARAM>> seen;

    // Counts every key-down that reaches pretranslation, swallowed or not; the Esc test expects
    // exactly one per key press.
    int keysSeen = 0;

    bool PreTranslateMessage(const Msg& msg) override {
        if (msg.message == WM_KEYDOWN) ++keysSeen;
        // Returning true claims the key before the base class sees it, so Esc then neither cancels
        // nor closes the dialog.
        if (swallowEsc && msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) return true;
        return Dialog::PreTranslateMessage(msg);
    }

  protected:
    bool OnInitDialog() override {
        seen.emplace_back(WM_INITDIALOG, 0);
        // Ending during initialisation makes DoModal return 77 without waiting for a script.
        if (endInInit) EndDialog(77);
        return true;
    }
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
        if (msg == WM_COMMAND || msg == WM_DESTROY || msg == WM_NOTIFY || msg == WM_CREATE) {
            seen.emplace_back(msg, w);
        }
        // The client size is unpacked from lParam; the sizable-window test compares it with the
        // client rect below the menu.
        if (msg == WM_SIZE) lastSize = QSize(XFromLParam(l), YFromLParam(l));
        if (msg == WM_NOTIFY) {
            // Copied so the test can read the code and idFrom after the message has returned.
            lastNotify = *reinterpret_cast<const NotifyHeader*>(l);
            return 0;
        }
        // The low word of a command's wParam is the control id, as MakeWParam(1000, EN_CHANGE)
        // packs it. Inner runs to its end inside this call, before Outer's script continues.
        if (msg == WM_COMMAND && LowWord(w) == 1001) {
            Inner inner(this);
            innerResult = inner.DoModal();
            return 0;
        }
        return Dialog::WindowProc(msg, w, l);
    }

  public:
    NotifyHeader lastNotify{};
    QSize lastSize;
};

class DialogTest : public ::testing::Test {
  protected:
    // Every test looks up templates by id, so the test resources are loaded again before each one.
    void SetUp() override { test::LoadTestResources(); }
};

TEST_F(DialogTest, NestedModalsAreDrivenByTheScript) {
    ScopedModalScript script;
    Outer outer;
    script.When(10, [](Dialog& d) {
        EXPECT_TRUE(d.IsRunningModal());
        EXPECT_TRUE(d.ClickButton(1001));  // runs the inner dialog to its end
        d.EndDialog(IDOK);
    });
    script.When(11, [](Dialog& d) {
        EXPECT_TRUE(d.isVisible());
        d.EndDialog(42);
    });
    // The script for 10 only ends Outer after ClickButton has returned from Inner, so innerResult
    // is already 42 when DoModal returns.
    EXPECT_EQ(outer.DoModal(), IDOK);
    EXPECT_EQ(outer.innerResult, 42);
    // Pending 0 means both callbacks ran, and TimedOut 0 means none of them was cut off.
    EXPECT_EQ(script.Pending(), 0u);
    EXPECT_EQ(script.TimedOut(), 0);
    ASSERT_GE(outer.seen.size(), 2u);
    EXPECT_EQ(outer.seen[0].first, WM_CREATE);
    EXPECT_EQ(outer.seen[1].first, WM_INITDIALOG);
    // WM_CREATE comes before WM_INITDIALOG, and WM_DESTROY is the last message Outer records.
    EXPECT_EQ(outer.seen.back().first, WM_DESTROY);
}

TEST_F(DialogTest, EscAndCloseBoxCancelUnlessPreTranslationSwallowsTheKey) {
    struct Case {
        bool swallow;
        int expected;
    };
    // Without swallowing, Esc cancels and hides the dialog before the visibility check, so the
    // result is IDCANCEL. With swallowing, the dialog stays up and the script ends it with 5.
    for (const Case c : {Case{false, IDCANCEL}, Case{true, 5}}) {
        ScopedModalScript script;
        Outer outer;
        outer.swallowEsc = c.swallow;
        script.When(10, [](Dialog& d) {
            // The key goes to edit 1000 rather than to the dialog, so pretranslation has to catch
            // it on its way up from a child.
            QTest::keyClick(d.GetDlgItem(1000), Qt::Key_Escape);
            if (d.isVisible()) d.EndDialog(5);
        });
        EXPECT_EQ(outer.DoModal(), c.expected) << c.swallow;
        EXPECT_EQ(outer.keysSeen, 1) << "once, though the edit passes the key on to its parents";
    }
    ScopedModalScript script;
    Outer outer;
    // The close box ends the dialog with IDCANCEL, just as Esc does.
    script.When(10, [](Dialog& d) { d.close(); });
    EXPECT_EQ(outer.DoModal(), IDCANCEL);
}

TEST_F(DialogTest, EndDialogDuringInitialisationReturnsAtOnce) {
    Outer outer;
    outer.endInInit = true;
    // No script is set, so the result comes only from the EndDialog call inside OnInitDialog.
    EXPECT_EQ(outer.DoModal(), 77);
    // Even when the dialog ends this early, the window is still destroyed.
    EXPECT_EQ(outer.seen.back().first, WM_DESTROY);
}

TEST_F(DialogTest, AScriptThatNeverEndsItsDialogFailsInsteadOfHanging) {
    // The script is built with 50 here, and its callback never ends the dialog. DoModal therefore
    // gives up with -1, and the script counts one time-out.
    ScopedModalScript script(50);
    Outer outer;
    script.When(10, [](Dialog&) {});
    EXPECT_EQ(outer.DoModal(), -1);
    EXPECT_EQ(script.TimedOut(), 1);
}

TEST_F(DialogTest, MissingTemplateGivesMinusOne) {
    Dialog missing(999);
    // There is no template 999, so the modal and the modeless paths both fail.
    EXPECT_EQ(missing.DoModal(), -1);
    EXPECT_FALSE(missing.Create(nullptr));
}

TEST_F(DialogTest, TemplateBecomesWidgetsWithIdsAndPixelGeometry) {
    ScopedModalScript script;
    Outer outer;
    script.When(10, [](Dialog& d) {
        // DejaVu Sans 9 pt at 96 dpi: 7 pixels average width, 14 pixels high.
        ASSERT_EQ(d.font().family(), QStringLiteral("DejaVu Sans"));
        // X pixels are units times baseX divided by 4, and y pixels are units times baseY divided
        // by 8, rounded half away from zero. For example, 200 × 7 / 4 = 350 and 100 × 14 / 8 =
        // 175.
        EXPECT_EQ(d.Units().baseX, 7);
        EXPECT_EQ(d.Units().baseY, 14);
        EXPECT_EQ(d.ClientSize(), QSize(350, 175));  // 200 x 100 units
        QWidget* edit = d.GetDlgItem(1000);
        ASSERT_TRUE(qobject_cast<QLineEdit*>(edit));
        EXPECT_EQ(edit->geometry(), QRect(12, 12, 175, 21));               // 7, 7, 100, 12 units
        // For the button, 25 × 14 / 8 = 43.75 becomes 44, 50 × 7 / 4 = 87.5 becomes 88 and 14 × 14
        // / 8 = 24.5 becomes 25.
        EXPECT_EQ(d.GetDlgItem(1001)->geometry(), QRect(12, 44, 88, 25));  // 7, 25, 50, 14
        EXPECT_EQ(ControlId(d.GetDlgItem(1040)), 1040);
        EXPECT_TRUE(dynamic_cast<TabCtrl*>(d.GetDlgItem(1040)));
        EXPECT_EQ(d.GetDlgItem(-1), nullptr);  // statics without an id are not looked up
        ASSERT_NE(d.MenuBar(), nullptr);
        // The menu bar sits above the client area, so the window is the client height plus the
        // menu.
        EXPECT_EQ(d.height(), 175 + d.MenuBar()->height());
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Outer"));
        d.EndDialog(IDOK);
    });
    EXPECT_EQ(outer.DoModal(), IDOK);
}

TEST_F(DialogTest, ASizableWindowKeepsItsMenuAndReportsTheClientSize) {
    ScopedModalScript script;
    Outer outer;
    script.When(10, [&outer](Dialog& d) {
        const int menu = d.MenuBar()->height();
        // Resizing the whole window stretches the menu bar to the full width. The client area, the
        // size reported in WM_SIZE and the widget holding the controls all get the height left
        // below the menu.
        d.resize(500, 300);
        EXPECT_EQ(d.MenuBar()->width(), 500);
        EXPECT_EQ(d.GetClientRect(), QRect(0, 0, 500, 300 - menu));
        EXPECT_EQ(outer.lastSize, QSize(500, 300 - menu));
        EXPECT_EQ(d.GetDlgItem(1000)->parentWidget()->size(), QSize(500, 300 - menu));
        d.EndDialog(IDOK);
    });
    EXPECT_EQ(outer.DoModal(), IDOK);
}

TEST_F(DialogTest, ControlsReportCommandsAndNotifications) {
    ScopedModalScript script;
    Outer outer;
    script.When(10, [&outer](Dialog& d) {
        // Cleared so that the create and init messages are left out of the comparison below.
        outer.seen.clear();
        auto* edit = d.Item<QLineEdit>(1000);
        // A text set by code still sends EN_CHANGE, which is the first expected entry.
        edit->setText(QStringLiteral("x"));
        auto* tabs = d.Item<TabCtrl>(1040);
        tabs->InsertItem(0, QStringLiteral("One"));
        tabs->InsertItem(1, QStringLiteral("Two"));
        tabs->SetCurSel(1);  // by code: no notification
        tabs->show();
        // Only this user click on tab 0 sends a notification; inserting tabs and showing the
        // control send none.
        QTest::mouseClick(tabs->Bar(), Qt::LeftButton, Qt::NoModifier,
                          tabs->Bar()->tabRect(0).center());
        d.EndDialog(IDOK);
    });
    outer.DoModal();
    // Notifications carry the control id as their whole wParam, while commands pack the id and the
    // code.
    const std::vector<std::pair<UINT, WPARAM>> expected = {
        {WM_COMMAND, MakeWParam(1000, EN_CHANGE)},
        {WM_NOTIFY, 1040},
        {WM_DESTROY, 0},
    };
    EXPECT_EQ(outer.seen, expected);
    EXPECT_EQ(outer.lastNotify.code, TCN_SELCHANGE);
    EXPECT_EQ(outer.lastNotify.idFrom, 1040);
}

TEST_F(DialogTest, RadioGroupsCombosAndTexts) {
    ScopedModalScript script;
    Outer outer;
    script.When(10, [](Dialog& d) {
        d.CheckDlgButton(1020, true);
        d.CheckRadioButton(1010, 1012, 1011);
        EXPECT_EQ(d.GetCheckedRadioButton(1010, 1012), 1011);
        EXPECT_TRUE(d.ClickButton(1012));  // the user's click moves the check within the group
        EXPECT_EQ(d.GetCheckedRadioButton(1010, 1012), 1012);
        EXPECT_TRUE(d.IsDlgButtonChecked(1020));  // another group
        d.CheckRadioButton(1010, 1012, 1099);     // outside the range: none checked
        EXPECT_EQ(d.GetCheckedRadioButton(1010, 1012), 0);
        EXPECT_TRUE(d.IsDlgButtonChecked(1020));

        auto* combo = d.Item<QComboBox>(1030);
        ASSERT_EQ(combo->count(), 3);
        EXPECT_EQ(combo->itemText(0), QStringLiteral("a"));  // sorted
        // The combo has no selection at first, so its dialog text is empty.
        EXPECT_EQ(combo->currentIndex(), -1);
        EXPECT_EQ(d.GetDlgItemText(1030), QString());
        // "B2" is placed after "a" and "b" and before "c", at index 2. The exact search for "b2"
        // finds it there, so both the sorting and the matching ignore case.
        EXPECT_EQ(ComboAddString(combo, QStringLiteral("B2")), 2);
        EXPECT_EQ(ComboFindStringExact(combo, QStringLiteral("b2")), 2);
        ComboSetItemData(combo, 2, 0xBEEF);
        EXPECT_EQ(ComboGetItemData(combo, 2), 0xBEEFu);

        d.SetDlgItemText(1000, QStringLiteral("typed"));
        EXPECT_EQ(d.GetDlgItemText(1000), QStringLiteral("typed"));
        d.EnableDlgItem(1001, false);
        // The disabled button sends no command, so Inner never runs and innerResult stays 0.
        EXPECT_FALSE(d.ClickButton(1001));  // a disabled button cannot be clicked
        d.EndDialog(IDCANCEL);
    });
    EXPECT_EQ(outer.DoModal(), IDCANCEL);
    EXPECT_EQ(outer.innerResult, 0);
}

// A static text just before an edit, combo, address or list control in the template names it and
// its & mnemonic moves the focus there; before any other control it names nothing.
TEST_F(DialogTest, StaticTextBeforeAControlNamesIt) {
    // Created modeless without a parent, so no script or modal loop is involved.
    Dialog d(13);
    ASSERT_TRUE(d.Create(nullptr));
    const struct {
        int id;
        const char* name;
    } cases[] = {{1100, "Name"}, {1101, "Kind"}, {1102, "Address"}, {1103, "Items"}, {1105, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(d.GetDlgItem(c.id)->accessibleName(), QString::fromUtf8(c.name));
    }
    const QList<QLabel*> labels = d.findChildren<QLabel*>();
    const auto buddyOf = [&](const QString& text) -> QWidget* {
        for (QLabel* l : labels) {
            // The & mnemonic marker is removed before the comparison, so "&Name" matches "Name".
            if (l->text().remove(QLatin1Char('&')) == text) return l->buddy();
        }
        return nullptr;
    };
    EXPECT_EQ(buddyOf(QStringLiteral("Name")), d.GetDlgItem(1100));
    EXPECT_EQ(buddyOf(QStringLiteral("Hint")), nullptr);  // a button has a text of its own
    // A static text is named by its own text as it is now, not by the one before it.
    QAccessibleInterface* version = QAccessible::queryAccessibleInterface(d.GetDlgItem(1106));
    ASSERT_NE(version, nullptr);
    // The static text has no text yet, so its name is empty.
    EXPECT_EQ(version->text(QAccessible::Name), QString());
    d.SetDlgItemText(1106, QStringLiteral("1.2.3"));
    EXPECT_EQ(version->text(QAccessible::Name), QStringLiteral("1.2.3"));
    EXPECT_EQ(buddyOf(QStringLiteral("Version")), nullptr);

    d.show();
    // The dialog must be the active window for the Alt shortcuts to reach its labels.
    QApplication::setActiveWindow(&d);
    d.GetDlgItem(1101)->setFocus();
    QTest::keyClick(&d, Qt::Key_A, Qt::AltModifier);
    // The label's buddy is the address control, but the focus lands in its first field, which is
    // the widget that can take typing.
    EXPECT_EQ(QApplication::focusWidget(),
              static_cast<IPAddressCtrl*>(d.GetDlgItem(1102))->Field(0));
    QTest::keyClick(&d, Qt::Key_N, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), d.GetDlgItem(1100));
}

TEST_F(DialogTest, ChildPageIsCreatedInsideItsParent) {
    QWidget host;
    Dialog page(12);
    ASSERT_TRUE(page.Create(&host));
    EXPECT_EQ(page.parentWidget(), &host);
    EXPECT_FALSE(page.isWindow());
    // Page template 12 yields a ListCtrl for id 1010, inside the host.
    EXPECT_TRUE(dynamic_cast<ListCtrl*>(page.GetDlgItem(1010)));
    page.setParent(nullptr);
}

}  // namespace
}  // namespace platform
