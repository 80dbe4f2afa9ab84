// The General page inside the program's main dialog on a real X display (Xvfb main), against
// vexor-devsim over secure WebSocket on loopback: real pointer clicks open the drop-downs that take
// typed text, the tree is used from the keyboard alone, and Save stores what the user did. The
// other pages keep swallowing Enter and Escape.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <map>

#include "app/login_cache.h"
#include "settings/dlg_general.h"
#include "settings/dlg_network.h"
#include "settings/general/serial_rows.h"
#include "settings/proptree/prop_tree_editors.h"
#include "settings/proptree/prop_tree_list.h"
#include "tests/app/devsim_wss.h"
#include "tests/app/main_dialog_fixture.h"
#include "tests/settings/block_items.h"
#include "tests/settings/tree_rows.h"
#include "tests/support/real_input.h"

namespace mxbeacon {
namespace {

using platform::Dialog;

constexpr int kWaitMs = 10000;

QByteArray ReadFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The row's place in the list as the user sees it drawn, scrolled into the window first; x: the
// value column or the expand box.
QPoint RowPoint(CPropTree& tree, CPropTreeItem* row, bool expandBox = false) {
    tree.List()->repaint();  // what is on the screen now
    tree.ScrollToItem(row);  // as the user scrolls to it
    tree.List()->repaint();
    const int x = expandBox ? 8 : tree.GetDividerPos() + 40;
    return {x, row->position.y() - tree.GetScrollPos() + kRowHeight / 2};
}

// A device with the fixture's blocks (every row valid, so Save goes through).
struct Device {
    test::DevsimWss sim;
    QTemporaryDir dir;
    QString envsOut = dir.filePath(QStringLiteral("envs-out.bin"));
    _NETWORK record{};

    bool Start() {
        const int port =
            sim.Start({"--product", "VX-200", "--mac", "00:11:22:aa:bb:cc", "--settings",
                       test::Fixture("identity_settings.txt"), "--area",
                       "3/2/1=" + test::Fixture("envs_general_edited.bin"), "--area",
                       "3/2/6=" + test::Fixture("appenv_general.bin"), "--envs-out", envsOut});
        record.secure = 1;
        record.port = port;
        std::strcpy(record.ip, "127.0.0.1");
        std::strcpy(record.path, "vexor");
        return port > 0;
    }
    // The items the device kept that differ from the block it started with.
    std::map<std::pair<int, int>, QByteArray> Changed() {
        const test::Items before = test::ReadItems(test::ReadFixture("envs_general_edited.bin"));
        const test::Items after = test::ReadItems(ReadFile(envsOut));
        std::map<std::pair<int, int>, QByteArray> changed;
        EXPECT_EQ(before.size(), after.size());
        for (std::size_t i = 0; i < std::min(before.size(), after.size()); ++i) {
            EXPECT_EQ(before[i].first, after[i].first);
            EXPECT_TRUE(after[i].second.crcRight);
            if (before[i].second.value != after[i].second.value) {
                changed[after[i].first] = after[i].second.value;
            }
        }
        return changed;
    }
};

QByteArray U16(int v) {
    return QByteArray(1, static_cast<char>(v & 0xFF)) + QByteArray(1, static_cast<char>(v >> 8));
}

// A text value area of `size` bytes: the text, its flag byte at size - 3, its length last.
QByteArray TextArea(const QByteArray& text, int size) {
    QByteArray area(size, '\0');
    area.replace(0, text.size(), text);
    area[size - 2] = static_cast<char>(text.size());
    return area;
}

// Connects, answering both logins (the connect's and Save's), shows the General page by a click
// on its tab, runs `body` and checks that Save went through.
void OnGeneralPage(Device& device, const std::function<void(CmxBeaconDlg&, CDlgGeneral&)>& body) {
    test::ConfigHome home;
    FreeLoginCache();
    platform::ScopedModalScript script(60000);
    for (int i = 0; i < 2; ++i)
        script.When(CDlgLogin::kTemplate, test::AnswerLogin("admin", "admin"));
    platform::ScopedMessageBoxAnswers answers;
    test::RunMainDialog(script, [&](CmxBeaconDlg& main) {
        ASSERT_TRUE(test::ShowActive(&main));
        ASSERT_EQ(main.SendMessage(WM_CONNECT_NETWORK,
                                   reinterpret_cast<platform::WPARAM>(&device.record), 0),
                  1);
        ASSERT_TRUE(test::ShowActive(&main));  // back from the login and wait dialogs
        QTabBar* tabs = main.m_tabSettings->Bar();
        test::Click(tabs, tabs->tabRect(2).center());
        CDlgGeneral& page = main.m_dlgGeneral;
        ASSERT_TRUE(QTest::qWaitFor([&] { return page.isVisible(); }, kWaitMs));
        body(main, page);
        if (::testing::Test::HasFatalFailure()) return;
        QWidget* save = main.GetDlgItem(CmxBeaconDlg::kSave);
        test::Click(save, save->rect().center());
    });
    EXPECT_EQ(test::Texts(answers), std::vector<QString>{test::String(131)});
    EXPECT_EQ(script.TimedOut(), 0);
    EXPECT_EQ(script.Pending(), 0u);
    FreeLoginCache();
}

// The click that opens the list must not close it again, also after the double-click time.
QComboBox* OpenByClick(CPropTree& tree, CPropTreeItem* row) {
    test::Click(tree.List(), RowPoint(tree, row));
    QComboBox* combo = ComboControl(dynamic_cast<CPropTreeItemCombo*>(row));
    EXPECT_NE(combo, nullptr) << row->label.toStdString();
    if (combo == nullptr) return nullptr;
    EXPECT_TRUE(QTest::qWaitFor([combo] { return combo->view()->isVisible(); }, kWaitMs));
    test::Pause(QApplication::doubleClickInterval() + 100);
    EXPECT_TRUE(combo->view()->isVisible()) << row->label.toStdString();
    EXPECT_TRUE(combo->isVisible());
    return combo;
}

void ClickEntry(QComboBox* combo, const QString& entry) {
    const int index = combo->findText(entry);
    ASSERT_GE(index, 0) << entry.toStdString();
    QAbstractItemView* view = combo->view();
    view->scrollTo(combo->model()->index(index, 0));
    test::Click(view->viewport(), view->visualRect(combo->model()->index(index, 0)).center());
    ASSERT_TRUE(QTest::qWaitFor([combo] { return !combo->isVisible(); }, kWaitMs));
}

// Clicks into the text (closing the list), replaces it by typing and accepts with Enter.
void TypeInto(QComboBox* combo, const QString& text) {
    QLineEdit* edit = combo->lineEdit();
    ASSERT_NE(edit, nullptr);
    test::Click(edit, edit->rect().center());
    ASSERT_TRUE(QTest::qWaitFor([combo] { return !combo->view()->isVisible(); }, kWaitMs));
    ASSERT_TRUE(edit->hasFocus());
    ASSERT_TRUE(test::Key(Qt::Key_A, Qt::ControlModifier));
    ASSERT_TRUE(test::Type(text));
    ASSERT_EQ(edit->text(), text);
    ASSERT_TRUE(test::Key(Qt::Key_Return));
    ASSERT_FALSE(combo->isVisible());
}

using GeneralPageRealInput = test::RealDisplayTest;

TEST_F(GeneralPageRealInput, DropDownsThatTakeTextStayOpenAndSaveWhatWasChosenOrTyped) {
    Device device;
    ASSERT_TRUE(device.Start()) << device.sim.Log();
    OnGeneralPage(device, [](CmxBeaconDlg&, CDlgGeneral& page) {
        CPropTree& tree = page.Tree();
        // Open the groups by their expand boxes.
        for (std::uint8_t group : {1, 2, 3}) {
            CPropTreeItem* row = test::FindTreeRow(tree, 0xFD, group);
            ASSERT_NE(row, nullptr);
            test::Click(tree.List(), RowPoint(tree, row, true));
            ASSERT_TRUE(row->IsExpanded());
        }
        CPropTreeItem* filter = test::FindTreeRow(tree, 0x90, 3);
        QComboBox* combo = OpenByClick(tree, filter);
        ASSERT_NE(combo, nullptr);
        ClickEntry(combo, "High");
        EXPECT_EQ(dynamic_cast<CPropTreeItemCombo*>(filter)->valueText, "High");

        CPropTreeItem* topic = test::FindTreeRow(tree, 0x92, 3);
        combo = OpenByClick(tree, topic);
        ASSERT_NE(combo, nullptr);
        TypeInto(combo, "alerts");

        CPropTreeItem* baud = test::FindTreeRow(tree, 0xFC, 1, kUartBaudrate);
        combo = OpenByClick(tree, baud);
        ASSERT_NE(combo, nullptr);
        ClickEntry(combo, "57600");
    });
    const auto changed = device.Changed();
    ASSERT_EQ(changed.size(), 3u);
    EXPECT_EQ(changed.at({0x90, 3}).left(2), U16(2));
    EXPECT_EQ(changed.at({0x92, 3}).left(20), TextArea("alerts", 20));
    EXPECT_EQ(changed.at({0xFC, 1}).left(4), QByteArray::fromHex("00e10000"));  // 57600
}

TEST_F(GeneralPageRealInput, KeyboardAloneEditsARowAndSaveStoresIt) {
    Device device;
    ASSERT_TRUE(device.Start()) << device.sim.Log();
    OnGeneralPage(device, [](CmxBeaconDlg& main, CDlgGeneral& page) {
        CPropTree& tree = page.Tree();
        for (int i = 0; i < 40 && !tree.List()->hasFocus(); ++i)
            ASSERT_TRUE(test::Key(Qt::Key_Tab));
        ASSERT_TRUE(tree.List()->hasFocus());
        // Root, Measure (opened with Right), Sample rate.
        ASSERT_TRUE(test::Key(Qt::Key_Home));
        ASSERT_TRUE(test::Key(Qt::Key_Down));
        ASSERT_EQ(tree.GetFocus(), test::FindTreeRow(tree, 0xFD, 1));
        ASSERT_TRUE(test::Key(Qt::Key_Right));
        ASSERT_TRUE(test::Key(Qt::Key_Down));
        CPropTreeItem* rate = test::FindTreeRow(tree, 0x90, 1);
        ASSERT_EQ(tree.GetFocus(), rate);
        ASSERT_TRUE(test::Key(Qt::Key_Return));
        QLineEdit* edit = LineControl(dynamic_cast<CPropTreeItemEdit*>(rate));
        ASSERT_NE(edit, nullptr);
        ASSERT_TRUE(edit->hasFocus());
        ASSERT_TRUE(test::Type("300"));
        EXPECT_EQ(edit->text(), "300");
        ASSERT_TRUE(test::Key(Qt::Key_Return));
        EXPECT_FALSE(edit->isVisible());
        EXPECT_EQ(dynamic_cast<CPropTreeItemEdit*>(rate)->valueText, "300");
        EXPECT_TRUE(main.isVisible());
    });
    const auto changed = device.Changed();
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed.at({0x90, 1}).left(2), U16(300));
}

// Enter and Escape in an edit of the Network page and in the General page's comment do not end
// or touch the main window.
TEST_F(GeneralPageRealInput, OtherPagesStillSwallowEnterAndEscape) {
    test::ConfigHome home;
    platform::ScopedModalScript script(60000);
    platform::ScopedMessageBoxAnswers answers;
    bool ran = false;
    test::RunMainDialog(script, [&](CmxBeaconDlg& main) {
        test::LoadBlockAsIfConnected(main, test::ReadFixture("envs_general_edited.bin"));
        ASSERT_TRUE(test::ShowActive(&main));
        QTabBar* tabs = main.m_tabSettings->Bar();
        for (int tab : {0, 2}) {
            test::Click(tabs, tabs->tabRect(tab).center());
            Dialog& page = tab == 0 ? static_cast<Dialog&>(main.m_dlgNetwork)
                                    : static_cast<Dialog&>(main.m_dlgGeneral);
            ASSERT_TRUE(QTest::qWaitFor([&] { return page.isVisible(); }, kWaitMs));
            if (tab == 0) {
                // Static addressing opens the address edits.
                QWidget* fixed = page.GetDlgItem(CDlgNetwork::kStatic);
                test::Click(fixed, {6, fixed->height() / 2});
            }
            QLineEdit* edit = nullptr;
            for (QLineEdit* e : page.findChildren<QLineEdit*>()) {
                if (e->isVisible() && e->isEnabled() && !e->isReadOnly()) {
                    edit = e;
                    break;
                }
            }
            ASSERT_NE(edit, nullptr);
            test::Click(edit, edit->rect().center());
            ASSERT_TRUE(edit->hasFocus());
            const QString before = edit->text();
            for (Qt::Key key : {Qt::Key_Return, Qt::Key_Escape, Qt::Key_Enter}) {
                ASSERT_TRUE(test::Key(key));
            }
            EXPECT_TRUE(main.isVisible());
            EXPECT_TRUE(main.IsRunningModal());
            EXPECT_TRUE(page.isVisible());
            EXPECT_EQ(edit->text(), before);
        }
        ran = true;
    });
    EXPECT_TRUE(ran);
    EXPECT_TRUE(answers.Calls().empty());
    EXPECT_EQ(script.TimedOut(), 0);
}

}  // namespace
}  // namespace mxbeacon
