// The WLAN page inside the program's main dialog, against vexor-devsim over secure WebSocket on
// loopback: both searches run from the page's Search button with the scan answered by the
// simulator, the user edits the page and presses Save; the block the device kept is compared
// with the fixture item by item, and its pre-shared key with Python's hashlib.
#include <gtest/gtest.h>

#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <map>

#include "app/login_cache.h"
#include "platform/core/event_wait.h"
#include "settings/wlan/dlg_search_ap.h"
#include "settings/wlan/dlg_search_channel.h"
#include "settings/wlan/dlg_wlan.h"
#include "shared/dlg_login.h"
#include "tests/app/devsim_wss.h"
#include "tests/app/main_dialog_fixture.h"
#include "tests/settings/block_items.h"

// Readable failures.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace mxbeacon {
namespace {

using platform::Dialog;
using P = CDlgWLAN;

// PBKDF2-HMAC-SHA1(key, SSID, 4096, 32) as Python's hashlib computes it.
QByteArray PythonPsk(const QByteArray& key, const QByteArray& ssid) {
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import hashlib,sys;print(hashlib.pbkdf2_hmac('sha1',"
                                 "bytes.fromhex(sys.argv[1]),bytes.fromhex(sys.argv[2]),4096,32)"
                                 ".hex())"),
                  QString::fromLatin1(key.toHex()), QString::fromLatin1(ssid.toHex())});
    if (!python.waitForFinished(10000)) return {};
    return QByteArray::fromHex(python.readAllStandardOutput().trimmed());
}

QByteArray Field(const QByteArray& text, int size) {
    QByteArray field(size, '\0');
    field.replace(0, text.size(), text);
    return field;
}

// The running search dialog once its first scan has ended.
template <class Search>
Search& ScannedDialog(Dialog& d) {
    auto& search = dynamic_cast<Search&>(d);
    platform::WaitWhile([&] { return !search.List().ShowsRows(); }, 15000);
    return search;
}

// A click on a row as the list is scrolled now.
void ClickRow(CWndScanList& list, int row) {
    const QRect client = list.ClientRect();
    QTest::mouseClick(
        &list, Qt::LeftButton, {},
        QPoint(client.left() + 40, client.top() + row * list.RowHeight() - list.ScrollPos() + 5));
}

struct Device {
    explicit Device(const char* envsFixture = "envs_vx200_wlan.bin") : envs(envsFixture) {}

    const char* envs;  // the settings block the device serves
    QTemporaryDir dir;
    QString envsOut = dir.filePath(QStringLiteral("envs-out.bin"));
    test::DevsimWss sim;
    _NETWORK record{};

    bool Start() {
        const int port = sim.Start(
            {"--product", "VX-200", "--mac", "00:11:22:aa:bb:cc", "--settings",
             test::Fixture("identity_settings.txt"), "--area", "3/2/1=" + test::Fixture(envs),
             "--area", "3/2/6=" + test::Fixture("appenv_vx200.bin"), "--envs-out", envsOut, "--aps",
             test::Fixture("access_points.txt"), "--scan-polls", "0"});
        record.secure = 1;
        record.port = port;
        std::strcpy(record.ip, "127.0.0.1");
        std::strcpy(record.path, "vexor");
        return port > 0;
    }
    // Every item of the kept block beside the fixture's, with `expected` values in place.
    void Compare(const std::map<std::pair<int, int>, QByteArray>& expected) {
        QFile fixtureFile(test::Fixture(envs));
        QFile storedFile(envsOut);
        ASSERT_TRUE(fixtureFile.open(QIODevice::ReadOnly));
        ASSERT_TRUE(storedFile.open(QIODevice::ReadOnly)) << "the device kept no block";
        const test::Items before = test::ReadItems(fixtureFile.readAll());
        const test::Items after = test::ReadItems(storedFile.readAll());
        ASSERT_EQ(after.size(), before.size());
        for (std::size_t i = 0; i < before.size(); ++i) {
            const auto& [key, item] = before[i];
            SCOPED_TRACE(testing::Message() << "item " << key.first << '/' << key.second);
            ASSERT_EQ(after[i].first, key);
            EXPECT_TRUE(after[i].second.crcRight);
            QByteArray want = item.value;
            if (const auto e = expected.find(key); e != expected.end())
                want.replace(0, e->second.size(), e->second);
            EXPECT_EQ(after[i].second.value.toHex(), want.toHex());
        }
    }
};

// Logins: the connect, each search's reconnect and Save's.
void AnswerLogins(platform::ScopedModalScript& script, int count) {
    for (int i = 0; i < count; ++i) {
        script.When(CDlgLogin::kTemplate, [](Dialog& d) {
            d.Item<QLineEdit>(CDlgLogin::kID)->setText(QStringLiteral("admin"));
            d.Item<QLineEdit>(CDlgLogin::kPassword)->setText(QStringLiteral("admin"));
            d.ClickButton(platform::IDOK);
        });
    }
}

std::uint32_t Word(const QByteArray& item, int index) {
    std::uint32_t v;
    std::memcpy(&v, item.constData() + 4 * index, 4);
    return v;
}

TEST(WLANPageEndToEnd, SearchesAndEditsReachTheDevice) {
    test::ConfigHome home;
    FreeLoginCache();
    Device device;
    ASSERT_TRUE(device.Start()) << device.sim.Log();

    platform::ScopedModalScript script(30000);
    // The connect and the reconnects of both searches ask for the login.
    AnswerLogins(script, 3);
    QStringList apRows;
    script.When(CDlgSearchAP::kTemplate, [&](Dialog& d) {
        auto& search = ScannedDialog<CDlgSearchAP>(d);
        for (const ScanItemInfo& item : search.Items()) apRows << ScanItemSSID(item);
        ClickRow(search.List(), 2);
        d.ClickButton(platform::IDOK);
    });
    int channelRows = 0;
    script.When(CDlgSearchChannel::kTemplate, [&](Dialog& d) {
        auto& search = ScannedDialog<CDlgSearchChannel>(d);
        channelRows = static_cast<int>(search.Items().size());
        // Channel 11 lies below the list's first page.
        for (int i = 0; i < 8; ++i)
            search.List().SendMessage(platform::WM_VSCROLL,
                                      platform::MakeWParam(platform::SB_LINEDOWN, 0));
        EXPECT_GT(search.List().ScrollPos(), 0);
        ClickRow(search.List(), 10);
        d.ClickButton(platform::IDOK);
    });
    platform::ScopedMessageBoxAnswers answers;
    int typeAfterSearch = CONNECT_WSS;
    QString keySelected;
    test::RunMainDialog(script, [&](CmxBeaconDlg& main) {
        ASSERT_EQ(main.SendMessage(WM_CONNECT_NETWORK,
                                   reinterpret_cast<platform::WPARAM>(&device.record), 0),
                  1);
        CDlgWLAN& page = main.m_dlgWLAN;
        main.m_tabSettings->Bar()->setCurrentIndex(1);
        ASSERT_TRUE(page.isVisible());
        EXPECT_EQ(page.GetDlgItemText(P::kSSID), QStringLiteral("ap_aabbcc"));
        EXPECT_TRUE(page.IsDlgButtonChecked(P::kInfrastructure));

        // Access point search: the secured office-5f, with the key selected for typing.
        ASSERT_TRUE(page.ClickButton(P::kSearch));
        typeAfterSearch = GetConnectType();
        EXPECT_EQ(page.GetDlgItemText(P::kSSID), QStringLiteral("office-5f"));
        auto* key = page.Item<QLineEdit>(P::kKey);
        keySelected = key->selectedText();
        QTest::keyClicks(key, QStringLiteral("new passphrase 1"));

        // Channel search for the device's own access point: channel 11.
        ASSERT_TRUE(page.ClickButton(P::kSoftAP));
        ASSERT_TRUE(page.ClickButton(P::kSearch));
        EXPECT_EQ(page.Item<QComboBox>(P::kChannel)->currentIndex(), 11);

        auto* eap = page.Item<QComboBox>(P::k8021X);
        eap->setCurrentIndex(2);
        emit eap->activated(2);
        EXPECT_EQ(script.Pending(), 0u);
        script.When(CDlgLogin::kTemplate, [](Dialog& d) {
            d.Item<QLineEdit>(CDlgLogin::kID)->setText(QStringLiteral("peap-user"));
            d.Item<QLineEdit>(CDlgLogin::kPassword)->setText(QStringLiteral("peap-pw"));
            d.ClickButton(platform::IDOK);
        });
        ASSERT_TRUE(page.ClickButton(P::kIDPassword));
        AnswerLogins(script, 1);  // Save's reconnect
        ASSERT_TRUE(main.ClickButton(CmxBeaconDlg::kSave));
    });
    EXPECT_EQ(test::Texts(answers), std::vector<QString>{test::String(131)});
    EXPECT_EQ(script.TimedOut(), 0);
    // Sorted by signal; the 32-byte and hidden SSIDs dropped by the library.
    EXPECT_EQ(apRows, (QStringList{"vexor-lab", "Lab bench access point 2.4GHz", "office-5f",
                                   "무선공유기와이파이망1", "printer", "guest & visitors"}));
    EXPECT_EQ(channelRows, 6);
    EXPECT_EQ(typeAfterSearch, CONNECT_NONE) << "a network search ends with WM_DISCONNECT";
    EXPECT_EQ(keySelected, QStringLiteral("correct horse battery"));

    QFile fixtureFile(test::Fixture("envs_vx200_wlan.bin"));
    ASSERT_TRUE(fixtureFile.open(QIODevice::ReadOnly));
    QByteArray words;
    for (const auto& [k, item] : test::ReadItems(fixtureFile.readAll()))
        if (k == std::pair{13, 1}) words = item.value;
    ASSERT_EQ(words.size() >= 8, true);
    const std::uint32_t flags = Word(words, 0);
    const std::uint32_t wlan =
        (Word(words, 1) & ~(7u | 0xFu << 3 | 0xFFu << 10)) | 2u | 3u << 3 | 11u << 10;
    QByteArray flagWords(reinterpret_cast<const char*>(&flags), 4);
    flagWords.append(reinterpret_cast<const char*>(&wlan), 4);
    const QByteArray psk = PythonPsk("new passphrase 1", "office-5f");
    ASSERT_EQ(psk.size(), 32);
    device.Compare({{{9, 1}, Field("office-5f", 32)},
                    {{9, 8}, Field("new passphrase 1", 64)},
                    {{9, 9}, psk},
                    {{8, 4}, Field("peap-user", 32)},
                    {{8, 5}, Field("peap-pw", 32)},
                    {{13, 1}, flagWords}});
    FreeLoginCache();
}

// The SSID shown with the MAC digits for "$emac_id" is stored so.
TEST(WLANPageEndToEnd, MacPlaceholderIsStoredAsShown) {
    test::ConfigHome home;
    FreeLoginCache();
    Device device;
    ASSERT_TRUE(device.Start()) << device.sim.Log();
    platform::ScopedModalScript script(30000);
    AnswerLogins(script, 2);
    platform::ScopedMessageBoxAnswers answers;
    test::RunMainDialog(script, [&](CmxBeaconDlg& main) {
        ASSERT_EQ(main.SendMessage(WM_CONNECT_NETWORK,
                                   reinterpret_cast<platform::WPARAM>(&device.record), 0),
                  1);
        ASSERT_TRUE(main.ClickButton(CmxBeaconDlg::kSave));
    });
    EXPECT_EQ(test::Texts(answers), std::vector<QString>{test::String(131)});
    const QByteArray psk = PythonPsk("correct horse battery", "ap_aabbcc");
    ASSERT_EQ(psk.size(), 32);
    device.Compare({{{9, 1}, Field("ap_aabbcc", 32)}, {{9, 9}, psk}});
    FreeLoginCache();
}

// Save with nothing edited gives the device its block back byte for byte: one whose SSID fills
// its 32 bytes (ten Korean characters in it) and whose key is 64 hexadecimal digits, both valid
// there although longer than the page lets the user type, and an ordinary one.
TEST(WLANPageEndToEnd, AnUntouchedSaveGivesTheBlockBackByteForByte) {
    struct Case {
        const char* envs;
        const char* ssid;  // as the page shows it
        int keyLength;
    };
    const Case cases[] = {
        {"envs_vx200_wlan_full.bin", "무선공유기와이파이망ab", 64},
        {"envs_vx200.bin", "vexor-lab", 21},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.envs);
        test::ConfigHome home;
        FreeLoginCache();
        Device device(c.envs);
        ASSERT_TRUE(device.Start()) << device.sim.Log();
        platform::ScopedModalScript script(30000);
        AnswerLogins(script, 2);
        platform::ScopedMessageBoxAnswers answers;
        test::RunMainDialog(script, [&](CmxBeaconDlg& main) {
            ASSERT_EQ(main.SendMessage(WM_CONNECT_NETWORK,
                                       reinterpret_cast<platform::WPARAM>(&device.record), 0),
                      1);
            EXPECT_EQ(main.m_dlgWLAN.GetDlgItemText(P::kSSID), QString::fromUtf8(c.ssid));
            EXPECT_EQ(main.m_dlgWLAN.GetDlgItemText(P::kKey).size(), c.keyLength);
            ASSERT_TRUE(main.ClickButton(CmxBeaconDlg::kSave));
        });
        EXPECT_EQ(test::Texts(answers), std::vector<QString>{test::String(131)});
        QFile served(test::Fixture(c.envs));
        QFile stored(device.envsOut);
        ASSERT_TRUE(served.open(QIODevice::ReadOnly));
        ASSERT_TRUE(stored.open(QIODevice::ReadOnly)) << "the device kept no block";
        EXPECT_EQ(stored.readAll().toHex(), served.readAll().toHex());
        FreeLoginCache();
    }
}

// The full 32-byte SSID once the user has changed a character of it is typed text: refused with
// 121, and the device is given nothing.
TEST(WLANPageEndToEnd, AnEditedFullSSIDIsRefused) {
    test::ConfigHome home;
    FreeLoginCache();
    Device device("envs_vx200_wlan_full.bin");
    ASSERT_TRUE(device.Start()) << device.sim.Log();
    platform::ScopedModalScript script(30000);
    AnswerLogins(script, 1);
    platform::ScopedMessageBoxAnswers answers;
    QString typed;
    test::RunMainDialog(script, [&](CmxBeaconDlg& main) {
        ASSERT_EQ(main.SendMessage(WM_CONNECT_NETWORK,
                                   reinterpret_cast<platform::WPARAM>(&device.record), 0),
                  1);
        main.m_tabSettings->Bar()->setCurrentIndex(1);
        auto* ssid = main.m_dlgWLAN.Item<QLineEdit>(P::kSSID);
        ssid->setFocus();
        ssid->end(false);
        QTest::keyClick(ssid, Qt::Key_Backspace);
        QTest::keyClick(ssid, Qt::Key_C);
        typed = ssid->text();
        ASSERT_TRUE(main.ClickButton(CmxBeaconDlg::kSave));
    });
    EXPECT_EQ(typed, QStringLiteral("무선공유기와이파이망ac"));
    EXPECT_EQ(test::Texts(answers), std::vector<QString>{test::String(121)});
    EXPECT_FALSE(QFile::exists(device.envsOut)) << "the device was given a block";
    FreeLoginCache();
}

}  // namespace
}  // namespace mxbeacon
