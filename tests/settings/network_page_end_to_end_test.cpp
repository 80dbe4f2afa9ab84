// The Network page inside the program's main dialog, against vexor-devsim over secure WebSocket
// on loopback: the user types into the page's own controls and presses Save; the block the
// device kept is then compared with the fixture item by item.
#include <gtest/gtest.h>

#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <map>

#include "app/login_cache.h"
#include "settings/dlg_network.h"
#include "shared/dlg_login.h"
#include "tests/app/devsim_wss.h"
#include "tests/app/main_dialog_fixture.h"
#include "tests/settings/block_items.h"

namespace mxbeacon {
namespace {

using platform::Dialog;
using P = CDlgNetwork;

// Joins the build-time fixture directory with the file name, so "envs_vx200.bin" becomes that
// directory followed by "/envs_vx200.bin".
QString Fixture(const char* name) {
    return QStringLiteral(MXBEACON_FIXTURE_DIR "/") + QString::fromLatin1(name);
}

using test::Items;
using test::ReadItems;

// Each int is narrowed to one char, so 255 is stored as byte 0xFF; this lets the expected IPv4
// octets be written as plain numbers.
QByteArray Bytes(std::initializer_list<int> values) {
    QByteArray b;
    for (int v : values) b.append(static_cast<char>(v));
    return b;
}

TEST(NetworkPageEndToEnd, EditsReachTheDeviceItemByItem) {
    test::ConfigHome home;
    // The login cache is freed here and again at the end, so the two scripted logins below start
    // from an empty cache and no cached login is left for the next test.
    FreeLoginCache();
    QTemporaryDir dir;
    const QString envsOut = dir.filePath(QStringLiteral("envs-out.bin"));
    test::DevsimWss device;
    // The simulator serves the fixture block as area 3/2/1 and writes the block it is given on
    // Save to envsOut, which is the file compared with the fixture below.
    const int port =
        device.Start({"--product", "VX-200", "--mac", "00:11:22:aa:bb:cc", "--settings",
                      Fixture("identity_settings.txt"), "--setting", "init_ip6=1", "--area",
                      "3/2/1=" + Fixture("envs_vx200.bin"), "--area",
                      "3/2/6=" + Fixture("appenv_vx200.bin"), "--envs-out", envsOut});
    // A port of 0 or less means the simulator did not start; its log is printed with the failure.
    ASSERT_GT(port, 0) << device.Log();

    // A typed address, as the Remote tab connects one: the login dialog asks first.
    _NETWORK record{};
    record.secure = 1;
    record.port = port;
    std::strcpy(record.ip, "127.0.0.1");
    std::strcpy(record.path, "vexor");
    // The script answers modal dialogs in the order they are queued with When; 30000 is its wait
    // limit, and TimedOut and Pending are checked after the run.
    platform::ScopedModalScript script(30000);
    // The connect asks for the login, and so does the reconnect of Save.
    for (int i = 0; i < 2; ++i) {
        script.When(CDlgLogin::kTemplate, [](Dialog& d) {
            d.Item<QLineEdit>(CDlgLogin::kID)->setText(QStringLiteral("admin"));
            d.Item<QLineEdit>(CDlgLogin::kPassword)->setText(QStringLiteral("admin"));
            d.ClickButton(platform::IDOK);
        });
    }
    // Collects every message box shown during the run; the test expects exactly one, with string
    // 131.
    platform::ScopedMessageBoxAnswers answers;
    test::RunMainDialog(script, [&](CmxBeaconDlg& main) {
        ASSERT_EQ(
            main.SendMessage(WM_CONNECT_NETWORK, reinterpret_cast<platform::WPARAM>(&record), 0),
            1);
        CDlgNetwork& page = main.m_dlgNetwork;
        ASSERT_TRUE(page.isVisible());
        // Before any edit the page shows what the fixture holds: DHCP is checked, and the IPv6
        // combo shows its entry at index 1.
        EXPECT_TRUE(page.IsDlgButtonChecked(P::kDhcp));
        EXPECT_EQ(page.GetDlgItemText(P::kIPv6), page.Item<QComboBox>(P::kIPv6)->itemText(1));

        // Selecting all and pressing Delete clears the old text first, so the key clicks replace
        // the field rather than append to it, and the input goes through the control's own key
        // handling.
        auto type = [](QLineEdit* field, const char* text) {
            field->setFocus();
            field->selectAll();
            QTest::keyClick(field, Qt::Key_Delete);
            QTest::keyClicks(field, QString::fromLatin1(text));
        };
        // Octets go to fields 0, 1, 2 and 3 of the address control in the order they are listed.
        auto typeAddress = [&](int id, std::initializer_list<const char*> octets) {
            int i = 0;
            for (const char* octet : octets)
                type(page.Item<platform::IPAddressCtrl>(id)->Field(i++), octet);
        };
        ASSERT_TRUE(page.ClickButton(P::kStatic));
        typeAddress(P::kAddress, {"10", "20", "30", "40"});
        typeAddress(P::kMask, {"255", "255", "0", "0"});
        typeAddress(P::kGateway, {"10", "20", "0", "1"});
        typeAddress(P::kDns, {"10", "20", "0", "2"});
        ASSERT_TRUE(page.ClickButton(P::kIPv6Static));
        type(page.Item<QLineEdit>(P::kAddress6), "2001:db8:5::7");
        type(page.Item<QLineEdit>(P::kPrefix), "56");
        type(page.Item<QLineEdit>(P::kGateway6), "fe80::9");
        type(page.Item<QLineEdit>(P::kDns6), "2001:4860:4860::8844");
        ASSERT_TRUE(main.ClickButton(CmxBeaconDlg::kSave));
    });
    // Exactly one message box, with string 131, and no other message.
    EXPECT_EQ(test::Texts(answers), std::vector<QString>{test::String(131)});
    EXPECT_EQ(script.TimedOut(), 0);
    // Zero pending means both queued login answers were used: one by the connect and one by Save's
    // reconnect.
    EXPECT_EQ(script.Pending(), 0u);
    // The device log shows a reboot after Save.
    EXPECT_NE(device.Log().find("rebooting (mode 100)"), std::string::npos);

    QFile fixtureFile(Fixture("envs_vx200.bin"));
    QFile storedFile(envsOut);
    ASSERT_TRUE(fixtureFile.open(QIODevice::ReadOnly));
    ASSERT_TRUE(storedFile.open(QIODevice::ReadOnly)) << "the device kept no block";
    const Items before = ReadItems(fixtureFile.readAll());
    const Items after = ReadItems(storedFile.readAll());

    // Each key is an item (group, index), and each value is the bytes that must replace the start
    // of that item's fixture value. For example, 4/2 holds fe80::9 as 16 bytes: fe80, then zeros,
    // then 0009.
    std::map<std::pair<int, int>, QByteArray> expected;
    expected[{3, 0}] = Bytes({10, 20, 30, 40});
    expected[{3, 1}] = Bytes({255, 255, 0, 0});
    expected[{3, 2}] = Bytes({10, 20, 0, 1});
    expected[{3, 3}] = Bytes({10, 20, 0, 2});
    expected[{4, 2}] = QByteArray::fromHex("fe800000000000000000000000000009");
    expected[{4, 3}] = QByteArray::fromHex("20014860486000000000000000008844");
    // The kept block must have the same items in the same order, so items are matched by position
    // and then checked by key.
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        const auto& [key, item] = before[i];
        SCOPED_TRACE(testing::Message() << "item " << key.first << '/' << key.second);
        ASSERT_EQ(after[i].first, key);
        EXPECT_TRUE(after[i].second.crcRight);
        // The expected value starts from the fixture's value, so every item that is not named
        // here, and every byte past the replaced prefix, must come back unchanged.
        QByteArray want = item.value;
        // The value comes first, then the item's two part counts.
        if (const auto e = expected.find(key); e != expected.end())
            want.replace(0, e->second.size(), e->second);
        if (key == std::pair{4, 0}) {
            // The address, then the prefix length (16 bits, low byte first) and what follows.
            want.replace(0, 18, QByteArray::fromHex("20010db80005000000000000000000073800"));
        }
        if (key == std::pair{13, 1}) {
            // The flag word: static IPv4 (bits 2 and 3 cleared), IPv6 static (bit 6 set).
            std::uint32_t flags;
            std::memcpy(&flags, item.value.constData(), 4);
            // Masking with ~0xC clears bits 2 and 3, and OR with 0x40 sets bit 6; for example,
            // 0x0000000D becomes 0x00000041. All other bits keep their fixture value.
            flags = (flags & ~0xCu) | 0x40u;
            want.replace(0, 4, QByteArray(reinterpret_cast<const char*>(&flags), 4));
        }
        // The values are compared as hex so that a failure prints readable bytes.
        EXPECT_EQ(after[i].second.value.toHex(), want.toHex());
    }
    FreeLoginCache();
}

}  // namespace
}  // namespace mxbeacon
