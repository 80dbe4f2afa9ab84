// The General page inside the program's main dialog, against vexor-devsim over secure WebSocket
// on loopback: the user opens the tree, clicks rows where they are drawn, types, chooses, toggles
// and presses Save; the block the device kept must equal the one the fixture script encodes with
// the same edits (every item, CRCs included, and the header).
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include "app/login_cache.h"
#include "settings/dlg_general.h"
#include "settings/general/item_rules.h"
#include "settings/proptree/prop_tree_editors.h"
#include "settings/proptree/prop_tree_list.h"
#include "shared/dlg_login.h"
#include "tests/app/devsim_wss.h"
#include "tests/app/main_dialog_fixture.h"
#include "tests/settings/tree_rows.h"

namespace mxbeacon {
namespace {

using platform::Dialog;

QString Fixture(const char* name) {
    return QStringLiteral(MXBEACON_FIXTURE_DIR "/") + QString::fromLatin1(name);
}

QByteArray ReadFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The user's hand on the page's tree: every action finds the row where it is drawn.
class TreeHand {
  public:
    explicit TreeHand(CDlgGeneral& page) : tree_(page.Tree()) {}

    CPropTreeItem* Find(std::uint8_t type, std::uint8_t instance, int rowNumber = -1) {
        return test::FindTreeRow(tree_, type, instance, rowNumber);
    }
    // The middle of the row's value column (or of its check box) in the list's client area.
    QPoint Where(CPropTreeItem* row, bool checkBox = false) {
        tree_.ScrollToItem(row);
        QApplication::processEvents();
        const int x = tree_.GetDividerPos() + (checkBox ? 10 : 40);
        return {x, row->position.y() - tree_.GetScrollPos() + kRowHeight / 2};
    }
    void Click(CPropTreeItem* row, bool checkBox = false) {
        QTest::mouseClick(tree_.List(), Qt::LeftButton, {}, Where(row, checkBox));
    }
    void DoubleClickTopRow() {
        QTest::mouseDClick(tree_.List(), Qt::LeftButton, {}, {8, kRowHeight / 2});
    }
    void Type(CPropTreeItem* row, const QString& text) {
        Click(row);
        QLineEdit* edit = LineControl(dynamic_cast<CPropTreeItemEdit*>(row));
        ASSERT_NE(edit, nullptr) << row->label.toStdString();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    void Choose(CPropTreeItem* row, const QString& entry) {
        Click(row);
        QComboBox* combo = ComboControl(dynamic_cast<CPropTreeItemCombo*>(row));
        ASSERT_NE(combo, nullptr) << row->label.toStdString();
        const int index = combo->findText(entry);
        ASSERT_GE(index, 0) << entry.toStdString();
        combo->view()->setCurrentIndex(combo->model()->index(index, 0));
        combo->setCurrentIndex(index);
        QTest::keyClick(combo->view(), Qt::Key_Return);
        QApplication::processEvents();
    }

  private:
    CPropTree& tree_;
};

struct Connected {
    test::DevsimWss device;
    QTemporaryDir dir;
    QString envsOut = dir.filePath(QStringLiteral("envs-out.bin"));
    _NETWORK record{};

    bool Start(const char* appenv) {
        const int port = device.Start({"--product", "VX-200", "--mac", "00:11:22:aa:bb:cc",
                                       "--settings", Fixture("identity_settings.txt"), "--area",
                                       "3/2/1=" + Fixture("envs_general.bin"), "--area",
                                       "3/2/6=" + Fixture(appenv), "--envs-out", envsOut});
        record.secure = 1;
        record.port = port;
        std::strcpy(record.ip, "127.0.0.1");
        std::strcpy(record.path, "vexor");
        return port > 0;
    }
};

// The connect asks for the login, and so does the reconnect of Save.
void AnswerLogins(platform::ScopedModalScript& script) {
    for (int i = 0; i < 2; ++i) {
        script.When(CDlgLogin::kTemplate, [](Dialog& d) {
            d.Item<QLineEdit>(CDlgLogin::kID)->setText(QStringLiteral("admin"));
            d.Item<QLineEdit>(CDlgLogin::kPassword)->setText(QStringLiteral("admin"));
            d.ClickButton(platform::IDOK);
        });
    }
}

class GeneralPageEndToEnd : public ::testing::TestWithParam<const char*> {};

TEST_P(GeneralPageEndToEnd, EditsReachTheDeviceItemByItem) {
    test::ConfigHome home;
    FreeLoginCache();
    Connected c;
    ASSERT_TRUE(c.Start(GetParam())) << c.device.Log();
    platform::ScopedModalScript script(30000);
    AnswerLogins(script);
    platform::ScopedMessageBoxAnswers answers;
    test::RunMainDialog(script, [&](CmxBeaconDlg& main) {
        ASSERT_EQ(
            main.SendMessage(WM_CONNECT_NETWORK, reinterpret_cast<platform::WPARAM>(&c.record), 0),
            1);
        main.m_tabSettings->Bar()->setCurrentIndex(2);  // as a click selects it
        CDlgGeneral& page = main.m_dlgGeneral;
        ASSERT_TRUE(page.isVisible());
        TreeHand hand(page);

        // Save refuses while rows are marked, and shows the first one.
        ASSERT_TRUE(main.ClickButton(CmxBeaconDlg::kSave));
        EXPECT_EQ(page.Tree().GetFocus(), hand.Find(0x90, 5));

        hand.DoubleClickTopRow();  // every group opens
        CPropTreeItem* debug = hand.Find(0x90, 6);
        EXPECT_TRUE(debug->IsDisabled());  // while the sample rate is 100
        CPropTreeItem* rate = hand.Find(0x90, 1);
        hand.Type(rate, "250");
        EXPECT_FALSE(debug->IsDisabled());
        hand.Type(hand.Find(0x90, 5), "50");
        hand.Choose(
            hand.Find(0x90, 2),
            QString::fromUtf8(GetParam() == std::string("appenv_general.bin") ? "Fast" : "빠르게"));
        hand.Click(hand.Find(0x91, 1, 1), true);  // the second flag's box
        hand.Type(hand.Find(0x92, 1), "bench-7");
        hand.Choose(hand.Find(0xFC, 2, 1), "RS-232");
        hand.Type(hand.Find(0x9B, 1, 1), "9999");
        hand.Type(hand.Find(0x9B, 1, 2), "9999");
        ASSERT_TRUE(main.ClickButton(CmxBeaconDlg::kSave));
    });
    EXPECT_EQ(test::Texts(answers), (std::vector<QString>{test::String(127), test::String(131)}));
    EXPECT_EQ(script.TimedOut(), 0);
    EXPECT_EQ(script.Pending(), 0u);
    EXPECT_NE(c.device.Log().find("rebooting (mode 100)"), std::string::npos);
    const QByteArray stored = ReadFile(c.envsOut);
    ASSERT_FALSE(stored.isEmpty()) << "the device kept no block";
    EXPECT_EQ(stored.toHex(), ReadFile(Fixture("envs_general_edited.bin")).toHex());
    FreeLoginCache();
}

INSTANTIATE_TEST_SUITE_P(Languages, GeneralPageEndToEnd,
                         ::testing::Values("appenv_general.bin", "appenv_general_ko.bin"));

// A damaged application settings block (cycles, a truncated item, rules that are no rules)
// loads, and its sound rows still edit and save.
TEST(GeneralPageEndToEndDamaged, SoundRowsStillEditAndSave) {
    test::ConfigHome home;
    FreeLoginCache();
    Connected c;
    ASSERT_TRUE(c.Start("appenv_general_damaged.bin")) << c.device.Log();
    platform::ScopedModalScript script(30000);
    AnswerLogins(script);
    platform::ScopedMessageBoxAnswers answers;
    test::RunMainDialog(script, [&](CmxBeaconDlg& main) {
        ASSERT_EQ(
            main.SendMessage(WM_CONNECT_NETWORK, reinterpret_cast<platform::WPARAM>(&c.record), 0),
            1);
        main.m_tabSettings->Bar()->setCurrentIndex(2);
        CDlgGeneral& page = main.m_dlgGeneral;
        TreeHand hand(page);
        hand.Type(hand.Find(0x90, 1), "250");
        ASSERT_TRUE(main.ClickButton(CmxBeaconDlg::kSave));
    });
    EXPECT_EQ(test::Texts(answers), std::vector<QString>{test::String(131)});
    EXPECT_EQ(ReadFile(c.envsOut).toHex(), ReadFile(Fixture("envs_general_rate.bin")).toHex());
    FreeLoginCache();
}

}  // namespace
}  // namespace mxbeacon
