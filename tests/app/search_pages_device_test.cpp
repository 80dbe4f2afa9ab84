// The Remote and USB pages inside the main dialog against the simulated device: a typed address
// on loopback, and the simulator's terminal behind the test hook's COM port.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>

#include "platform/core/event_wait.h"
#include "platform/core/serial_port.h"
#include "shared/controls/text_convert.h"
#include "tests/app/devsim_wss.h"
#include "tests/app/main_dialog_fixture.h"
#include "tests/app/search_pages_fixture.h"
#include "tests/support/usb_test_ports.h"

namespace mxbeacon {
namespace {

using platform::ScopedMessageBoxAnswers;
using platform::ScopedModalScript;
using test::AnswerLogin;

constexpr int kLimitMs = 30000;
constexpr const char* kMac = test::kDeviceMac;

QStringList DeviceArgs() {
    return test::Vx200Args();
}

std::string Comment(const CmxBeaconDlg& main) {
    return Utf8ToString(sizeof main.m_Settings.comment, main.m_Settings.comment).toStdString();
}

// Typed entries through the Remote page: the device reached, or the refusal shown.
TEST(RemotePage, TypedEntriesConnectOrTellWhyNot) {
    test::ConfigHome home;
    g_appSettings.head2 = QStringLiteral("MAC:110,IP:110,Product:80,Comment:120");
    test::DevsimWss device;
    const int port = device.Start(DeviceArgs());
    ASSERT_GT(port, 0) << device.Log();
    struct Case {
        QString text;
        bool connects;
        std::vector<QString> boxes;
    };
    const Case cases[] = {
        {QStringLiteral("127.0.0.1:%1").arg(port), true, {}},
        {QStringLiteral("127.0.0.1:"), false, {test::String(112)}},
        {QStringLiteral("127.0.0.1:%1").arg(port + 65536), false, {test::String(112)}},
        {QStringLiteral("127.0.0.1:%1").arg(test::ClosedPort()), false, {test::String(112)}},
        {QString(), false, {test::String(140)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        ScopedModalScript script(kLimitMs);
        script.When(CDlgLogin::kTemplate, AnswerLogin("admin", "admin"));
        ScopedMessageBoxAnswers answers;
        test::RunMainDialog(script, [&](CmxBeaconDlg& main) {
            main.m_tabSearch->Bar()->setCurrentIndex(1);  // as a click selects it
            CDlgRemote& page = main.m_dlgRemote;
            page.m_editHost->setText(c.text);
            page.ClickButton(CDlgRemote::kSearch);
            if (c.connects) {
                EXPECT_EQ(main.m_nDeviceKind, DEVICE_REMOTE);
                EXPECT_TRUE(main.m_tabSettings->isVisible());
                ASSERT_EQ(page.m_list->GetItemCount(), 1);
                EXPECT_EQ(page.m_list->GetFirstSelected(), 0);
                EXPECT_EQ(test::RowText(page, 0),
                          std::string(kMac) + "|" + GetIPv4() + "|VX-200|" + Comment(main));
            } else {
                EXPECT_EQ(page.m_list->GetItemCount(), 0);
                EXPECT_FALSE(main.m_tabSettings->isVisible());
            }
            if (c.text.isEmpty()) {
                EXPECT_EQ(main.focusWidget(), page.m_editHost);
            }
        });
        EXPECT_EQ(test::Texts(answers), c.boxes);
        EXPECT_EQ(script.TimedOut(), 0);
    }
}

class UsbPage : public ::testing::Test {
  protected:
    static constexpr int kPort = 7;
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(ports.Create({kPort}, &error)) << error;
    }
    void TearDown() override {
        CloseUSB();
        sim.Stop();
    }
    bool Start(const QStringList& extra = {}) {
        std::string error;
        const bool started = sim.Start(ports.Link(kPort), DeviceArgs() + extra, &error);
        EXPECT_TRUE(started) << error;
        return started;
    }
    // Picks the port from the drop-down list as the user does, then Open.
    static void OpenFromList(CDlgUSB& page) {
        page.m_comboPort->showPopup();
        ASSERT_EQ(page.m_comboPort->count(), 1);
        EXPECT_EQ(page.m_comboPort->itemText(0), QStringLiteral("USB - ttyACM7"));
        page.m_comboPort->hidePopup();
        page.m_comboPort->setCurrentIndex(0);
        page.ClickButton(CDlgUSB::kOpen);
    }
    static bool IsOpenState(CDlgUSB& page) {
        const bool open = !page.m_comboPort->isEnabled();
        EXPECT_EQ(!page.GetDlgItem(CDlgUSB::kOpen)->isHidden(), !open);
        EXPECT_EQ(!page.GetDlgItem(CDlgUSB::kClose)->isHidden(), open);
        return open;
    }

    test::ConfigHome home;
    testsupport::UsbTestPorts ports;
    testsupport::DevsimProcess sim;
};

TEST_F(UsbPage, OpenShowsTheDeviceAndCloseOrRemovalEndsIt) {
    ASSERT_TRUE(Start());
    g_appSettings.head3 = QStringLiteral("MAC:110,Product:80");
    ScopedModalScript script(kLimitMs);
    ScopedMessageBoxAnswers answers;
    test::RunMainDialog(script, [&](CmxBeaconDlg& main) {
        main.m_tabSearch->Bar()->setCurrentIndex(2);
        CDlgUSB& page = main.m_dlgUSB;
        ASSERT_FALSE(IsOpenState(page));

        OpenFromList(page);
        EXPECT_TRUE(IsOpenState(page));
        EXPECT_EQ(IsOpenedUSB(), 1);
        ASSERT_EQ(page.m_list->GetItemCount(), 1);
        EXPECT_EQ(test::RowText(page, 0), std::string(kMac) + "|VX-200");

        page.ClickButton(CDlgUSB::kClose);
        EXPECT_FALSE(IsOpenState(page));
        EXPECT_EQ(IsOpenedUSB(), 0);
        EXPECT_EQ(page.m_list->GetItemCount(), 0);
        EXPECT_FALSE(main.m_tabSettings->isVisible());

        // Opened again, then the device goes away.
        OpenFromList(page);
        ASSERT_TRUE(IsOpenState(page));
        sim.Stop();
        platform::WaitWhile([] { return IsOpenedUSB() != 0; }, 5000);
        EXPECT_FALSE(IsOpenState(page));
        EXPECT_EQ(page.m_list->GetItemCount(), 0);
    });
    EXPECT_EQ(test::Texts(answers), std::vector<QString>{test::String(133)});
}

// A refused login: 111, and 200 ms later the page opens the port again and the device asks again.
TEST_F(UsbPage, ARefusedLoginOpensThePortAgain) {
    ASSERT_TRUE(Start({"--login", "op=pw"}));
    ScopedModalScript script(kLimitMs);
    script.When(CDlgLogin::kTemplate, AnswerLogin("op", "wrong"));
    ScopedMessageBoxAnswers answers;
    test::RunMainDialog(script, [&](CmxBeaconDlg& main) {
        CDlgUSB& page = main.m_dlgUSB;
        OpenFromList(page);
        EXPECT_FALSE(IsOpenState(page));
        EXPECT_TRUE(page.IsTimerRunning(CDlgUSB::kTimerReopen));
        script.When(CDlgLogin::kTemplate, AnswerLogin("op", "pw"));
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return IsOpenedUSB() == 1 && !page.m_comboPort->isEnabled(); }, kLimitMs));
        EXPECT_TRUE(IsOpenState(page));
        EXPECT_EQ(page.m_list->GetItemCount(), 1);
    });
    EXPECT_EQ(test::Texts(answers), std::vector<QString>{test::String(111)});
}

// Save over USB: the device restarts behind the open port, and the page opens the port again once
// it is back, however long the device takes within the limit, and shows the device once more.
TEST_F(UsbPage, SaveRestartsTheDeviceAndThePageOpensThePortAgainWhenItIsBack) {
    for (const int returnDelayMs : {50, 1500, 3000}) {
        SCOPED_TRACE(returnDelayMs);
        sim.Stop();
        ASSERT_TRUE(Start({"--return-delay", QString::number(returnDelayMs)}));
        ScopedModalScript script(kLimitMs);
        ScopedMessageBoxAnswers answers;  // the saved message is closed at once
        test::RunMainDialog(script, [&](CmxBeaconDlg& main) {
            CDlgUSB& page = main.m_dlgUSB;
            OpenFromList(page);
            ASSERT_TRUE(IsOpenState(page));
            ASSERT_TRUE(main.m_tabSettings->isVisible());
            main.ClickButton(CmxBeaconDlg::kSave);
            EXPECT_TRUE(page.IsTimerRunning(CDlgUSB::kTimerReopen));
            EXPECT_TRUE(QTest::qWaitFor(
                [&] {
                    return !page.IsTimerRunning(CDlgUSB::kTimerReopen) && IsOpenedUSB() == 1 &&
                           main.m_tabSettings->isVisible();
                },
                kLimitMs));
            EXPECT_TRUE(IsOpenState(page));
            EXPECT_EQ(page.m_list->GetItemCount(), 1);
            CloseUSB();
        });
        EXPECT_EQ(test::Texts(answers), std::vector<QString>{test::String(131)});
        EXPECT_EQ(script.TimedOut(), 0);
    }
}

// A port that does not come back: the page gives up after the limit with 112 (a limit shortened
// here; the wait itself is checked with the full limit on a stepped clock beside the serial port).
TEST_F(UsbPage, SaveGivesUpOnAPortThatStaysAwayAfterTheLimit) {
    ASSERT_TRUE(Start());
    ScopedModalScript script(kLimitMs);
    ScopedMessageBoxAnswers answers;
    test::RunMainDialog(script, [&](CmxBeaconDlg& main) {
        CDlgUSB& page = main.m_dlgUSB;
        EXPECT_EQ(page.m_nPortReturnLimitMs, platform::kSerialPortReturnLimitMs);
        page.m_nPortReturnLimitMs = 1000;
        OpenFromList(page);
        ASSERT_TRUE(IsOpenState(page));
        main.ClickButton(CmxBeaconDlg::kSave);
        ASSERT_TRUE(page.IsTimerRunning(CDlgUSB::kTimerReopen));
        page.KillTimer(CDlgUSB::kTimerReopen);
        sim.Stop();  // the device never comes back
        // The stopped simulator's link would name a terminal that another program may own now.
        ::unlink(ports.Link(kPort).c_str());
        platform::WaitWhile([] { return IsOpenedUSB() != 0; }, 5000);
        ASSERT_EQ(IsOpenedUSB(), 0);

        QElapsedTimer waited;
        waited.start();
        page.SendMessage(platform::WM_TIMER, CDlgUSB::kTimerReopen);
        EXPECT_GE(waited.elapsed(), 1000);
        EXPECT_EQ(GetConnectType(), CONNECT_NONE);
        EXPECT_FALSE(IsOpenState(page));
        EXPECT_FALSE(main.m_tabSettings->isVisible());
    });
    EXPECT_EQ(test::Texts(answers), (std::vector<QString>{test::String(131), test::String(112)}));
    EXPECT_EQ(script.TimedOut(), 0);
}

}  // namespace
}  // namespace mxbeacon
