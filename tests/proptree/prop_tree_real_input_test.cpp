// The property tree on a real X display (Xvfb main), in a page inside a dialog that swallows Enter
// and Escape in its pre-translation as the main window does: real pointer clicks on drop-downs
// that take typed text, and the tree used from the keyboard alone.

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <algorithm>
#include <functional>

#include "platform/ui/dialog.h"
#include "platform/ui/modal_script.h"
#include "platform/ui/resources.h"
#include "settings/proptree/prop_tree.h"
#include "settings/proptree/prop_tree_editors.h"
#include "settings/proptree/prop_tree_item_combo.h"
#include "settings/proptree/prop_tree_item_edit.h"
#include "settings/proptree/prop_tree_list.h"
#include "tests/support/real_input.h"

namespace mxbeacon {
namespace {

using platform::LPARAM;
using platform::LRESULT;
using platform::UINT;
using platform::WPARAM;

constexpr int kOuter = 20;
constexpr int kPage = 21;

void LoadTemplates() {
    platform::Resources& r = platform::Resources::Instance();
    r.Clear();
    r.AddScript(QByteArray(R"(
LANGUAGE 1033
DIALOG 20, 0, 0, 300, 220
STYLE popup caption
CAPTION "Outer"
FONT 9, "DejaVu Sans"
BEGIN
    CONTROL defbutton, 1, "OK", 200, 200, 40, 14
    CONTROL button, 2, "Cancel", 250, 200, 40, 14
END
DIALOG 21, 0, 0, 290, 190
STYLE child
FONT 9, "DejaVu Sans"
BEGIN
END
)"));
}

// The main window's way with Enter and Escape: swallowed before anything else sees them.
struct Outer : platform::Dialog {
    Outer() : Dialog(kOuter) {}
    int ended = 0;
    bool PreTranslateMessage(const platform::Msg& msg) override {
        if (msg.message == platform::WM_KEYDOWN &&
            (msg.wParam == platform::VK_RETURN || msg.wParam == platform::VK_ESCAPE)) {
            return true;
        }
        return Dialog::PreTranslateMessage(msg);
    }
    void OnOK() override { ++ended; }
    void OnCancel() override { ++ended; }
};

// The tree's page: records the tree's notifications and leaves keys to the dialog base.
struct Page : platform::Dialog {
    Page() : Dialog(kPage) {}
    std::vector<int> codes;
    int Changes() const { return static_cast<int>(std::count(codes.begin(), codes.end(), -1105)); }

  protected:
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
        if (msg == platform::WM_NOTIFY) {
            codes.push_back(reinterpret_cast<const PropTreeNotify*>(l)->hdr.code);
            return 0;
        }
        return Dialog::WindowProc(msg, w, l);
    }
};

// Rows (list client y): Header 0 / Number 21 (integer edit) / Choice 42 (fixed drop-down) /
// Free 63 (drop-down that takes typed text).
struct Rows {
    CPropTreeItem* header = new CPropTreeItem;
    CPropTreeItemEdit* number = new CPropTreeItemEdit;
    CPropTreeItemCombo* choice = new CPropTreeItemCombo;
    CPropTreeItemCombo* free = new CPropTreeItemCombo;

    explicit Rows(CPropTree& tree) {
        header->label = "Header";
        header->flags = PIF_EXPANDED;
        tree.AddItem(header, nullptr);
        number->label = "Number";
        number->editKind = kEditInteger;
        number->valueText = "5";
        tree.AddItem(number, header);
        choice->label = "Choice";
        tree.AddItem(choice, header);
        choice->CreateList({"Off", "On", "Auto"}, false);
        choice->SetValue(0);
        free->label = "Free";
        tree.AddItem(free, header);
        free->CreateList({"Low", "High"}, true);
        free->SetValueText("7");
    }
};

QPoint ValueAt(CPropTree& tree, int row) {
    return {tree.GetDividerPos() + 40, row * kRowHeight + kRowHeight / 2};
}

// Runs `body` with the tree shown in its page inside the outer dialog, the window active.
void WithTree(const std::function<void(Outer&, Page&, CPropTree&, Rows&)>& body) {
    LoadTemplates();
    Outer outer;
    bool ran = false;
    platform::ScopedModalScript script(60000);
    script.When(kOuter, [&](platform::Dialog&) {
        Page page;
        ASSERT_TRUE(page.Create(&outer));
        page.setGeometry(0, 0, 420, 300);
        page.show();
        CPropTree tree;
        ASSERT_TRUE(tree.Create(TREE_STYLE_NOTIFY, QRect(0, 0, 420, 300), &page, 1063));
        Rows rows(tree);
        ASSERT_TRUE(test::ShowActive(&outer));
        body(outer, page, tree, rows);
        ran = true;
        outer.EndDialog(7);
    });
    EXPECT_EQ(outer.DoModal(), 7);
    EXPECT_TRUE(ran);
    EXPECT_EQ(script.TimedOut(), 0);
}

// The click that opens the list must not close it again, also after the double-click time.
void ExpectListStaysOpen(QComboBox* combo) {
    ASSERT_NE(combo, nullptr);
    ASSERT_TRUE(combo->view()->isVisible());  // opened by the press
    test::Pause(QApplication::doubleClickInterval() + 100);
    EXPECT_TRUE(combo->view()->isVisible());
    EXPECT_EQ(QApplication::activePopupWidget(), combo->view()->window());
    EXPECT_TRUE(combo->isVisible());
}

using PropTreeRealInput = test::RealDisplayTest;

// Shown before: a text that is no entry, and one that is (Qt would take the text's focus moving
// into the opened list for a choice of that entry).
TEST_F(PropTreeRealInput, FreeTextDropDownStaysOpenAndTakesAClickedEntry) {
    WithTree([](Outer& outer, Page& page, CPropTree& tree, Rows& rows) {
        for (const char* before : {"7", "Low"}) {
            SCOPED_TRACE(before);
            rows.free->SetValueText(before);
            const int changes = page.Changes();
            test::Click(tree.List(), ValueAt(tree, 3));
            QComboBox* combo = ComboControl(rows.free);
            ExpectListStaysOpen(combo);
            ASSERT_FALSE(HasFailure());
            EXPECT_EQ(page.Changes(), changes);
            EXPECT_EQ(combo->lineEdit()->text(), before);

            QAbstractItemView* view = combo->view();
            const QRect high = view->visualRect(combo->model()->index(1, 0));
            test::Click(view->viewport(), high.center());
            EXPECT_EQ(page.Changes(), changes + 1);
            EXPECT_EQ(rows.free->valueText, "High");
            EXPECT_FALSE(combo->isVisible());
            // A click elsewhere afterwards reports nothing more.
            test::Click(tree.List(), {30, kRowHeight / 2});
            EXPECT_EQ(page.Changes(), changes + 1);
        }
        EXPECT_EQ(outer.ended, 0);
    });
}

TEST_F(PropTreeRealInput, FreeTextDropDownTakesTypedText) {
    WithTree([](Outer& outer, Page& page, CPropTree& tree, Rows& rows) {
        test::Click(tree.List(), ValueAt(tree, 3));
        QComboBox* combo = ComboControl(rows.free);
        ExpectListStaysOpen(combo);
        ASSERT_FALSE(HasFailure());
        // A click on the text closes the list and leaves the caret in the text.
        QLineEdit* text = combo->lineEdit();
        test::Click(text, text->rect().center());
        ASSERT_TRUE(QTest::qWaitFor([combo] { return !combo->view()->isVisible(); }, 5000));
        EXPECT_TRUE(text->hasFocus());
        EXPECT_EQ(page.Changes(), 0);
        ASSERT_TRUE(test::Key(Qt::Key_A, Qt::ControlModifier));
        ASSERT_TRUE(test::Type("9"));
        EXPECT_EQ(text->text(), "9");
        ASSERT_TRUE(test::Key(Qt::Key_Return));
        EXPECT_EQ(page.Changes(), 1);
        EXPECT_EQ(rows.free->valueText, "9");
        EXPECT_FALSE(combo->isVisible());
        EXPECT_EQ(outer.ended, 0);
    });
}

// Keys only: the list takes the arrows and Enter before the dialogs around it; the edit takes
// Enter; an open drop-down takes Escape as Enter. The outer dialog never ends.
TEST_F(PropTreeRealInput, KeyboardAloneEditsRows) {
    WithTree([](Outer& outer, Page& page, CPropTree& tree, Rows& rows) {
        // Tab from the outer dialog's buttons into the tree.
        for (int i = 0; i < 10 && !tree.List()->hasFocus(); ++i)
            ASSERT_TRUE(test::Key(Qt::Key_Tab));
        ASSERT_TRUE(tree.List()->hasFocus());
        ASSERT_TRUE(test::Key(Qt::Key_Home));
        ASSERT_TRUE(test::Key(Qt::Key_Down));
        EXPECT_EQ(tree.GetFocus(), rows.number);
        ASSERT_TRUE(test::Key(Qt::Key_Return));
        QLineEdit* edit = LineControl(rows.number);
        ASSERT_NE(edit, nullptr);
        EXPECT_TRUE(edit->isVisible());
        EXPECT_TRUE(edit->hasFocus());
        ASSERT_TRUE(test::Type("42"));
        EXPECT_EQ(edit->text(), "42");
        ASSERT_TRUE(test::Key(Qt::Key_Return));
        EXPECT_EQ(page.Changes(), 1);
        EXPECT_EQ(rows.number->valueText, "42");
        EXPECT_FALSE(edit->isVisible());
        EXPECT_TRUE(tree.List()->hasFocus());

        // Escape in an edit means nothing; Enter then accepts once.
        ASSERT_TRUE(test::Key(Qt::Key_Return));
        ASSERT_TRUE(edit->hasFocus());
        ASSERT_TRUE(test::Key(Qt::Key_Escape));
        EXPECT_TRUE(edit->isVisible());
        ASSERT_TRUE(test::Key(Qt::Key_Return));
        EXPECT_EQ(page.Changes(), 2);

        // Enter on the fixed drop-down opens it with its list; the arrows move the entry shown,
        // and Escape accepts it just as Enter does.
        ASSERT_TRUE(test::Key(Qt::Key_Down));
        EXPECT_EQ(tree.GetFocus(), rows.choice);
        int changes = page.Changes();
        for (const auto& [key, chosen] :
             {std::pair{Qt::Key_Escape, "On"}, {Qt::Key_Return, "Auto"}}) {
            SCOPED_TRACE(chosen);
            ASSERT_TRUE(test::Key(Qt::Key_Return));
            QComboBox* combo = ComboControl(rows.choice);
            ASSERT_NE(combo, nullptr);
            ASSERT_TRUE(combo->view()->isVisible());
            ASSERT_TRUE(test::Key(Qt::Key_Down));
            ASSERT_TRUE(test::Key(key));
            EXPECT_EQ(page.Changes(), ++changes);
            EXPECT_EQ(rows.choice->valueText, chosen);
            EXPECT_FALSE(combo->isVisible());
            EXPECT_TRUE(tree.List()->hasFocus());
        }
        EXPECT_EQ(outer.ended, 0);
        EXPECT_TRUE(page.isVisible());
    });
}

}  // namespace
}  // namespace mxbeacon
