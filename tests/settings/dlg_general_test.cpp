// The General page in a test parent: the comment, the tree built from the two blocks, the tree's
// notifications as the tree sends them, and the save step.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <cstring>

#include "platform/ui/edit_limit.h"
#include "platform/ui/message_box.h"
#include "platform/ui/resources.h"
#include "settings/dlg_general.h"
#include "settings/general/app_tree.h"
#include "shared/page_messages.h"
#include "tests/app/app_fixture.h"
#include "tests/general/general_rows_fixture.h"

namespace mxbeacon {
namespace {

using namespace platform;
using namespace generaltest;

// A bare window that hosts the page, so the page's geometry and focus are tested inside a real
// parent.
class TestParent : public Window<QWidget> {};

// Each int becomes one byte in list order, so multi-byte values are written low byte first, e.g.
// {0x80, 0x25} is 0x2580 = 9600, the baud rate the tree shows for the port.
Bytes Pairs(std::initializer_list<int> bytes) {
    Bytes b;
    for (int x : bytes) b.push_back(static_cast<std::uint8_t>(x));
    return b;
}

// Root -> group 1 (disabled by its rule) -> number 1 (limits 0..100) and a serial port;
// root -> a password with retype; root -> number 2, disabled while number 1 is 500.
const std::vector<Bytes> kDefinitions = {
    DefinitionItem(0xFE, 0xFE, Pairs({0xFD, 1, 0x9B, 1, 0x90, 2}), "Settings"),
    DefinitionItem(0xFD, 1, Pairs({0x90, 1, 0xFC, 1}), "Group", {}, "1 ? disable"),
    DefinitionItem(0x90, 1, Pairs({0, 0}), "Number", {}, {}, Pairs({0, 0, 100, 0})),
    DefinitionItem(0xFC, 1, Bytes(8, 0), "Port"),
    DefinitionItem(0x9B, 1, TextArea("", 12, 3), "Password"),
    DefinitionItem(0x90, 2, Pairs({0, 0}), "Timeout", {}, "$0190 eq 500 ? disable : enable",
                   Pairs({0, 0, 100, 0})),
};

// The device values as an "eVnS" block in a 256 KiB buffer; number goes into the first byte of
// setting 0x90/1, and the other three settings are fixed, with Timeout at 5.
Bytes Values(int number) {
    return blocktest::InBuffer(
        blocktest::Block(
            "eVnS", {blocktest::Setting(0x90, 1, Pairs({number, 0, 0, 0})),
                     blocktest::Setting(0xFC, 1, Pairs({0x80, 0x25, 0, 0, 0x0C, 0x04, 0x0F, 0})),
                     blocktest::Setting(0x9B, 1, TextArea("pw", 12, 3)),
                     blocktest::Setting(0x90, 2, Pairs({5, 0, 0, 0}))}),
        256 * 1024);
}

class GeneralPage : public ::testing::Test {
  public:
    GeneralPage() {
        parent.resize(700, 500);
        page.Create(&parent);
        // The page is sized to its client size before the parent is shown, so the tree's geometry
        // can be checked against page.width() and page.height().
        page.resize(page.ClientSize());
        parent.show();
        parent.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&parent));
    }

    // Both blocks are kept as members because LoadGeneralPage gets only their data pointers; later
    // notifications write into envs, and tests read it back through envs.data().
    void Load(const std::vector<Bytes>& definitions, Bytes values) {
        appenv = blocktest::InBuffer(blocktest::Block("eVnA", definitions), 256 * 1024);
        envs = std::move(values);
        LoadGeneralPage(appenv.data(), &record, &page, envs.data());
    }
    // Rows count from the root row: with kDefinitions, 1 is Group, 2 Number, 3 Port, 4 to 9 the
    // port's six fields, 10 Password, 11 and 12 its two edits, 13 Timeout.
    CPropTreeItem* Row(int n) { return NthRow(page.Tree().Root().child, n); }
    // Returns 1 when the page accepts the save and 0 when it refuses with a message box.
    LRESULT Save(int mode = 0) { return page.SendMessage(WM_SAVE_SETTINGS, mode); }
    QString MessageText(int id) { return Resources::Instance().LoadString(id).value_or(""); }

    test::ConfigHome home;
    TestParent parent;
    // Declared after parent, so it is destroyed before the window it was created in.
    CDlgGeneral page;
    ENVSInfo record{};
    Bytes appenv, envs;
};

TEST_F(GeneralPage, LoadBuildsTheTreeBelowTheComment) {
    std::strcpy(record.comment, "Lab bench unit");
    Load(kDefinitions, Values(7));
    auto* comment = page.Item<QLineEdit>(CDlgGeneral::kComment);
    EXPECT_EQ(comment->text(), "Lab bench unit");
    EXPECT_EQ(GetEditLimit(comment), 32);
    EXPECT_EQ(SubtreePicture(*page.Tree().Root().child).toStdString(),
              "Settings (Group (Number=7<32#; Port (Serial Type=RS-232{TTL/(RS-232)/RS-422/RS-485}"
              "#; Baudrate=9600{1200/2400/4800/9600/14400/19200/38400/57600/115200}#; "
              "Parity=NONE{(NONE)/EVEN/ODD/MARK/SPACE}#; Data Bits=8{7/(8)}#; "
              "Stop Bits=1{(1)/2}#; Flow Control=NONE{(NONE)}#)); "
              "Password ([x]Hide=pw<8*; [x]Hide=pw<8*); Timeout=5<32)");
    // The tree fills the page below the comment box: 5 pixels in on each side, 35 from the top and
    // 5 from the bottom.
    EXPECT_EQ(page.Tree().geometry(), QRect(5, 35, page.width() - 10, page.height() - 40));
    EXPECT_FALSE(page.PortList()->isVisible());
    EXPECT_EQ(page.Rules().Entries().size(), 2u);

    // A load without a root: an empty tree, no rules, and the save passes.
    Load({DefinitionItem(0x90, 1, Pairs({0, 0}), "Number", {}, "1 ? disable")}, Values(500));
    EXPECT_EQ(page.Tree().Root().child, nullptr);
    EXPECT_TRUE(page.Rules().Entries().empty());
    ScopedMessageBoxAnswers boxes;
    EXPECT_EQ(Save(), 1);
    EXPECT_TRUE(boxes.Calls().empty());
}

TEST_F(GeneralPage, CommentOfThirtyTwoUtf8Bytes) {
    Load(kDefinitions, Values(7));
    auto* comment = page.Item<QLineEdit>(CDlgGeneral::kComment);
    // A null stored means the save should keep the text's own UTF-8 bytes.
    const struct {
        QString text;
        LRESULT result;
        const char* stored;
    } cases[] = {
        {QString(32, u'a'), 1, "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"},
        {QString(11, QChar(0xAC00)), 0, "unchanged"},     // 33 bytes in 11 characters
        {QString(10, QChar(0xAC00)) + "ab", 1, nullptr},  // exactly 32 bytes
        {QString(), 1, ""},
    };
    for (const auto& c : cases) {
        // Reset each round, so a refused save shows as the record still reading "unchanged".
        std::strcpy(record.comment, "unchanged");
        comment->setText(c.text);
        ScopedMessageBoxAnswers boxes;
        EXPECT_EQ(Save(), c.result);
        const QByteArray expected = c.stored ? QByteArray(c.stored) : c.text.toUtf8();
        EXPECT_EQ(QByteArray(record.comment), expected);
        // Byte 32 stays the terminator even when all 32 bytes before it are used.
        EXPECT_EQ(record.comment[32], 0);
        if (c.result == 0) {
            ASSERT_EQ(boxes.Calls().size(), 1u);
            EXPECT_EQ(boxes.Calls()[0].text, MessageText(126));
            EXPECT_EQ(boxes.Calls()[0].flags & MB_ICONMASK, MB_ICONEXCLAMATION);
            EXPECT_TRUE(comment->hasFocus());
        } else {
            EXPECT_TRUE(boxes.Calls().empty());
        }
    }
}

TEST_F(GeneralPage, SaveAndExportRefuseMarkedRowsAndDifferingRetypes) {
    // Mode 0 and mode 1 go through the same checks and must refuse and accept alike.
    for (int mode : {0, 1}) {
        Load(kDefinitions, Values(500));  // above the maximum, in a closed, disabled group
        CPropTreeItem* number = Row(2);
        ASSERT_EQ(number->label, "Number");
        EXPECT_FALSE(page.Tree().IsShown(number));
        {
            ScopedMessageBoxAnswers boxes;
            EXPECT_EQ(Save(mode), 0);
            ASSERT_EQ(boxes.Calls().size(), 1u);
            EXPECT_EQ(boxes.Calls()[0].text, MessageText(127));
            // Refusing at a row focuses it and opens its parents, so the marked value comes into
            // view.
            EXPECT_EQ(page.Tree().GetFocus(), number);
            EXPECT_TRUE(page.Tree().IsShown(number));
        }
        // Typed into the row (the rule keeps it disabled; the value is still written).
        dynamic_cast<CPropTreeItemEdit*>(number)->valueText = "50";
        page.Tree().NotifyParent(TREE_NOTIFY_CHANGED, number);
        // The changed row's value goes into envs, the buffer the page was loaded from, as soon as
        // the tree reports the change.
        EXPECT_EQ(GetAPPInt16(envs.data(), 0x90, 1), 50);

        // The retype differs: message 128 at the second edit.
        CPropTreeItem* second = Row(12);
        // The retype pair's second edit has rowNumber 2; the first is Row(11).
        ASSERT_EQ(second->rowNumber, 2);
        dynamic_cast<CPropTreeItemEdit*>(second)->valueText = "other";
        page.Tree().NotifyParent(TREE_NOTIFY_CHANGED, second);
        {
            ScopedMessageBoxAnswers boxes;
            EXPECT_EQ(Save(mode), 0);
            ASSERT_EQ(boxes.Calls().size(), 1u);
            EXPECT_EQ(boxes.Calls()[0].text, MessageText(128));
            EXPECT_EQ(page.Tree().GetFocus(), second);
        }
        // Only the text is set, with no notification: the retype check reads both edits' text at
        // save time, so matching them makes the save pass.
        dynamic_cast<CPropTreeItemEdit*>(Row(11))->valueText = "other";
        ScopedMessageBoxAnswers boxes;
        EXPECT_EQ(Save(mode), 1);
        EXPECT_TRUE(boxes.Calls().empty());
    }
}

TEST_F(GeneralPage, NotificationsRunTheRowsAndTheRules) {
    Load(kDefinitions, Values(7));
    CPropTreeItem* root = page.Tree().Root().child;
    CPropTreeItem* group = Row(1);
    CPropTreeItem* port = Row(3);
    auto* type = dynamic_cast<CPropTreeItemCombo*>(Row(4));
    CPropTreeItem* timeout = Row(13);
    ASSERT_EQ(timeout->label, "Timeout");
    EXPECT_FALSE(timeout->IsDisabled());

    // Expand-all opens every group below the root, then closes them all.
    page.Tree().NotifyParent(TREE_NOTIFY_HEADER_DBLCLK, root);
    // Row(10) is the Password group, so one double-click opens groups at every depth.
    EXPECT_TRUE(group->IsExpanded() && port->IsExpanded() && Row(10)->IsExpanded());
    page.Tree().NotifyParent(TREE_NOTIFY_HEADER_DBLCLK, root);
    EXPECT_FALSE(group->IsExpanded() || port->IsExpanded() || Row(10)->IsExpanded());
    // With no item the click only flips the toggle, so the next root click closes again and the
    // group stays closed.
    page.Tree().NotifyParent(TREE_NOTIFY_HEADER_DBLCLK, nullptr);  // only flips the toggle
    page.Tree().NotifyParent(TREE_NOTIFY_HEADER_DBLCLK, root);
    EXPECT_FALSE(group->IsExpanded());

    // The serial type chosen again: nothing written, no rule run.
    const Bytes before = envs;
    // Disabled by hand: if the rules ran, Timeout would be enabled again, since number 1 is 7 and
    // not 500.
    timeout->flags |= PIF_DISABLED;
    // Index 1 is RS-232, the type already chosen, so the change notification finds nothing new.
    type->SetValue(1);
    page.Tree().NotifyParent(TREE_NOTIFY_CHANGED, type);
    EXPECT_EQ(envs, before);
    EXPECT_TRUE(timeout->IsDisabled());

    // RS-485: written, the port's summary and the group's follow, the rules run again.
    type->SetValue(3);
    page.Tree().NotifyParent(TREE_NOTIFY_CHANGED, type);
    std::uint32_t words[2] = {};
    GetAPPUART(envs.data(), 0xFC, 1, words);
    // The serial type sits in bits 10 to 12 of the second word; 3 there is RS-485, the fourth
    // entry of TTL, RS-232, RS-422, RS-485.
    EXPECT_EQ(words[1] >> 10 & 7u, 3u);
    EXPECT_EQ(port->summaryText, "RS-485 9600 NONE 8 1 NONE");
    // The rules ran on this change: number 1 is 7, not 500, so Timeout is enabled again.
    EXPECT_FALSE(timeout->IsDisabled());
    page.Tree().NotifyParent(TREE_NOTIFY_EXPANDING, group);
    // The group's summary is rebuilt on expanding: number 1's value, then the port's summary.
    EXPECT_EQ(group->summaryText, "7 RS-485 9600 NONE 8 1 NONE");

    // "Hide" unchecked shows the password.
    auto* hide = dynamic_cast<CPropTreeItemEdit*>(Row(11));
    hide->SetChecked(false);
    page.Tree().NotifyParent(TREE_NOTIFY_CHECKED, hide);
    EXPECT_EQ(hide->passwordMask, 0);
}

TEST_F(GeneralPage, EnterAndEscapeAreSwallowedOnlyInTheComment) {
    Load(kDefinitions, Values(7));
    auto* comment = page.Item<QLineEdit>(CDlgGeneral::kComment);
    for (unsigned key : {VK_RETURN, VK_ESCAPE}) {
        comment->setFocus();
        // True means the page swallowed the key while the comment box has focus; with the tree
        // focused, Enter and Escape are passed on.
        EXPECT_TRUE(page.PreTranslateMessage({comment, WM_KEYDOWN, key, 0}));
        page.Tree().setFocus();
        EXPECT_FALSE(page.PreTranslateMessage({&page.Tree(), WM_KEYDOWN, key, 0}));
    }
    comment->setFocus();
    EXPECT_FALSE(page.PreTranslateMessage({comment, WM_KEYDOWN, 'A', 0}));
}

}  // namespace
}  // namespace mxbeacon
