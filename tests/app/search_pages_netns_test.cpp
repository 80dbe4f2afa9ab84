// The Local page's whole road, run only inside the network namespaces of
// tests/search/run_search_netns.sh: a search answered by the responders there and by a simulated
// device that announces itself, a click on that device, its login, its pages, an import and a
// Save that the device keeps. Also the login cache, a refused login and a search while a USB
// device is open.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "app/login_cache.h"
#include "platform/core/event_wait.h"
#include "tests/app/main_dialog_fixture.h"
#include "tests/app/search_pages_fixture.h"
#include "tests/search/netns_guard.h"
#include "tests/support/usb_test_ports.h"

namespace mxbeacon {
namespace {

using platform::ScopedMessageBoxAnswers;
using platform::ScopedModalScript;
using test::AnswerLogin;
using test::Fixture;

constexpr int kLimitMs = 30000;
constexpr const char* kMac = test::kDeviceMac;
constexpr char kBound[] = "10.213.1.2";  // the responder side's first adapter

// The simulated device serving secure WebSocket in the responders' namespace and answering the
// search as itself.
class AnnouncedDevice {
  public:
    ~AnnouncedDevice() {
        process_.terminate();
        if (!process_.waitForFinished(3000)) process_.kill();
        process_.waitForFinished(1000);
    }
    // The port, or 0 when it did not start.
    int Start(const QString& envsOut, const QStringList& extra) {
        const QString ready = dir_.filePath(QStringLiteral("ready"));
        QStringList args = {"netns", "exec", qEnvironmentVariable("SEARCH_PEER_NETNS"),
                            QStringLiteral(VEXOR_DEVSIM_PATH)};
        args << "--serve"
             << "wss"
             << "--bind" << kBound << "--announce"
             << "--comment"
             << "announced" << test::Vx200Args();
        args << "--envs-out" << envsOut << "--ready" << ready << extra;
        process_.start(QStringLiteral("ip"), args);
        if (!process_.waitForStarted(5000) || !process_.waitForReadyRead(5000)) return 0;
        const int port = process_.readLine().trimmed().toInt();
        platform::WaitWhile([&] { return !QFile::exists(ready); }, 5000);
        return QFile::exists(ready) ? port : 0;
    }
    std::string Log() { return process_.readAllStandardError().toStdString(); }

  private:
    QTemporaryDir dir_;
    QProcess process_;
};

class LocalRoad : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string why = vexor::test::WhyNotSafeToSearch();
        ASSERT_TRUE(why.empty()) << why;
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("SEARCH_PEER_NETNS"));
        envsOut = dir.filePath(QStringLiteral("envs-out.bin"));
        g_appSettings.responseType = SEARCH_UNICAST;
        g_appSettings.responseTime = 1;
        g_appSettings.head1 = QStringLiteral("MAC:110,IP:110,Product:80,Comment:120");
        FreeLoginCache();
    }
    void TearDown() override { FreeLoginCache(); }
    void StartDevice(const QStringList& extra = {}) {
        port = device.Start(envsOut, extra);
        ASSERT_GT(port, 0) << device.Log();
    }

    // Clicks Search and waits for the list.
    static void Search(CDlgLocal& page) { page.ClickButton(CDlgLocal::kSearch); }
    static int RowOf(const CDlgLocal& page, const char* mac) {
        for (int row = 0; row < page.m_list->GetItemCount(); ++row) {
            if (page.m_list->GetItemText(row, 0) == QLatin1String(mac)) return row;
        }
        return -1;
    }
    static void ClickRow(CDlgLocal& page, int row) {
        CMyListCtrl* list = page.m_list;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->topLevelItem(row)).center());
    }

    test::ConfigHome home;
    QTemporaryDir dir;
    QString envsOut;
    AnnouncedDevice device;
    int port = 0;
};

TEST_F(LocalRoad, SearchClickLoginImportAndSave) {
    StartDevice();
    ScopedModalScript script(kLimitMs);
    script.When(CDlgLogin::kTemplate, AnswerLogin("admin", "admin"));
    ScopedMessageBoxAnswers answers;
    test::RunMainDialog(script, [&](CmxBeaconDlg& main) {
        CDlgLocal& page = main.m_dlgLocal;
        Search(page);
        // The first search sorts by MAC, ascending.
        EXPECT_EQ(GetSort(), SORT_EUI);
        EXPECT_EQ(GetAscending(), 1);
        // Three fixed devices and this device from one responder, one from python3-zeroconf.
        std::vector<std::string> macs;
        for (int row = 0; row < page.m_list->GetItemCount(); ++row)
            macs.push_back(page.m_list->GetItemText(row, 0).toStdString());
        EXPECT_EQ(macs, (std::vector<std::string>{"00:11:22:33:44:01", "00:11:22:33:44:02",
                                                  "00:11:22:33:44:03", kMac, "02:00:00:00:00:0c"}));
        EXPECT_EQ(page.GetDlgItemText(CDlgLocal::kResult).toStdString(),
                  test::String(104).toStdString() + " (5)");
        const int row = RowOf(page, kMac);
        ASSERT_GE(row, 0);
        EXPECT_EQ(test::RowText(page, row), std::string(kMac) + "|" + kBound + "|VX-200|announced");

        // Met for the first time with an empty first-try login: the dialog, then the connect.
        ClickRow(page, row);
        ASSERT_EQ(main.m_nDeviceKind, DEVICE_LAN) << device.Log();
        EXPECT_TRUE(main.m_tabSettings->isVisible());
        EXPECT_EQ(script.Pending(), 0u);

        ASSERT_EQ(main.ImportSettingsFile(Fixture("envs_vx200_export.bin")), 1);
        main.ClickButton(CmxBeaconDlg::kSave);
        platform::WaitWhile([] { return GetConnectType() != CONNECT_NONE; }, 5000);

        // Again: the cached login, no dialog.
        main.SendMessage(WM_CLEAR_DEVICE);
        ClickRow(page, RowOf(page, kMac));
        EXPECT_TRUE(main.m_tabSettings->isVisible());
    });
    EXPECT_EQ(test::Texts(answers), std::vector<QString>{test::String(131)});
    EXPECT_EQ(script.TimedOut(), 0);
    QFile stored(envsOut);
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    ENVSInfo info{};
    ASSERT_EQ(DecodeENVS(stored.readAll().constData(), &info), ENVS_OK);
    EXPECT_STREQ(info.comment, "Imported unit");
}

// A cached login the device refuses (its link key is made for it, its login is not): 111, and
// 200 ms later the page asks for the login, the cached ID preset, and connects.
TEST_F(LocalRoad, ARefusedLoginAsksAgain) {
    StartDevice({"--user", "op=wrong", "--user", "admin=admin", "--login", "admin=admin"});
    AddDefaultLogin(kMac, "op", "wrong");
    ScopedModalScript script(kLimitMs);
    QString presetId;
    script.When(CDlgLogin::kTemplate, [&](platform::Dialog& d) {
        presetId = d.Item<QLineEdit>(CDlgLogin::kID)->text();
        AnswerLogin("admin", "admin")(d);
    });
    ScopedMessageBoxAnswers answers;
    test::RunMainDialog(script, [&](CmxBeaconDlg& main) {
        CDlgLocal& page = main.m_dlgLocal;
        Search(page);
        ClickRow(page, RowOf(page, kMac));
        EXPECT_FALSE(main.m_tabSettings->isVisible());
        EXPECT_TRUE(page.IsTimerRunning(CDlgLocal::kTimerLogin));
        EXPECT_TRUE(QTest::qWaitFor([&] { return main.m_tabSettings->isVisible(); }, kLimitMs));
        EXPECT_STREQ(FindLogin(kMac)->id, "admin");
        EXPECT_STREQ(FindLogin(kMac)->password, "admin");
    });
    EXPECT_EQ(test::Texts(answers), std::vector<QString>{test::String(111)});
    EXPECT_EQ(script.Pending(), 0u);
    EXPECT_EQ(presetId, QStringLiteral("op"));
}

// With a USB device open, a search asks first; No keeps the device and starts no search.
TEST_F(LocalRoad, ASearchWhileConnectedAsks) {
    StartDevice();
    testsupport::UsbTestPorts ports;
    testsupport::DevsimProcess usb;
    std::string error;
    ASSERT_TRUE(ports.Create({4}, &error)) << error;
    ASSERT_TRUE(usb.Start(ports.Link(4), test::Vx200Args(), &error)) << error;
    ScopedModalScript script(kLimitMs);
    ScopedMessageBoxAnswers answers({platform::IDNO});
    test::RunMainDialog(script, [&](CmxBeaconDlg& main) {
        CDlgLocal& page = main.m_dlgLocal;
        Search(page);  // nothing connected: no question
        const int found = page.m_list->GetItemCount();
        EXPECT_EQ(found, 5);
        ASSERT_EQ(main.SendMessage(WM_CONNECT_USB, 4), 1);
        Search(page);
        EXPECT_EQ(IsOpenedUSB(), 1);
        EXPECT_TRUE(main.m_tabSettings->isVisible());
        EXPECT_EQ(page.m_list->GetItemCount(), found);
        CloseUSB();
    });
    EXPECT_EQ(test::Texts(answers), std::vector<QString>{test::String(108)});
}

}  // namespace
}  // namespace mxbeacon
