/*
 * Exercises the platform UI layer without a user: list and IP controls, menus built from the test
 * resource script, message boxes and file dialogs answered through scoped hooks, combo prefix
 * search, the clipboard, painting into an image and mnemonic stripping. Most tests drive a widget
 * directly and check its state. The menu test routes item commands into a CommandSink window. The
 * real message box test relies on a zero-delay timer that fires only once the box's modal loop is
 * running. The answer hooks apply only while their scoped object lives, and they record each call
 * for later checks.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "platform/ui/clipboard.h"
#include "platform/ui/controls.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/menu.h"
#include "platform/ui/message_box.h"
#include "platform/ui/paint_dc.h"
#include "tests/ui/test_resources.h"

namespace platform {
namespace {

// A window whose procedure logs the wParam of each WM_COMMAND and then hands every message on to
// the base procedure, so menu triggers can be checked as command ids.
class CommandSink : public Window<QWidget> {
  public:
    // Command wParams in arrival order; for a menu item this is its id, e.g. 100 for Open.
    std::vector<WPARAM> commands;

  protected:
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
        if (msg == WM_COMMAND) commands.push_back(w);
        return Window<QWidget>::WindowProc(msg, w, l);
    }
};

TEST(ListCtrlColumns, InsertDeleteAndOrderKeepCellsWithTheirColumns) {
    ListCtrl list;
    list.InsertColumn(0, QStringLiteral("MAC"), 110);
    list.InsertColumn(1, QStringLiteral("IP"), 90, Qt::AlignCenter);
    // Inserting at 1 pushes IP to column 2, which is why the width 90 is read from column 2.
    list.InsertColumn(1, QStringLiteral("Product"), 80);  // between the two
    ASSERT_EQ(list.GetColumnCount(), 3);
    EXPECT_EQ(list.headerItem()->text(1), QStringLiteral("Product"));
    EXPECT_EQ(list.GetColumnWidth(2), 90);

    EXPECT_EQ(list.InsertItem(0, QStringLiteral("00:11")), 0);
    list.SetItemText(0, 1, QStringLiteral("P"));
    list.SetItemText(0, 2, QStringLiteral("10.0.0.1"));
    EXPECT_EQ(list.InsertItem(99, QStringLiteral("second")), 1);  // past the end: appended
    // Only rows 0 and 1 exist, so row 5 is refused rather than added.
    EXPECT_FALSE(list.SetItemText(5, 0, QStringLiteral("x")));
    list.SetItemData(1, 42);
    EXPECT_EQ(list.GetItemData(1), 42u);

    // A new column 0 shifts every cell right by one: the IP text set in column 2 is now read from
    // column 3. Deleting column 0 brings it back to column 2 with its width of 90.
    list.InsertColumn(0, QStringLiteral("First"), 20);
    EXPECT_EQ(list.GetItemText(0, 3), QStringLiteral("10.0.0.1"));
    EXPECT_TRUE(list.DeleteColumn(0));
    // Index 7 is past the three columns, so nothing is deleted.
    EXPECT_FALSE(list.DeleteColumn(7));
    EXPECT_EQ(list.GetItemText(0, 2), QStringLiteral("10.0.0.1"));
    EXPECT_EQ(list.GetColumnWidth(2), 90);

    list.SetColumnOrder({2, 0, 1});
    EXPECT_EQ(list.GetColumnOrder(), (std::vector<int>{2, 0, 1}));

    // -1 means no row is selected.
    EXPECT_EQ(list.GetFirstSelected(), -1);
    list.SetSelected(1, true);
    EXPECT_EQ(list.GetFirstSelected(), 1);
    // Deleting row 0 leaves only the row that was selected.
    EXPECT_TRUE(list.DeleteItem(0));
    EXPECT_EQ(list.GetItemCount(), 1);
    list.DeleteAllItems();
    EXPECT_EQ(list.GetItemCount(), 0);
}

TEST(IPAddressControl, FieldsMakeOneAddress) {
    IPAddressCtrl ip;
    // Seeded with 1 so the next check proves that a blank control writes 0 rather than leaving the
    // output untouched.
    std::uint32_t a = 1;
    EXPECT_TRUE(ip.IsBlank());
    // The return value counts the filled fields: 0 when blank, 4 when all are set, 3 after one is
    // cleared.
    EXPECT_EQ(ip.GetAddress(a), 0);
    EXPECT_EQ(a, 0u);
    // 0xC0A80001 splits from the high byte down into 192, 168, 0 and 1, so field 0 shows 192.
    ip.SetAddress(0xC0A80001);
    EXPECT_EQ(ip.Field(0)->text(), QStringLiteral("192"));
    EXPECT_EQ(ip.GetAddress(a), 4);
    EXPECT_EQ(a, 0xC0A80001u);
    ip.Field(3)->clear();
    EXPECT_EQ(ip.GetAddress(a), 3);
    ip.ClearAddress();
    EXPECT_TRUE(ip.IsBlank());
}

TEST(Menus, ItemsSendCommandsAndCanBeCheckedAndGrayed) {
    test::LoadTestResources();
    const MenuTemplate* menu = Resources::Instance().FindMenu(50);
    ASSERT_NE(menu, nullptr);
    CommandSink sink;
    // The sink receives the item commands, as the trigger below shows.
    QMenuBar* bar = BuildMenuBar(*menu, &sink, &sink);
    QAction* open = FindMenuItem(bar, 100);
    ASSERT_NE(open, nullptr);
    open->trigger();
    EXPECT_EQ(sink.commands, (std::vector<WPARAM>{100}));
    // In the script, 101 is grayed and 102 is checked, so these checks read the template's flags.
    EXPECT_FALSE(FindMenuItem(bar, 101)->isEnabled());
    EXPECT_TRUE(FindMenuItem(bar, 102)->isChecked());  // in a nested popup
    EnableMenuItem(bar, 101, true);
    CheckMenuItem(bar, 102, false);
    EXPECT_TRUE(FindMenuItem(bar, 101)->isEnabled());
    EXPECT_FALSE(FindMenuItem(bar, 102)->isChecked());
    EXPECT_EQ(FindMenuItem(bar, 999), nullptr);

    // Index 0 is the File popup. Menu 50 has no second top-level popup, so index 1 gives nothing.
    std::unique_ptr<QMenu> popup = BuildPopupMenu(*menu, 0);
    ASSERT_TRUE(popup);
    EXPECT_FALSE(BuildPopupMenu(*menu, 1));
    // While this object lives, TrackPopupMenu hands the menu to the lambda instead of showing it,
    // and returns the id that the lambda gives back.
    ScopedPopupMenuAnswer answer([](QMenu& m) {
        EXPECT_NE(FindMenuItem(&m, 100), nullptr);
        return 100;
    });
    EXPECT_EQ(TrackPopupMenu(*popup, QPoint(0, 0)), 100);
}

TEST(MessageBoxes, HookAnswersAndRecords) {
    ScopedMessageBoxAnswers answers({IDNO});
    // MB_YESNO | MB_ICONQUESTION equals 36, as the flags recorded for this first call confirm
    // below.
    EXPECT_EQ(MessageBox(nullptr, "Reboot?", "mxBeacon", MB_YESNO | MB_ICONQUESTION, 1042), IDNO);
    // Queue empty: the first button.
    EXPECT_EQ(MessageBox(nullptr, "Done", "mxBeacon", MB_ICONEXCLAMATION, 1033), IDOK);
    // Flags 36 again, but the queue is now drained, so the hook answers with the first of Yes and
    // No, which is IDYES.
    EXPECT_EQ(MessageBox(nullptr, "Again?", "mxBeacon", 36, 1033), IDYES);
    // Each call is recorded with its text, flags and language, whether it was answered from the
    // queue or by default.
    ASSERT_EQ(answers.Calls().size(), 3u);
    EXPECT_EQ(answers.Calls()[0].flags, 36u);
    EXPECT_EQ(answers.Calls()[0].language, 1042);
    EXPECT_EQ(answers.Calls()[1].text, QStringLiteral("Done"));
}

// The real box: buttons in the box's language, and the button pressed as the result.
TEST(MessageBoxes, RealBoxShowsKoreanButtonsAndReturnsThePressedOne) {
    QStringList labels;
    // The zero-delay timer fires inside the modal loop that MessageBox enters, so the lambda finds
    // the box as the active modal widget.
    QTimer::singleShot(0, [&labels] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        for (QAbstractButton* b : box->buttons()) labels << b->text();
        // The CRLF in the text arrives in the box as a single newline.
        EXPECT_EQ(box->text(), QStringLiteral("a\nb"));
        for (QAbstractButton* b : box->buttons()) {
            // Matches the Korean No label by prefix, because the labels carry a mnemonic suffix
            // such as (&Y).
            if (b->text().startsWith(QStringLiteral("아니요"))) b->click();
        }
    });
    EXPECT_EQ(MessageBox(nullptr, "a\r\nb", "mxBeacon", MB_YESNO | MB_ICONQUESTION, 1042), IDNO);
    EXPECT_TRUE(labels.contains(QStringLiteral("예(&Y)")));

    // Closing the box without pressing a button still yields IDOK when OK is the only button.
    QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
    EXPECT_EQ(MessageBox(nullptr, "x", "mxBeacon", MB_ICONEXCLAMATION, 1033), IDOK);
}

TEST(FileDialogs, HookAnswersInOrderThenCancels) {
    ScopedFileDialogAnswers answers({QStringLiteral("/tmp/a.vxk")});
    FileDialogRequest save{
        true, QStringLiteral("vxk file(*.vxk)|*.vxk||"), QStringLiteral("vxk"), {}, {}};
    EXPECT_EQ(RunFileDialog(nullptr, save), QStringLiteral("/tmp/a.vxk"));
    // Only one answer was queued, so the second call gets nullopt, as a cancelled dialog would,
    // and is still recorded.
    EXPECT_EQ(RunFileDialog(nullptr, save), std::nullopt);
    ASSERT_EQ(answers.Requests().size(), 2u);
    EXPECT_TRUE(answers.Requests()[0].save);
    EXPECT_EQ(answers.Requests()[0].defaultExtension, QStringLiteral("vxk"));
}

TEST(FileDialogs, FilterTextsBecomeNameFilters) {
    struct Case {
        const char* filter;
        QStringList expected;
    };
    // Filters are label|patterns pairs ended by ||. Labels and patterns are trimmed, ';' between
    // patterns becomes a space, a label without patterns gets empty parentheses, and an empty
    // filter gives no entries.
    const Case cases[] = {
        {"vxk file(*.vxk)|*.vxk||", {"vxk file(*.vxk)"}},
        {"Text|*.txt;*.log|All files|*.*||", {"Text (*.txt *.log)", "All files (*.*)"}},
        {"", {}},
        {"Dangling|", {"Dangling ()"}},
        {"file(*.pem,*.der,*.crt) | *.pem;*.der;*.crt||",
         {"file(*.pem,*.der,*.crt) (*.pem *.der *.crt)"}},
        {" Text | *.txt ; *.log |All|*.*||", {"Text (*.txt *.log)", "All (*.*)"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NameFilters(QString::fromUtf8(c.filter)), c.expected) << c.filter;
}

TEST(ComboBoxes, SelectStringIsAPrefixSearchThatWraps) {
    QComboBox combo;
    combo.addItems(
        {"Korea, Democratic People's Republic of", "Korea, Republic of", "Kuwait", "Netherlands"});
    combo.setCurrentIndex(-1);
    int notified = 0;
    // Counts the signal so the test can show that the search changes the selection without
    // emitting currentIndexChanged.
    QObject::connect(&combo, &QComboBox::currentIndexChanged, [&] { ++notified; });
    // The search ignores case and starts after startAfter, wrapping round. For example, startAfter
    // 1 with Korea tries 2, then 3, then wraps to 0.
    const struct {
        int startAfter;
        const char* prefix;
        int expected;
        int selected;
    } cases[] = {
        {-1, "Korea, Republic of", 1, 1},
        {-1, "korea", 0, 0},
        {0, "Korea", 1, 1},
        {1, "Korea", 0, 0},  // wraps to the top
        {-1, "", 0, 0},
        {2, "net", 3, 3},
        {-1, "Korea, Republic of ", -1, 3},  // no match: the selection stays
        {7, "K", 0, 0},                      // a start outside the list searches it whole
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ComboSelectString(&combo, c.startAfter, QString::fromUtf8(c.prefix)), c.expected)
            << c.prefix;
        EXPECT_EQ(combo.currentIndex(), c.selected) << c.prefix;
    }
    EXPECT_EQ(notified, 0);
}

TEST(Clipboard, TextRoundTrips) {
    ASSERT_TRUE(SetClipboardText(QStringLiteral("client-7")));
    EXPECT_EQ(GetClipboardText(), QStringLiteral("client-7"));
}

TEST(PaintFacade, FillsLinesTextAndInversion) {
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The block ends the DC's life before the pixels are checked.
        PaintDC dc(&image);
        dc.FillSolidRect(QRect(0, 0, 10, 10), QColor(240, 240, 240));
        dc.SetPen(Qt::black);
        dc.MoveTo(20, 0);
        dc.LineTo(20, 19);
        // The two rectangles overlap on x 32 to 34, so those pixels are inverted twice and return
        // to white. The pixels at 30–31 and 35–36 are inverted once and stay black.
        dc.InvertRect(QRect(30, 0, 5, 5));
        dc.InvertRect(QRect(32, 0, 5, 5));  // the overlap is restored
        dc.DrawText(QStringLiteral("a very long text"), QRect(0, 10, 10, 10),
                    DT_SINGLELINE | DT_END_ELLIPSIS);
    }
    EXPECT_EQ(image.pixelColor(5, 5), QColor(240, 240, 240));
    EXPECT_EQ(image.pixelColor(20, 10), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(31, 1), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(33, 1), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(36, 1), QColor(Qt::black));
}

TEST(Mnemonics, MarkersAreRemovedAndDoubledOnesKept) {
    // A single & is dropped, && becomes one &, and a trailing & with nothing after it is dropped
    // as well.
    EXPECT_EQ(StripMnemonic(QStringLiteral("&Save")), QStringLiteral("Save"));
    EXPECT_EQ(StripMnemonic(QStringLiteral("A && B")), QStringLiteral("A & B"));
    EXPECT_EQ(StripMnemonic(QStringLiteral("고급(&A)")), QStringLiteral("고급(A)"));
    EXPECT_EQ(StripMnemonic(QStringLiteral("end&")), QStringLiteral("end"));
}

}  // namespace
}  // namespace platform
