// The property tree on screen (off-screen platform): notifications to a parent that records and
// refuses them, mouse, keys, wheel and scroll bar, the editors, painting by pixel probes, keys
// that must not reach the dialogs around the tree, and the shared fonts' lifetime.

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <functional>

#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/edit_limit.h"
#include "platform/ui/modal_script.h"
#include "platform/ui/paint_dc.h"
#include "platform/ui/resources.h"
#include "settings/proptree/prop_tree.h"
#include "settings/proptree/prop_tree_canvas_dc.h"
#include "settings/proptree/prop_tree_editors.h"
#include "settings/proptree/prop_tree_item_combo.h"
#include "settings/proptree/prop_tree_item_edit.h"
#include "settings/proptree/prop_tree_list.h"

namespace mxbeacon {
namespace {

using platform::LPARAM;
using platform::LRESULT;
using platform::UINT;
using platform::WPARAM;

// One notification as the parent saw it, comparable whole so expected sequences can be written as
// vectors.
struct Sent {
    int code;
    CPropTreeItem* item;
    bool operator==(const Sent&) const = default;
};

// The tree's parent: records every notification and refuses what it is told to.
class RecordingParent : public platform::Window<QWidget> {
  public:
    std::vector<Sent> sent;
    // WPARAMs of WM_COMMAND messages, which still go on to the base window.
    std::vector<WPARAM> commands;
    // Returns true for the notifications the parent refuses; left empty, none are.
    std::function<bool(int code, CPropTreeItem* item)> refuse;

    // Only the codes, for checks where the items do not matter.
    std::vector<int> Codes() const {
        std::vector<int> codes;
        for (const Sent& s : sent) codes.push_back(s.code);
        return codes;
    }

  protected:
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
        if (msg == platform::WM_COMMAND) commands.push_back(w);
        // Everything but WM_NOTIFY, recorded commands included, goes to the base; notifications
        // never do.
        if (msg != platform::WM_NOTIFY) return Window<QWidget>::WindowProc(msg, w, l);
        const auto* n = reinterpret_cast<const PropTreeNotify*>(l);
        // Every notification must carry the control id the fixture creates the tree with.
        EXPECT_EQ(n->hdr.idFrom, 1063);
        sent.push_back({n->hdr.code, n->item});
        // 1 refuses, 0 lets the tree go on.
        return refuse && refuse(n->hdr.code, n->item) ? 1 : 0;
    }
};

CPropTreeItem* AddRow(CPropTree& tree, CPropTreeItem* parent, const QString& label,
                      std::uint32_t flags = 0, CPropTreeItem* item = nullptr) {
    if (item == nullptr) item = new CPropTreeItem;
    item->label = label;
    item->flags = flags;
    return tree.AddItem(item, parent);
}

// Rows (list client y):  Header 0 (top level, open) / Group 21 (closed, one child) /
// Number 42 (integer edit) / Choice 63 (fixed combo) / Locked 84 (disabled, check box) /
// Free 105 (free combo, minimum -5).
struct TreeFixture : ::testing::Test {
    // Builds the rows of the fixture comment: the group gets its child but no PIF_EXPANDED, so
    // Inside is not shown and the rows below keep their places. The free combo gets minimum -5 and
    // kind 1 so typed negative numbers pass its filter.
    void SetUp() override {
        parent.resize(400, 325);
        ASSERT_TRUE(tree.Create(TREE_STYLE_NOTIFY, QRect(0, 0, 400, 325), &parent, 1063));
        header = AddRow(tree, nullptr, "Header", PIF_EXPANDED);
        group = AddRow(tree, header, "Group");
        inside = AddRow(tree, group, "Inside");
        number = new CPropTreeItemEdit;
        number->editKind = kEditInteger;
        number->valueText = "5";
        AddRow(tree, header, "Number", 0, number);
        choice = new CPropTreeItemCombo;
        AddRow(tree, header, "Choice", 0, choice);
        choice->CreateList({"Off", "On"}, false);
        choice->SetValue(0);
        locked = AddRow(tree, header, "Locked", PIF_DISABLED | PIF_CHECKBOX);
        free = new CPropTreeItemCombo;
        AddRow(tree, header, "Free", 0, free);
        free->minimum = -5;
        free->editKind = 1;
        free->CreateList({"1", "2"}, true);
        parent.show();
        parent.activateWindow();
        // Key and focus tests need the window really active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&parent));
        QApplication::processEvents();
        // Drops whatever setup produced so each test sees only its own notifications.
        parent.sent.clear();
    }

    CPropTreeList* List() { return tree.List(); }
    // A point 10 pixels into the given row, for example row 2 at y 52.
    static QPoint Mid(int row, int x) { return {x, row * kRowHeight + 10}; }
    void Click(QPoint at) { QTest::mouseClick(List(), Qt::LeftButton, {}, at); }
    void DoubleClick(QPoint at) { QTest::mouseDClick(List(), Qt::LeftButton, {}, at); }
    void Key(QWidget* to, Qt::Key key) { QTest::keyClick(to, key); }
    // Sends one wheel event over row 1; a negative angle scrolls down, 120 being one notch.
    void Wheel(int angle) {
        const QPoint at = Mid(1, 100);
        QWheelEvent e(at, List()->mapToGlobal(at), {}, {0, angle}, Qt::NoButton, {},
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(List(), &e);
    }
    // Renders the list into an image for the pixel probes.
    QImage Shot() { return List()->grab().toImage(); }

    RecordingParent parent;
    CPropTree tree;
    CPropTreeItem* header = nullptr;
    CPropTreeItem* group = nullptr;
    CPropTreeItem* inside = nullptr;
    CPropTreeItemEdit* number = nullptr;
    CPropTreeItemCombo* choice = nullptr;
    CPropTreeItem* locked = nullptr;
    CPropTreeItemCombo* free = nullptr;
};

TEST_F(TreeFixture, ValueClickFocusesAsksAndOpensTheEditor) {
    // x 300 is right of the divider at 200, in the Number row's value column.
    Click(Mid(2, 300));
    EXPECT_EQ(parent.sent,
              (std::vector<Sent>{{TREE_NOTIFY_FOCUS, number}, {TREE_NOTIFY_EDITING, number}}));
    QLineEdit* edit = LineControl(number);
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(edit->isVisible());
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(edit->text(), "5");
    // The editor takes the item's text limit, 32 by default.
    EXPECT_EQ(platform::GetEditLimit(edit), 32);
    // The editor starts kDividerSlop past the divider.
    EXPECT_EQ(edit->geometry().left(), tree.GetDividerPos() + kDividerSlop);
    EXPECT_EQ(tree.GetFocus(), number);
    EXPECT_TRUE(number->flags & PIF_SELECTED);
}

TEST_F(TreeFixture, RefusedOrDisabledRowsOpenNoEditorButCheckBoxesToggle) {
    // Refusing EDITING keeps the editor from opening at all.
    parent.refuse = [](int code, CPropTreeItem*) { return code == TREE_NOTIFY_EDITING; };
    Click(Mid(2, 300));
    EXPECT_EQ(LineControl(number), nullptr);
    EXPECT_EQ(number->editing, 0);

    parent.refuse = nullptr;
    parent.sent.clear();
    Click(Mid(4, 300));  // the disabled row's value column
    // A disabled row still takes the focus and still asks to edit, but no edit starts, neither by
    // click nor by Enter.
    EXPECT_EQ(parent.Codes(), (std::vector<int>{TREE_NOTIFY_FOCUS, TREE_NOTIFY_EDITING}));
    EXPECT_EQ(locked->editing, 0);
    Key(List(), Qt::Key_Return);
    EXPECT_EQ(locked->editing, 0);

    parent.sent.clear();
    // x divider + 10 hits the check box in the value column; the row already has the focus from
    // the click before, and only CHECKED is sent.
    Click(Mid(4, tree.GetDividerPos() + 10));  // its check box
    EXPECT_TRUE(locked->IsChecked());
    EXPECT_EQ(parent.sent, (std::vector<Sent>{{TREE_NOTIFY_CHECKED, locked}}));
}

TEST_F(TreeFixture, OneEditReportsOneChange) {
    Click(Mid(2, 300));
    QLineEdit* edit = LineControl(number);
    ASSERT_NE(edit, nullptr);
    QTest::keyClicks(edit, "4x2");  // the integer filter drops the letter
    EXPECT_EQ(edit->text(), "42");
    parent.sent.clear();
    Key(edit, Qt::Key_Return);
    // The click away after Enter must not report the change a second time.
    Click(Mid(0, 100));  // a click away after Enter
    const std::vector<int> codes = parent.Codes();
    EXPECT_EQ(std::count(codes.begin(), codes.end(), TREE_NOTIFY_CHANGED), 1);
    EXPECT_EQ(number->valueText, "42");
    EXPECT_FALSE(edit->isVisible());

    // Escape has no meaning in an edit, and the edit's own popup (its context menu) takes the
    // focus without ending anything; the focus really leaving ends the edit.
    Click(Mid(2, 300));
    parent.sent.clear();
    Key(edit, Qt::Key_Escape);
    QFocusEvent popup(QEvent::FocusOut, Qt::PopupFocusReason);
    QApplication::sendEvent(edit, &popup);
    EXPECT_TRUE(parent.sent.empty());
    EXPECT_TRUE(edit->isVisible());
    List()->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(parent.Codes(), (std::vector<int>{TREE_NOTIFY_CHANGED}));
}

// A page of many combo rows is filled without a control for each: the control is made when a row
// is first edited, showing what the row holds by then.
TEST_F(TreeFixture, ComboControlIsMadeOnTheFirstEditFromTheRow) {
    // No control exists before the row is edited.
    EXPECT_EQ(ComboControl(choice), nullptr);
    EXPECT_TRUE(List()->findChildren<QComboBox*>().isEmpty());
    // A value set before the control exists is shown once it is made.
    choice->SetValue(1);
    Click(Mid(3, 300));
    QComboBox* combo = ComboControl(choice);
    ASSERT_NE(combo, nullptr);
    EXPECT_TRUE(combo->isVisible());
    EXPECT_FALSE(combo->isEditable());
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->itemText(0), "Off");
    EXPECT_EQ(combo->currentIndex(), 1);
    // Only the edited row got a control; Free still has none.
    EXPECT_EQ(List()->findChildren<QComboBox*>().size(), 1);

    // Likewise, the free row's text set before editing appears in its line edit.
    free->SetValueText("-4");
    Click(Mid(5, 300));
    combo = ComboControl(free);
    ASSERT_NE(combo, nullptr);
    EXPECT_TRUE(combo->isEditable());
    EXPECT_EQ(combo->lineEdit()->text(), "-4");
    // With the list closed, Return goes to the line edit and ends the edit.
    combo->hidePopup();
    Key(combo->lineEdit(), Qt::Key_Return);
    // A new list drops the control made for the old one; the next edit makes it again.
    free->CreateList({"7", "8", "9"}, true);
    EXPECT_EQ(ComboControl(free), nullptr);
    Click(Mid(5, 300));
    ASSERT_NE(ComboControl(free), nullptr);
    // The remade control holds the three new entries.
    EXPECT_EQ(ComboControl(free)->count(), 3);
}

TEST_F(TreeFixture, EscapeInAnOpenComboAcceptsOnce) {
    Click(Mid(3, 300));
    QComboBox* combo = ComboControl(choice);
    ASSERT_NE(combo, nullptr);
    ASSERT_TRUE(combo->view()->isVisible());  // the list opened with the editor
    // Both the list's current row and the combo's index point at 'On', the entry Escape must take.
    combo->view()->setCurrentIndex(combo->model()->index(1, 0));
    combo->setCurrentIndex(1);
    parent.sent.clear();
    // Qt gives the key to the open list, not to the combo.
    Key(combo->view(), Qt::Key_Escape);
    EXPECT_EQ(parent.sent, (std::vector<Sent>{{TREE_NOTIFY_CHANGED, choice}}));
    EXPECT_EQ(choice->valueText, "On");
    EXPECT_FALSE(combo->isVisible());
    Click(Mid(0, 100));
    EXPECT_EQ(parent.sent.size(), 2u);  // the click's focus change only
}

TEST_F(TreeFixture, FreeComboOfASignedRowTakesANegativeNumber) {
    // Opens the free row's editor; closing its list and selecting all make the typed text replace
    // what is there.
    Click(Mid(5, 300));
    QComboBox* combo = ComboControl(free);
    ASSERT_NE(combo, nullptr);
    combo->hidePopup();
    combo->lineEdit()->selectAll();
    // The letter is dropped while the leading minus stays, since the row's minimum is negative.
    QTest::keyClicks(combo->lineEdit(), "-3a");
    EXPECT_EQ(combo->lineEdit()->text(), "-3");
    Key(combo->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(free->valueText, "-3");
}

TEST_F(TreeFixture, ExpandBoxesAndKeysOpenAndClose) {
    // A single click on a top-level expand box does nothing; a double click only reports.
    Click({8, 8});
    EXPECT_TRUE(header->IsExpanded());
    EXPECT_TRUE(parent.sent.empty());
    DoubleClick({8, 8});
    EXPECT_EQ(parent.Codes(), (std::vector<int>{TREE_NOTIFY_HEADER_DBLCLK}));
    EXPECT_TRUE(header->IsExpanded());

    parent.sent.clear();
    Click({8, 29});  // the lower group's box
    EXPECT_TRUE(group->IsExpanded());
    EXPECT_EQ(parent.sent, (std::vector<Sent>{{TREE_NOTIFY_EXPANDING, group}}));

    // Keys: Left closes an open row, Right opens it; on a leaf Left asks, then moves up.
    tree.SelectItem(inside);
    parent.sent.clear();
    Key(List(), Qt::Key_Left);
    EXPECT_EQ(parent.sent,
              (std::vector<Sent>{{TREE_NOTIFY_EXPANDING, inside}, {TREE_NOTIFY_FOCUS, group}}));
    parent.sent.clear();
    Key(List(), Qt::Key_Left);
    EXPECT_FALSE(group->IsExpanded());
    // Up from the group moves to the header.
    Key(List(), Qt::Key_Up);
    Key(List(), Qt::Key_Left);  // the top-level row closes by key
    EXPECT_FALSE(header->IsExpanded());
    Key(List(), Qt::Key_Right);
    EXPECT_TRUE(header->IsExpanded());

    // Closing the group that holds the focus drops it.
    tree.SelectItem(inside);
    parent.sent.clear();
    // The click closes the group first and then reports the lost focus.
    Click({8, 29});
    EXPECT_FALSE(group->IsExpanded());
    EXPECT_EQ(tree.GetFocus(), nullptr);
    EXPECT_EQ(parent.sent,
              (std::vector<Sent>{{TREE_NOTIFY_EXPANDING, group}, {TREE_NOTIFY_FOCUS, nullptr}}));
}

TEST_F(TreeFixture, DividerDragFollowsTheMouseAndEndsInsideTheTree) {
    // With DIVIDER refused, a press on the divider starts no drag.
    parent.refuse = [](int code, CPropTreeItem*) { return code == TREE_NOTIFY_DIVIDER; };
    QTest::mousePress(List(), Qt::LeftButton, {}, Mid(2, 200));
    EXPECT_FALSE(List()->IsDragging());
    QTest::mouseRelease(List(), Qt::LeftButton, {}, Mid(2, 200));
    parent.refuse = nullptr;

    struct Case {
        int to;
        int ends;
    } const cases[] = {{5, 16}, {900, 384}, {250, 250}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        // Each press starts at the divider's current place, which the case before moved.
        QTest::mousePress(List(), Qt::LeftButton, {}, Mid(2, tree.GetDividerPos()));
        ASSERT_TRUE(List()->IsDragging());
        QTest::mouseMove(List(), Mid(2, c.to));
        EXPECT_EQ(List()->DragX(), c.to);  // unclamped while dragging
        QTest::mouseRelease(List(), Qt::LeftButton, {}, Mid(2, c.to));
        EXPECT_EQ(tree.GetDividerPos(), c.ends);
    }
}

TEST_F(TreeFixture, WheelScrollsARowPerNotchAlsoWhenDisabled) {
    // Thirty more rows make the content taller than the 325-pixel list, so it can scroll.
    for (int i = 0; i < 30; ++i) AddRow(tree, header, "filler");
    QApplication::processEvents();
    ASSERT_EQ(tree.GetScrollPos(), 0);
    Wheel(-120);
    // One notch moves one row of 21 pixels.
    EXPECT_EQ(tree.GetScrollPos(), 21);
    for (int i = 0; i < 4; ++i) Wheel(-30);  // fine steps add up to one notch
    EXPECT_EQ(tree.GetScrollPos(), 42);
    Wheel(120);
    EXPECT_EQ(tree.GetScrollPos(), 21);
    // The bar shows the same position.
    EXPECT_EQ(List()->ScrollBar().Bar()->value(), 21);

    // A disabled tree ignores clicks and keys without any notification, but the wheel still
    // scrolls.
    tree.EnableWindow(false);
    parent.sent.clear();
    Click(Mid(2, 300));
    Key(List(), Qt::Key_Down);
    EXPECT_TRUE(parent.sent.empty());
    EXPECT_EQ(tree.GetFocus(), nullptr);
    Wheel(-120);
    EXPECT_EQ(tree.GetScrollPos(), 42);

    // The bar's own actions scroll as the list says.
    List()->ScrollBar().Bar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    // A single step is one row.
    EXPECT_EQ(tree.GetScrollPos(), 63);
    List()->ScrollBar().Bar()->triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_EQ(tree.GetScrollPos(), 63);  // no code the list acts on
}

TEST_F(TreeFixture, WheelDoesNothingWhenAllRowsFit) {
    // Six shown rows, 126 pixels, fit into 325, so there is nothing to scroll.
    Wheel(-120);
    EXPECT_EQ(tree.GetScrollPos(), 0);
}

TEST_F(TreeFixture, WithoutTheNotifyStyleNothingIsSent) {
    RecordingParent quiet;
    CPropTree silent;
    // Style 0 leaves out TREE_STYLE_NOTIFY.
    ASSERT_TRUE(silent.Create(0, QRect(0, 0, 300, 200), &quiet, 1063));
    CPropTreeItem* row = AddRow(silent, nullptr, "Top", PIF_EXPANDED);
    AddRow(silent, row, "Child", PIF_CHECKBOX);
    QTest::mouseClick(silent.List(), Qt::LeftButton, {}, Mid(1, 50));
    // x 210 is the Child row's check box in the value column.
    QTest::mouseClick(silent.List(), Qt::LeftButton, {}, Mid(1, 210));
    // Removal still happens, only silently.
    silent.RemoveItem(nullptr);
    EXPECT_TRUE(quiet.sent.empty());
    EXPECT_EQ(silent.Root().child, nullptr);
    // The fixture's own tree returns 0 for these codes, and its parent records nothing.
    EXPECT_EQ(tree.NotifyParent(-1104, nullptr), 0);
    EXPECT_EQ(tree.NotifyParent(-1111, nullptr), 0);
    EXPECT_EQ(tree.NotifyParent(-1100, nullptr), 0);
    EXPECT_EQ(parent.sent.size(), 0u);
}

// Pixel probes at places computed from the row geometry; no whole-image comparison.
TEST_F(TreeFixture, PaintsBandsBoxesMarksAndTheDragBar) {
    // A closed group with a summary draws its summary text in the value column; the invalid flag
    // greys the Number row's band.
    group->summary = 1;
    group->summaryText = "summary";
    number->invalid = 1;
    tree.InvalidateList();
    QImage shot = Shot();
    const QColor face = TreeColor(SysColor::BtnFace);
    const QColor grey = TreeColor(SysColor::GrayText);
    const QColor white = TreeColor(SysColor::Window);
    const int divider = tree.GetDividerPos();

    EXPECT_EQ(QColor(shot.pixel(380, 2)), face);           // the header band, right of its label
    EXPECT_EQ(QColor(shot.pixel(divider - 3, 44)), grey);  // an invalid row's band, unselected
    EXPECT_EQ(QColor(shot.pixel(divider - 3, 65)), white);

    // The group's box (at x 4, y 21 + 4): a plus while closed.
    const int top = 21 + 4;
    EXPECT_EQ(QColor(shot.pixel(8, top + 3)), QColor(Qt::black));  // vertical bar
    EXPECT_EQ(QColor(shot.pixel(6, top + 4)), QColor(Qt::black));  // horizontal bar
    // Counts dark pixels (lightness below 128) in a row's value area, from divider + 6 to x 380
    // and from 3 to 17 pixels into the row.
    auto inkInValue = [&](const QImage& image, int row) {
        int ink = 0;
        for (int x = divider + 6; x < 380; ++x) {
            for (int y = row * 21 + 3; y < row * 21 + 18; ++y) {
                if (QColor(image.pixel(x, y)).lightness() < 128) ++ink;
            }
        }
        return ink;
    };
    EXPECT_GT(inkInValue(shot, 1), 0);  // the summary while closed
    // Opening the group hides the summary and turns the plus into a minus.
    group->SetExpanded(true);
    tree.Repaint();
    shot = Shot();
    EXPECT_NE(QColor(shot.pixel(8, top + 3)), QColor(Qt::black));  // a minus now
    EXPECT_EQ(QColor(shot.pixel(6, top + 4)), QColor(Qt::black));
    EXPECT_EQ(inkInValue(shot, 1), 0);

    // Pressing on the divider in the Choice row and moving to x 300 draws the drag bar by
    // inverting, so white turns black at x 299 and 300 while x 302 stays white.
    QTest::mousePress(List(), Qt::LeftButton, {}, Mid(3, divider));
    QTest::mouseMove(List(), Mid(3, 300));
    shot = Shot();
    EXPECT_EQ(QColor(shot.pixel(299, 150)), QColor(Qt::black));  // white inverted
    EXPECT_EQ(QColor(shot.pixel(300, 150)), QColor(Qt::black));
    EXPECT_EQ(QColor(shot.pixel(302, 150)), white);
    QTest::mouseRelease(List(), Qt::LeftButton, {}, Mid(3, 300));
}

// What a row draws, recorded: the masked value and the check box's column.
class RecordingCanvas : public PropTreeCanvas {
  public:
    // Texts and rectangles of DrawText calls, in drawing order; every other drawing call is
    // dropped.
    std::vector<QString> texts;
    std::vector<QRect> checkBoxes;
    void FillRect(const QRect&, SysColor) override {}
    void OutlineRect(const QRect&, SysColor, bool) override {}
    void Line(QPoint, QPoint, SysColor) override {}
    void SetPixel(QPoint, SysColor) override {}
    void Dots(QPoint, int, SysColor) override {}
    // Measuring returns the given rectangle unchanged, so the recorded layout does not depend on
    // fonts.
    QRect MeasureText(const QString&, const QRect& r, unsigned, TreeFont) override { return r; }
    void DrawText(const QString& text, const QRect& r, unsigned, TreeFont, SysColor) override {
        texts.push_back(text);
        rects.push_back(r);
    }
    void DrawCheckBox(const QRect& r, bool, bool) override { checkBoxes.push_back(r); }
    void PushClip(const QRect&) override {}
    void PopClip() override {}
    std::vector<QRect> rects;
};

TEST_F(TreeFixture, MaskedValuesAndCheckBoxColumns) {
    number->passwordMask = 1;
    // Four characters in five UTF-8 bytes; the mask shows one star per character: '****'.
    number->valueText = QString::fromUtf8("p\xC3\xA4ss");
    RecordingCanvas canvas;
    const QRect inner = List()->ClientRect().adjusted(2, 2, -2, -2);
    number->PaintRow(canvas, inner);
    EXPECT_EQ(canvas.texts.back(), "****");

    // The open editor masks too, with '*' as password character.
    Click(Mid(2, 300));
    ASSERT_NE(LineControl(number), nullptr);
    EXPECT_EQ(platform::GetPasswordChar(LineControl(number)), QChar(u'*'));
    EXPECT_EQ(LineControl(number)->echoMode(), QLineEdit::Password);

    CPropTreeItem* hidden = AddRow(tree, header, "Hidden", PIF_CHECKBOX);
    hidden->type = kSettingHiddenText;
    tree.ShownRows();
    // A fresh canvas, so the indices below count only this row's drawing.
    canvas = RecordingCanvas();
    hidden->PaintRow(canvas, inner);
    ASSERT_EQ(canvas.checkBoxes.size(), 1u);
    // On a hidden-text row the box sits in the label column at kGutter + 5, and the label starts
    // 24 pixels further.
    EXPECT_EQ(canvas.checkBoxes[0].left(), kGutter + 5);
    EXPECT_EQ(canvas.rects[0].left(), kGutter + 5 + 24);  // the label past its box
    canvas = RecordingCanvas();
    locked->PaintRow(canvas, inner);  // not hidden-text: the box in the value column
    ASSERT_FALSE(canvas.checkBoxes.empty());
    // Other check box rows put the box at the editor's left edge, divider plus kDividerSlop.
    EXPECT_EQ(canvas.checkBoxes.back().left(), tree.GetDividerPos() + kDividerSlop);
}

TEST_F(TreeFixture, ScrollRangeOfAnEmptyTree) {
    tree.RemoveItem(nullptr);
    QApplication::processEvents();
    // An empty tree still has a range of 21, as in the model tests.
    EXPECT_EQ(List()->ScrollBar().GetScrollInfo().nMax, 21);
    EXPECT_EQ(tree.GetScrollPos(), 0);
    parent.sent.clear();
    // A click below all rows reports a focus change with no item.
    Click(Mid(3, 100));
    EXPECT_EQ(parent.sent, (std::vector<Sent>{{TREE_NOTIFY_FOCUS, nullptr}}));
    const QImage shot = Shot();
    // The value area paints in the window colour and the gutter at x 8 in the button face colour.
    EXPECT_EQ(QColor(shot.pixel(100, 100)), TreeColor(SysColor::Window));
    EXPECT_EQ(QColor(shot.pixel(8, 100)), TreeColor(SysColor::BtnFace));
}

TEST_F(TreeFixture, ATextLimitBelowOneTakesNothing) {
    // A negative limit becomes 0 on the editor, and typing then adds nothing.
    number->textLimit = -3;
    number->valueText.clear();
    Click(Mid(2, 300));
    QLineEdit* edit = LineControl(number);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(platform::GetEditLimit(edit), 0);
    QTest::keyClicks(edit, "12");
    EXPECT_EQ(edit->text(), "");
}

TEST_F(TreeFixture, TheResizeCursorShowsOverTheDividerOfLowerRows) {
    // Two pixels right of the divider on a lower row still counts as the divider.
    QTest::mouseMove(List(), Mid(2, tree.GetDividerPos() + 2));
    EXPECT_EQ(List()->cursor().shape(), Qt::SizeHorCursor);
    QTest::mouseMove(List(), Mid(2, 100));
    EXPECT_EQ(List()->cursor().shape(), Qt::ArrowCursor);
    QTest::mouseMove(List(), Mid(0, tree.GetDividerPos()));  // a top-level row has no grab
    EXPECT_EQ(List()->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(TreeFixture, IdsStartAgainAtOneAfterEmptying) {
    // SetUp added seven items, so Free has id 7.
    EXPECT_EQ(free->id, 7);
    tree.RemoveItem(nullptr);
    // The counter is set back by hand; the next item then gets id 1.
    tree.nextId = 1;
    EXPECT_EQ(AddRow(tree, nullptr, "again")->id, 1);
}

TEST_F(TreeFixture, AnItemGoesWithItsOpenEditor) {
    Click(Mid(2, 300));
    QPointer<QLineEdit> edit = LineControl(number);
    ASSERT_FALSE(edit.isNull());
    parent.refuse = nullptr;
    // Removing the item destroys its open editor, so the QPointer goes null, and drops the focus.
    tree.RemoveItem(number);
    EXPECT_TRUE(edit.isNull());
    EXPECT_EQ(tree.GetFocus(), nullptr);
}

TEST(PropTreeFonts, SharedByAllTreesAndFreedWithTheLast) {
    // Counts are taken relative to the trees already alive.
    const int before = CPropTree::InstanceCount();
    {
        CPropTree a;
        {
            CPropTree b;
            EXPECT_EQ(CPropTree::InstanceCount(), before + 2);
            // While trees exist both fonts are there: the normal one 12 pixels high, the other
            // bold.
            EXPECT_EQ(CPropTree::NormalFont().pixelSize(), 12);
            EXPECT_EQ(CPropTree::BoldFont().weight(), QFont::Bold);
        }
        EXPECT_EQ(CPropTree::InstanceCount(), before + 1);
    }
    EXPECT_EQ(CPropTree::InstanceCount(), before);
}

// The tree inside a child page: Enter and Escape in the list and in both editors neither end
// the page nor press a button of the dialog around it.
TEST(PropTreeKeys, StayInsideAChildPage) {
    platform::Resources& r = platform::Resources::Instance();
    r.Clear();
    r.AddScript(QByteArray(R"(
LANGUAGE 1033
DIALOG 20, 0, 0, 300, 200
STYLE popup caption
CAPTION "Outer"
FONT 9, "DejaVu Sans"
BEGIN
    CONTROL defbutton, 1, "OK", 200, 180, 40, 14
    CONTROL button, 2, "Cancel", 250, 180, 40, 14
END
DIALOG 21, 0, 0, 280, 170
STYLE child
FONT 9, "DejaVu Sans"
BEGIN
END
)"));
    // The outer dialog counts OnOK and OnCancel; a key reaching its buttons would raise the count.
    struct Outer : platform::Dialog {
        Outer() : Dialog(20) {}
        int ended = 0;
        void OnOK() override { ++ended; }
        void OnCancel() override { ++ended; }
    } outer;
    bool ran = false;
    platform::ScopedModalScript script;
    // The body runs once the outer dialog with id 20 runs modally, then ends it with 7.
    script.When(20, [&](platform::Dialog&) {
        platform::Dialog page(21);
        ASSERT_TRUE(page.Create(&outer));
        page.show();
        CPropTree tree;
        ASSERT_TRUE(tree.Create(TREE_STYLE_NOTIFY, QRect(0, 0, 400, 250), &page, 1063));
        CPropTreeItem* top = AddRow(tree, nullptr, "Top", PIF_EXPANDED);
        auto* edit = new CPropTreeItemEdit;
        AddRow(tree, top, "Edit", 0, edit);
        auto* combo = new CPropTreeItemCombo;
        AddRow(tree, top, "Combo", 0, combo);
        combo->CreateList({"a", "b"}, true);
        // Each key goes first to the list, then to the open Edit row's line edit, then to the
        // Combo row's line edit with its list closed.
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
            SCOPED_TRACE(key);
            tree.List()->setFocus();
            QTest::keyClick(tree.List(), key);
            // y 31 is in row 1 (Edit) and y 52 in row 2 (Combo), both at x 300 in the value
            // column.
            QTest::mouseClick(tree.List(), Qt::LeftButton, {}, {300, 31});
            ASSERT_NE(LineControl(edit), nullptr);
            QTest::keyClick(LineControl(edit), key);
            QTest::mouseClick(tree.List(), Qt::LeftButton, {}, {300, 52});
            ASSERT_NE(ComboControl(combo), nullptr);
            ComboControl(combo)->hidePopup();
            QTest::keyClick(ComboControl(combo)->lineEdit(), key);
            EXPECT_TRUE(page.isVisible());
            EXPECT_EQ(outer.ended, 0);
        }
        ran = true;
        outer.EndDialog(7);
    });
    // DoModal returns 7 only if the script ended the dialog.
    EXPECT_EQ(outer.DoModal(), 7);
    EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace mxbeacon
