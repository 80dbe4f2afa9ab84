// What the report list and the template combo tell their dialog: header clicks, clicks in the
// list, a list about to open; and columns inserted or deleted with the display order kept.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QTest>

#include "platform/ui/controls.h"

namespace platform {
namespace {

// Records the code, item and column of each list notification, and the wParam of each command,
// that its child controls send.
class NotifySink : public Window<QWidget> {
  public:
    std::vector<std::tuple<int, int, int>> notes;  // code, item, column
    std::vector<WPARAM> commands;

  protected:
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
        if (msg == WM_NOTIFY) {
            const auto* n = reinterpret_cast<const ListNotify*>(l);
            notes.emplace_back(n->hdr.code, n->item, n->subItem);
        }
        if (msg == WM_COMMAND) commands.push_back(w);
        return Window<QWidget>::WindowProc(msg, w, l);
    }
};

// GetColumnOrder lists logical columns from left to right, so the captions come out in the order
// they are shown.
std::vector<std::string> Shown(const ListCtrl& list) {
    std::vector<std::string> out;
    for (const int column : list.GetColumnOrder())
        out.push_back(list.GetColumnText(column).toStdString());
    return out;
}

TEST(ListNotifications, HeaderAndRowClicks) {
    NotifySink sink;
    sink.resize(300, 200);
    auto* list = new ListCtrl(&sink);
    SetControlId(list, 1010);
    list->setGeometry(0, 0, 300, 200);
    list->InsertColumn(0, QStringLiteral("A"), 100);
    list->InsertColumn(1, QStringLiteral("B"), 100);
    list->InsertItem(0, QStringLiteral("row"));
    // Moving B to the front changes only the display order, not the column indexes.
    list->header()->moveSection(1, 0);  // B shown first
    sink.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sink));

    QHeaderView* header = list->header();
    // sectionViewportPosition takes a logical index, so this clicks column A, which is now shown
    // second. The notification gives column 0, its logical index, not its place.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(0) + 5, header->height() / 2));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->topLevelItem(0)).center());
    // A point below the only row hits no item, so the click reports item -1.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(10, 150));
    using Note = std::tuple<int, int, int>;
    EXPECT_EQ(sink.notes, (std::vector<Note>{Note{LVN_COLUMNCLICK, -1, 0}, Note{NM_CLICK, 0, 0},
                                             Note{NM_CLICK, -1, 0}}));
}

TEST(ListColumns, InsertAndDeleteKeepTheDisplayOrder) {
    ListCtrl list;
    for (const char* name : {"A", "B", "C"}) {
        list.InsertColumn(list.GetColumnCount(), QString::fromLatin1(name), 50);
    }
    list.SetColumnOrder({2, 0, 1});  // C A B
    // Index 0 is A's logical index, even though A is shown second; C and B keep their relative
    // order.
    list.DeleteColumn(0);            // A
    EXPECT_EQ(Shown(list), (std::vector<std::string>{"C", "B"}));
    list.InsertColumn(list.GetColumnCount(), QStringLiteral("D"), 70);
    EXPECT_EQ(Shown(list), (std::vector<std::string>{"C", "B", "D"}));
    // A column inserted at index 0 is shown first, while one appended at the end is shown last.
    list.InsertColumn(0, QStringLiteral("E"), 70);  // shown at its index
    EXPECT_EQ(Shown(list), (std::vector<std::string>{"E", "C", "B", "D"}));
    // An index past the last column gives an empty text.
    EXPECT_EQ(list.GetColumnText(9), QString());
}

TEST(ComboNotifications, DropDownIsToldBeforeTheListOpensAndTheListCanBeClosed) {
    NotifySink sink;
    auto* combo = new ComboBox(&sink);
    SetControlId(combo, 1092);
    combo->addItem(QStringLiteral("one"));
    sink.show();
    // CBN_DROPDOWN is already recorded when the list has opened, so the dialog hears of it first.
    ComboShowDropDown(combo, true);
    ASSERT_EQ(sink.commands.size(), 1u);
    EXPECT_EQ(sink.commands[0], MakeWParam(1092, CBN_DROPDOWN));
    EXPECT_TRUE(combo->view()->isVisible());
    ComboShowDropDown(combo, false);
    // Closing can finish later in the event loop, so the test waits for it rather than checking at
    // once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !combo->view()->isVisible(); }, 2000));
}

}  // namespace
}  // namespace platform
