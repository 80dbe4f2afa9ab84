// The console and status windows as a user reaches them: the main window connected to the
// vexor-devsim program over secure WebSocket on loopback (with the idle count-down) and on a
// terminal behind the serial test hook (without), the windows opened from the Console command
// and the Status button, used, closed or ended by the device, and the main window afterwards.
// Device texts come through the library's callbacks and the main window's relay only.
#include <gtest/gtest.h>
#include <signal.h>

#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

#include "app/dlg_console.h"
#include "app/dlg_status.h"
#include "app/dlg_wait.h"
#include "app/login_cache.h"
#include "platform/core/event_wait.h"
#include "platform/ui/fake_clock.h"
#include "platform/ui/menu.h"
#include "platform/ui/text_edit.h"
#include "tests/app/devsim_wss.h"
#include "tests/app/main_dialog_fixture.h"
#include "tests/support/usb_test_ports.h"

namespace mxbeacon {
namespace {

using platform::Dialog;
using platform::FakeClock;
using platform::ScopedMessageBoxAnswers;
using platform::ScopedModalScript;
using test::Fixture;

constexpr int kLimitMs = 60000;
constexpr char kMac[] = "00:11:22:aa:bb:cc";
constexpr int kUsbPort = 8;

const char kStatusFile[] =
    "ipaddr=10.20.30.40\nnetmask=255.255.0.0\ngwaddr=10.20.0.1\nnsaddr=10.20.0.2\n"
    "ssid=연구소 AP\nuptime=3723000\n";
const char kTexts[] = "output 출력 준비 ok\nlog fw ready\n";

// The windows' texts as shown (CR LF line ends).
QString Output(CDlgConsole& w) {
    return platform::EditText(&w.OutputView());
}
QString Upper(CDlgStatus& w) {
    return platform::EditText(w.Item<QPlainTextEdit>(CDlgStatus::kStatusText));
}
QString Lower(CDlgStatus& w) {
    return platform::EditText(w.Item<QPlainTextEdit>(CDlgStatus::kConsoleText));
}

class ToolWindowsEndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        FreeLoginCache();
        statusFile = Write("status.txt", kStatusFile);
        textFile = Write("texts.txt", kTexts);
    }
    void TearDown() override {
        FreeLoginCache();
        CloseUSB();
    }

    QString Write(const char* name, const char* content) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(content);
        return path;
    }
    // A VX-200 with Ethernet, Wi-Fi and two consoles that echo, its status from the file.
    QStringList DeviceArgs() const {
        return {"--product",      "VX-200",
                "--mac",          kMac,
                "--settings",     Fixture("identity_settings.txt"),
                "--area",         "3/2/1=" + Fixture("envs_vx200.bin"),
                "--area",         "3/2/6=" + Fixture("appenv_vx200.bin"),
                "--console-echo", "--status-file",
                statusFile,       "--text-file",
                textFile};
    }
    static _NETWORK Record(int port) {
        _NETWORK r{};
        r.secure = 1;
        r.port = port;
        std::strcpy(r.ip, "127.0.0.1");
        std::strcpy(r.path, "vexor");
        std::strcpy(r.device, "VX-200");
        std::strcpy(r.eui, kMac);
        return r;
    }
    bool ConnectOverWss(CmxBeaconDlg& main) {
        AddDefaultLogin(kMac, "admin", "admin");
        const _NETWORK record = Record(wss.port());
        return main.SendMessage(WM_CONNECT_NETWORK, reinterpret_cast<platform::WPARAM>(&record),
                                0) == 1;
    }

    // Fake time passes in small steps with the device's answers handled in between, until
    // `done` holds; false after ten seconds of real time.
    static bool Until(FakeClock& clock, const std::function<bool()>& done) {
        QElapsedTimer real;
        real.start();
        while (!done()) {
            if (real.elapsed() > 10000) return false;
            platform::WaitWhile([] { return true; }, 5);
            clock.Advance(50);
        }
        return true;
    }
    // The first connect runs on its own; the reconnect of a command on a network device runs
    // its wait window on the fake clock.
    void AnswerConnectWaits(ScopedModalScript& script, int reconnects) {
        script.When(CDlgWait::kTemplate, [](Dialog&) {});
        for (int i = 0; i < reconnects; ++i) {
            script.When(CDlgWait::kTemplate, [this](Dialog& d) {
                ASSERT_NE(clock, nullptr);
                EXPECT_TRUE(Until(*clock, [&] { return !d.isVisible(); }));
            });
        }
    }

    test::ConfigHome home;
    QTemporaryDir dir;
    QString statusFile;
    QString textFile;
    test::DevsimWss wss;
    std::unique_ptr<FakeClock> clock;
};

// Over WSS: the console from the menu takes typed and quick commands and shows the streams,
// counts down and starts again on a cursor move, and is closed by the user; the status window
// from the button shows the device's status and reply and ends itself when idle.
TEST_F(ToolWindowsEndToEnd, BothWindowsOverSecureWebSocket) {
    ASSERT_GT(wss.Start(DeviceArgs()), 0) << wss.Log();
    ScopedModalScript script(kLimitMs);
    ScopedMessageBoxAnswers answers;
    CmxBeaconDlg* mainSeen = nullptr;
    AnswerConnectWaits(script, 2);
    script.When(CDlgConsole::kTemplate, [&](Dialog& d) {
        auto& w = static_cast<CDlgConsole&>(d);
        EXPECT_EQ(mainSeen->m_pModalChild, &d);
        EXPECT_EQ(w.TimeoutText(), QStringLiteral("Timeout - 30:00"));
        EXPECT_EQ(w.GetDlgItemText(CDlgConsole::kQuickFirst), QStringLiteral("Status"));
        EXPECT_EQ(w.GetDlgItemText(CDlgConsole::kQuickFirst + 1), QStringLiteral("N/A"));

        auto* edit = w.Item<QLineEdit>(CDlgConsole::kCommand);
        edit->setFocus();
        edit->insert(QStringLiteral("show 장치"));  // typed through an input method
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_TRUE(edit->text().isEmpty());
        // The line as sent and the device's echo, then its prompt.
        EXPECT_TRUE(Until(*clock, [&] {
            return Output(w).count(QStringLiteral("show 장치\r\n")) >= 2 &&
                   Output(w).endsWith(QStringLiteral("> "));
        })) << Output(w).toStdString();
        ASSERT_TRUE(w.ClickButton(CDlgConsole::kQuickFirst));
        EXPECT_TRUE(Until(*clock, [&] {
            return Output(w).count(QStringLiteral("status all\r\n")) >= 2;
        })) << Output(w).toStdString();

        // The device's output and firmware log, switched on by the main window for the console.
        ::kill(static_cast<pid_t>(wss.ProcessId()), SIGUSR2);
        EXPECT_TRUE(Until(*clock, [&] {
            return Output(w).contains(QStringLiteral("출력 준비 ok\r\n")) &&
                   platform::EditText(&w.FirmwareView()).contains(QStringLiteral("fw ready\r\n"));
        })) << Output(w).toStdString();
        EXPECT_FALSE(Output(w).contains(QStringLiteral("fw ready")));

        clock->Advance(10 * 60 * 1000);
        EXPECT_EQ(w.TimeoutText(), QStringLiteral("Timeout - 20:00"));
        // Clear of the main window, so that the cursor is over the console alone.
        w.move(mainSeen->frameGeometry().right() + 40, 0);
        QTest::mouseMove(&w, QPoint(300, 200));
        QTest::mouseMove(&w.OutputView(), QPoint(50, 60));
        EXPECT_EQ(w.TimeoutText(), QStringLiteral("Timeout - 30:00"));
        EXPECT_EQ(GetConnectType(), CONNECT_WSS);
        w.close();  // the window's close box
    });
    script.When(CDlgStatus::kTemplate, [&](Dialog& d) {
        auto& w = static_cast<CDlgStatus&>(d);
        EXPECT_EQ(Upper(w), QStringLiteral("Product name : VX-200\r\nPkgware : \r\nFilename : \r\n"
                                           "Uptime : 0days / 01:02:03\r\nIPv4 : 10.20.30.40\r\n"
                                           "Subnet : 255.255.0.0\r\nGateway : 10.20.0.1\r\n"
                                           "DNS : 10.20.0.2\r\nSSID : 연구소 AP"));
        // Quick command 0 on channel 0; the echo and prompt of one reply cycle.
        EXPECT_TRUE(Until(*clock, [&] { return Lower(w).contains(QStringLiteral("> ")); }))
            << Lower(w).toStdString();
        EXPECT_TRUE(Lower(w).startsWith(QStringLiteral("status all\r\n")));
        EXPECT_TRUE(w.TimeoutText().startsWith(QStringLiteral("Timeout - ")));
        // Nobody touches it for 30 minutes: the channel is closed, the main window asked to
        // disconnect, 133 shown and the window ends.
        clock->Advance(30 * 60 * 1000);
        EXPECT_TRUE(Until(*clock, [&] { return !w.isVisible(); }));
        EXPECT_EQ(GetConnectType(), CONNECT_NONE);
    });
    test::RunMainDialog(script, [&](CmxBeaconDlg& main) {
        mainSeen = &main;
        ASSERT_TRUE(ConnectOverWss(main));
        clock = std::make_unique<FakeClock>();
        platform::FindMenuItem(main.MenuBar(), CmxBeaconDlg::kConsole)->trigger();
        // Closed by the user: the link is closed, the device stays shown.
        EXPECT_EQ(main.m_pModalChild, nullptr);
        EXPECT_EQ(GetConnectType(), CONNECT_NONE);
        EXPECT_TRUE(main.m_tabSettings->isVisible());
        EXPECT_STREQ(main.m_szProductName, "VX-200");

        main.ClickButton(CmxBeaconDlg::kStatus);
        EXPECT_EQ(main.m_pModalChild, nullptr);
        EXPECT_EQ(GetConnectType(), CONNECT_NONE);
        EXPECT_TRUE(main.m_tabSettings->isVisible());
        EXPECT_EQ(main.m_nDeviceKind, DEVICE_LAN);
        clock.reset();
    });
    clock.reset();
    EXPECT_EQ(test::Texts(answers), std::vector<QString>{test::String(133)});
    EXPECT_EQ(script.Pending(), 0u);
    EXPECT_EQ(script.TimedOut(), 0);
}

// The link drops while the console is open: 133 from the window, which ends, and the main
// window forgets the device.
TEST_F(ToolWindowsEndToEnd, ALinkDroppedWhileTheConsoleIsOpenEndsIt) {
    ASSERT_GT(wss.Start(DeviceArgs()), 0) << wss.Log();
    ScopedModalScript script(kLimitMs);
    ScopedMessageBoxAnswers answers;
    AnswerConnectWaits(script, 1);
    script.When(CDlgConsole::kTemplate, [&](Dialog& d) {
        ::kill(static_cast<pid_t>(wss.ProcessId()), SIGUSR1);
        EXPECT_TRUE(Until(*clock, [&] { return !d.isVisible(); }));
    });
    test::RunMainDialog(script, [&](CmxBeaconDlg& main) {
        ASSERT_TRUE(ConnectOverWss(main));
        clock = std::make_unique<FakeClock>();
        platform::FindMenuItem(main.MenuBar(), CmxBeaconDlg::kConsole)->trigger();
        EXPECT_EQ(GetConnectType(), CONNECT_NONE);
        EXPECT_FALSE(main.m_tabSettings->isVisible());
        EXPECT_STREQ(main.m_szProductName, "");
        clock.reset();
    });
    EXPECT_EQ(test::Texts(answers), std::vector<QString>{test::String(133)});
    EXPECT_EQ(script.Pending(), 0u);
}

// On USB: no count-down in either window, the port stays open after them; the port going away
// ends the open window with 133.
TEST_F(ToolWindowsEndToEnd, BothWindowsOnUsb) {
    testsupport::UsbTestPorts ports;
    testsupport::DevsimProcess usb;
    std::string error;
    ASSERT_TRUE(ports.Create({kUsbPort}, &error)) << error;
    QStringList args = DeviceArgs();
    args.removeAt(args.indexOf("--mac") + 1);
    args.removeAll("--mac");
    ASSERT_TRUE(usb.Start(ports.Link(kUsbPort), args, &error)) << error;
    ScopedModalScript script(kLimitMs);
    ScopedMessageBoxAnswers answers;
    script.When(CDlgConsole::kTemplate, [&](Dialog& d) {
        auto& w = static_cast<CDlgConsole&>(d);
        EXPECT_TRUE(w.TimeoutText().isEmpty());
        auto* edit = w.Item<QLineEdit>(CDlgConsole::kCommand);
        edit->setFocus();
        QTest::keyClicks(edit, QStringLiteral("ver"));
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_TRUE(Until(*clock, [&] { return Output(w).count(QStringLiteral("ver\r\n")) >= 2; }))
            << Output(w).toStdString() << usb.Log();
        usb.Signal(SIGUSR2);
        EXPECT_TRUE(Until(*clock, [&] { return Output(w).contains(QStringLiteral("출력 준비")); }));
        clock->Advance(31 * 60 * 1000);
        EXPECT_TRUE(w.isVisible());
        w.close();
    });
    script.When(CDlgStatus::kTemplate, [&](Dialog& d) {
        auto& w = static_cast<CDlgStatus&>(d);
        EXPECT_TRUE(w.TimeoutText().isEmpty());
        EXPECT_TRUE(Upper(w).contains(QStringLiteral("IPv4 : 10.20.30.40\r\n")));
        EXPECT_TRUE(
            Until(*clock, [&] { return Lower(w).startsWith(QStringLiteral("status all")); }));
        usb.Signal(SIGUSR1);  // the port goes away
        EXPECT_TRUE(Until(*clock, [&] { return !w.isVisible(); }));
    });
    test::RunMainDialog(script, [&](CmxBeaconDlg& main) {
        ASSERT_EQ(main.SendMessage(WM_CONNECT_USB, kUsbPort), 1) << usb.Log();
        clock = std::make_unique<FakeClock>();
        platform::FindMenuItem(main.MenuBar(), CmxBeaconDlg::kConsole)->trigger();
        EXPECT_EQ(IsOpenedUSB(), 1) << "a USB device stays open";
        EXPECT_TRUE(main.m_tabSettings->isVisible());
        main.ClickButton(CmxBeaconDlg::kStatus);
        EXPECT_EQ(IsOpenedUSB(), 0);
        EXPECT_FALSE(main.m_tabSettings->isVisible());
        clock.reset();
    });
    EXPECT_EQ(test::Texts(answers), std::vector<QString>{test::String(133)});
    EXPECT_EQ(script.Pending(), 0u);
    EXPECT_EQ(script.TimedOut(), 0);
    usb.Stop();
}

}  // namespace
}  // namespace mxbeacon
