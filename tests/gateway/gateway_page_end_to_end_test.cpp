// The serial gateway's General page inside the program's main dialog, against vexor-devsim over
// secure WebSocket on loopback: the user edits the fixed tree, changes a port in the port dialog
// opened by a double click, answers Yes to saving, and the block the device kept must be the
// fixture with exactly those edits (the SSH digest judged by Python's hashlib).
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <map>

#include "app/login_cache.h"
#include "settings/dlg_general.h"
#include "settings/gateway/dlg_tty.h"
#include "settings/gateway/gateway_tree.h"
#include "settings/proptree/prop_tree_item_edit.h"
#include "shared/page_messages.h"
#include "tests/app/devsim_wss.h"
#include "tests/app/main_dialog_fixture.h"
#include "tests/support/python_pbkdf2.h"

namespace mxbeacon::test {
namespace {

using platform::Dialog;

constexpr const char* kMcuIdHex = "a1a2a3a4a5a6a7a8a9aaabacadaeafb0b1b2b3b4";

// Item offsets of a settings block by type and sub, from its layout alone.
std::map<std::pair<int, int>, int> ItemsOf(const QByteArray& block) {
    std::map<std::pair<int, int>, int> items;
    int at = 16;
    while (at + 6 <= block.size()) {
        const auto* p = reinterpret_cast<const std::uint8_t*>(block.constData() + at);
        const int length = p[2] | p[3] << 8;
        if (length < 6 || at + length > block.size()) break;
        items[{p[0], p[1]}] = at;
        if (p[0] == 0xFF && p[1] == 0xFF) break;
        at += length;
    }
    return items;
}

// Writes bytes into an item's value and gives the item its new CRC.
void Patch(QByteArray& block, int at, int offset, const QByteArray& bytes) {
    block.replace(at + 4 + offset, bytes.size(), bytes);
    const auto* p = reinterpret_cast<const std::uint8_t*>(block.constData() + at);
    const int length = p[2] | p[3] << 8;
    const std::uint16_t crc = GatewayCrc16(p, static_cast<std::size_t>(length - 2));
    block[at + length - 2] = static_cast<char>(crc & 0xFF);
    block[at + length - 1] = static_cast<char>(crc >> 8);
}

TEST(GatewayPageEndToEnd, TreeAndPortDialogEditsReachTheDevicesBlock) {
    ConfigHome home;
    FreeLoginCache();
    QTemporaryDir dir;
    const QString envsOut = dir.filePath("envs-out.bin");
    DevsimWss device;
    const int port =
        device.Start({"--product", "MGX-7032", "--mac", "00:11:22:aa:bb:cc", "--mcu-id", kMcuIdHex,
                      "--area", "3/2/1=" + Fixture("envs_mgx7032.bin"), "--envs-out", envsOut});
    ASSERT_GT(port, 0) << device.Log();
    _NETWORK record{};
    record.secure = 1;
    record.port = port;
    std::strcpy(record.ip, "127.0.0.1");
    std::strcpy(record.path, "vexor");

    platform::ScopedModalScript script(30000);
    for (int i = 0; i < 2; ++i) script.When(CDlgLogin::kTemplate, AnswerLogin("admin", "admin"));
    // Port 5 (index 4) in the port dialog: odd parity at 19200 baud, a new description.
    script.When(CDlgTTY::kTemplate, [](Dialog& d) {
        EXPECT_EQ(d.GetDlgItemText(CDlgTTY::kTitle), "TTY 5");
        auto* baud = d.Item<QComboBox>(CDlgTTY::kBaud);
        baud->setCurrentIndex(baud->findText("19200"));
        auto* parity = d.Item<QComboBox>(CDlgTTY::kParity);
        parity->setCurrentIndex(parity->findText("ODD"));
        d.Item<QLineEdit>(CDlgTTY::kDescription)->setText("Weighbridge");
        d.ClickButton(platform::IDOK);
    });
    platform::ScopedMessageBoxAnswers answers({platform::IDYES});
    RunMainDialog(script, [&](CmxBeaconDlg& main) {
        ASSERT_EQ(
            main.SendMessage(WM_CONNECT_NETWORK, reinterpret_cast<platform::WPARAM>(&record), 0),
            1);
        ASSERT_EQ(GatewayPortCount, 32);
        CDlgGeneral& page = main.m_dlgGeneral;
        main.m_tabSettings->Bar()->setCurrentIndex(
            static_cast<int>(main.m_listPages.indexOf(&page)));
        ASSERT_TRUE(page.isVisible());
        ASSERT_EQ(page.PortList()->GetItemCount(), 32);
        EXPECT_EQ(page.PortList()->GetItemText(3, 1), "57600-M-8-1.5-NF");

        // The tree: a new SSH user with its password, an address, the list switched off.
        PropTreeModel& tree = page.Tree();
        auto edit = [&](int row) {
            return static_cast<CPropTreeItemEdit*>(GatewayTreeRow(tree, row));
        };
        edit(kGatewayRowUser)->valueText = "operator";
        edit(kGatewayRowPassword)->valueText = "ssh-secret-9";
        edit(kGatewayRowRetype)->valueText = "ssh-secret-9";
        edit(kGatewayRowAllow0 + 2)->valueText = "10.9.8.7";
        tree.Root().child->child->sibling->SetValue(0);  // Access control list: No

        page.SendMessage(WM_LIST_ITEM_DBLCLK, 4, 0);  // asks to save, answered Yes
        EXPECT_EQ(page.PortList()->GetItemText(4, 1), "19200-O-8-1-NF");
        EXPECT_EQ(page.PortList()->GetItemText(4, 6), "Weighbridge");
    });
    EXPECT_EQ(Texts(answers), (std::vector<QString>{String(220), String(131)}));
    EXPECT_EQ(script.Pending(), 0u);
    EXPECT_EQ(script.TimedOut(), 0);

    QByteArray expected = ReadFixture("envs_mgx7032.bin");
    QFile stored(envsOut);
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly)) << "the device kept no block\n" << device.Log();
    const QByteArray got = stored.readAll();
    const auto items = ItemsOf(expected);
    ASSERT_EQ(ItemsOf(got), items);

    // Port 5: 19200 baud, odd parity, 8 data bits, 1 stop bit; its description slot.
    Patch(expected, items.at({0x93, 0x10}), 8 * 4, QByteArray::fromHex("004b00004c"));
    QByteArray name("Weighbridge");
    name.resize(30, '\0');
    Patch(expected, items.at({0x93, 0x12}), 32 * 4, name);
    // Access-control entry 2: its flag byte and address.
    Patch(expected, items.at({0x93, 0x13}), 8 * 2 + 1, QByteArray::fromHex("20"));
    Patch(expected, items.at({0x93, 0x13}), 8 * 2 + 4, QByteArray::fromHex("0a090807"));
    // The SSH user and the digest of its new password, salted with user@MCU-ID.
    QByteArray user("operator");
    user.resize(28, '\0');
    Patch(expected, items.at({0x0D, 0x03}), 4, user);
    const std::string digest =
        testsupport::PythonPbkdf2("ssh-secret-9", QByteArray("operator@") + kMcuIdHex);
    ASSERT_EQ(digest.size(), 64u);
    Patch(expected, items.at({0x0D, 0x03}), 32,
          QByteArray::fromHex(QByteArray::fromStdString(digest)));
    // The flag word: SSH stays on (bit 14), the list goes off (bit 15).
    const int flagsAt = items.at({13, 1});
    std::uint32_t flags;
    std::memcpy(&flags, expected.constData() + flagsAt + 4, 4);
    flags &= ~(1u << 15);
    Patch(expected, flagsAt, 0, QByteArray(reinterpret_cast<const char*>(&flags), 4));

    for (const auto& [key, at] : items) {
        const int length = static_cast<std::uint8_t>(expected[at + 2]) |
                           static_cast<std::uint8_t>(expected[at + 3]) << 8;
        EXPECT_EQ(got.mid(at, length).toHex(), expected.mid(at, length).toHex())
            << "item " << key.first << '/' << key.second;
    }
    EXPECT_EQ(got.left(16).toHex(), expected.left(16).toHex());
    FreeGatewayPorts();
    GatewayDeviceFlag = 0;
    FreeLoginCache();
}

}  // namespace
}  // namespace mxbeacon::test
