// The console window against the simulated device over TLS-PSK WebSocket on loopback: quick
// commands, typed commands and their history, the views, the capture file, the idle time-out and
// the lost connection. Device texts reach the window only through the library's callbacks.
#include <QAbstractButton>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include "app/dlg_console.h"
#include "platform/ui/controls.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/text_edit.h"
#include "tests/app/device_window_fixture.h"

namespace mxbeacon::test {
namespace {

using namespace platform;
using Answer = devsim::SimulatedConsole::Answer;

class ConsoleWindow : public DeviceWindowTest {
  protected:
    devsim::IdentityProfile& MakeConsoleDevice() {
        devsim::IdentityProfile& p = MakeDevice();
        p.console[1].answer = Answer::kEcho;
        p.settings["vdb_console_cmd5_name"] = "Empty";  // a name without a line
        return p;
    }
    static QString Output(CDlgConsole& w) { return EditText(&w.OutputView()); }
    // Types a command and sends it with Enter.
    static void Type(CDlgConsole& w, const QString& text) {
        auto* edit = w.Item<QLineEdit>(CDlgConsole::kCommand);
        edit->setFocus();
        edit->setText(text);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    bool OutputHas(CDlgConsole& w, const QString& text) {
        return Until([&] { return Output(w).contains(text); });
    }
    // The command's line as sent and as the device's echo both shown.
    bool Echoed(CDlgConsole& w, const QString& command) {
        return Until([&] { return Output(w).count(command + QStringLiteral("\r\n")) >= 2; });
    }
    // The commands the device's console 1 received (read once the exchange is over).
    std::vector<std::string> Written() const { return server->identity().console[1].written; }
};

TEST_F(ConsoleWindow, QuickButtonsTypedCommandsAndHistory) {
    MakeConsoleDevice();
    ASSERT_TRUE(Connect());
    Run<CDlgConsole>(
        [&](CDlgConsole& w) {
            EXPECT_EQ(w.GetDlgItemText(CDlgConsole::kQuickFirst), QStringLiteral("Status"));
            EXPECT_EQ(w.GetDlgItemText(CDlgConsole::kQuickFirst + 3), QStringLiteral("Reboot"));
            EXPECT_EQ(w.GetDlgItemText(CDlgConsole::kQuickFirst + 1), QStringLiteral("N/A"));
            EXPECT_FALSE(w.GetDlgItem(CDlgConsole::kQuickFirst + 1)->isEnabled());
            EXPECT_TRUE(w.GetDlgItem(CDlgConsole::kQuickFirst + 5)->isEnabled());

            // A name without a line sends nothing; a quick command is sent with CR.
            EXPECT_TRUE(w.ClickButton(CDlgConsole::kQuickFirst + 5));
            EXPECT_TRUE(w.ClickButton(CDlgConsole::kQuickFirst));
            ASSERT_TRUE(Echoed(w, QStringLiteral("status all")));
            EXPECT_EQ(Written(), std::vector<std::string>{"status all\r"});
            EXPECT_TRUE(w.History().isEmpty());  // quick commands stay out of the history

            // Up with an empty history leaves the edit alone.
            auto* edit = w.Item<QLineEdit>(CDlgConsole::kCommand);
            edit->setText(QStringLiteral("draft"));
            QTest::keyClick(edit, Qt::Key_Up);
            EXPECT_EQ(edit->text(), QStringLiteral("draft"));

            for (const char* command : {"a", "b", "b"}) {
                Type(w, QString::fromLatin1(command));
                ASSERT_TRUE(
                    Until([&] { return w.History().size() >= 1 && edit->text().isEmpty(); }));
            }
            EXPECT_EQ(w.History(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
            // An empty line sends a lone CR and adds nothing.
            Type(w, QString());
            ASSERT_TRUE(Until([&] { return Written().size() == 5; }));
            EXPECT_EQ(Written(),
                      (std::vector<std::string>{"status all\r", "a\r", "b\r", "b\r", "\r"}));
            EXPECT_EQ(w.History().size(), 2);

            // Up walks back from the newest and stops at the oldest; Down stops at the newest.
            const char* walk[][2] = {
                {"up", "b"}, {"up", "a"}, {"up", "a"}, {"down", "b"}, {"down", "b"}};
            for (const auto& step : walk) {
                QTest::keyClick(edit, step[0][0] == 'u' ? Qt::Key_Up : Qt::Key_Down);
                EXPECT_EQ(edit->text(), QString::fromLatin1(step[1])) << step[0];
            }
            // The arrows are the window's wherever the focus is; Escape only empties the edit.
            w.OutputView().setFocus();
            QTest::keyClick(&w.OutputView(), Qt::Key_Up);
            EXPECT_EQ(edit->text(), QStringLiteral("a"));
            QTest::keyClick(edit, Qt::Key_Escape);
            EXPECT_TRUE(edit->text().isEmpty());
            EXPECT_TRUE(w.isVisible());

            // 62 Hangul characters are 186 bytes: refused before anything is sent.
            Type(w, QString(62, QChar(0xAC00)));
            ASSERT_TRUE(OutputHas(w, QStringLiteral("The command is long.\r\n")));
            EXPECT_EQ(Written().size(), 5u);
            EXPECT_TRUE(Output(w).contains(QString(62, QChar(0xAC00)) + QStringLiteral("\r\n")));
        },
        false);
}

TEST_F(ConsoleWindow, ViewsTabsAndStreams) {
    MakeConsoleDevice();
    ASSERT_TRUE(Connect());
    Run<CDlgConsole>([&](CDlgConsole& w) {
        // Every command the device takes brings one output and one firmware-log text.
        ASSERT_TRUE(OutputHas(w, QStringLiteral("output: tty1 ioctl get state peer")));
        ASSERT_TRUE(Until([&] { return !w.FirmwareView().toPlainText().isEmpty(); }));
        EXPECT_TRUE(Output(w).startsWith(QStringLiteral("[09:26:5")));
        EXPECT_TRUE(w.FirmwareView().toPlainText().startsWith(QStringLiteral("log: ")));
        EXPECT_FALSE(w.FirmwareView().toPlainText().contains(QLatin1Char('[')));  // never stamped

        auto* tabs = w.Item<TabCtrl>(CDlgConsole::kTabs);
        tabs->Bar()->setCurrentIndex(1);
        EXPECT_FALSE(w.OutputView().isVisible());
        EXPECT_TRUE(w.FirmwareView().isVisible());
        for (int id : {CDlgConsole::kCommand, CDlgConsole::kSend, CDlgConsole::kQuickFirst}) {
            EXPECT_FALSE(w.GetDlgItem(id)->isEnabled()) << id;
        }
        // Clear output empties the Output view only, also from the FW Log tab.
        EXPECT_TRUE(w.ClickButton(CDlgConsole::kClearOutput));
        EXPECT_EQ(EditTextLength(&w.OutputView()), 0);
        EXPECT_GT(EditTextLength(&w.FirmwareView()), 0);
        tabs->Bar()->setCurrentIndex(0);
        for (int id : {CDlgConsole::kCommand, CDlgConsole::kSend, CDlgConsole::kQuickFirst}) {
            EXPECT_TRUE(w.GetDlgItem(id)->isEnabled()) << id;
        }
        EXPECT_FALSE(w.GetDlgItem(CDlgConsole::kQuickFirst + 1)->isEnabled());  // "N/A"

        // Output Timestamp off: new lines come unstamped.
        w.Item<QAbstractButton>(CDlgConsole::kTimestamp)->click();
        w.OutputView().clear();
        ASSERT_TRUE(OutputHas(w, QStringLiteral("output: ")));
        EXPECT_TRUE(Output(w).startsWith(QStringLiteral("output: ")));
    });
}

TEST_F(ConsoleWindow, ACharacterSplitBetweenTwoRepliesShowsWhole) {
    devsim::IdentityProfile& p = MakeConsoleDevice();
    p.largestPayload = 128;  // reads of 120 bytes
    // 1 + 40 x 3 bytes: the first read ends inside the fortieth character.
    const QString text = QStringLiteral("a") + QString(40, QChar(0xD55C));
    p.console[1].waiting = text.toStdString();
    ASSERT_TRUE(Connect());
    Run<CDlgConsole>(
        [&](CDlgConsole& w) {
            ASSERT_TRUE(OutputHas(w, text));
            EXPECT_FALSE(Output(w).contains(QChar(0xFFFD)));
            EXPECT_EQ(Output(w), QStringLiteral("[09:26:53] ") + text);
        },
        false);
}

TEST_F(ConsoleWindow, CaptureWritesWhatIsAppendedFromThenOn) {
    devsim::IdentityProfile& p = MakeConsoleDevice();
    p.productName = ".VX/200";  // a leading dot and a separator
    ASSERT_TRUE(Connect());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("capture.txt"));
    ScopedFileDialogAnswers answers({path});
    Run<CDlgConsole>(
        [&](CDlgConsole& w) {
            Type(w, QStringLiteral("before"));
            ASSERT_TRUE(Echoed(w, QStringLiteral("before")));
            EXPECT_FALSE(w.TimeoutText().isEmpty());
            EXPECT_TRUE(w.ClickButton(CDlgConsole::kSaveOutput));
            ASSERT_EQ(answers.Requests().size(), 1u);
            const FileDialogRequest& r = answers.Requests()[0];
            EXPECT_TRUE(r.save);
            EXPECT_EQ(r.fileName.left(17), QStringLiteral("_VX_200_aabbcc_20"));
            EXPECT_EQ(r.filter, QStringLiteral("txt(*.txt)|*.txt||"));
            EXPECT_EQ(r.defaultExtension, QStringLiteral("txt"));
            EXPECT_TRUE(w.IsCapturing());
            EXPECT_EQ(w.windowTitle(), QStringLiteral("Console - ") + path);
            EXPECT_TRUE(w.TimeoutText().isEmpty());
            auto* size = w.Item<QLabel>(CDlgConsole::kCaptureSize);
            EXPECT_TRUE(size->isVisible());
            EXPECT_EQ(size->text(), QStringLiteral("0 Byte"));

            const QString before = Output(w);
            Type(w, QStringLiteral("한글 after"));
            ASSERT_TRUE(Echoed(w, QStringLiteral("한글 after")));
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QByteArray content = file.readAll();
            EXPECT_EQ(content, Output(w).mid(before.size()).toUtf8());
            EXPECT_EQ(size->text(), QStringLiteral("%1 Byte").arg(content.size()));

            // Capturing, the window never times out.
            clock.Advance(31 * 60 * 1000);
            EXPECT_TRUE(w.isVisible());
            EXPECT_EQ(owner.disconnects, 0);
        },
        false);
}

TEST_F(ConsoleWindow, ACaptureFileThatCannotBeMadeIsReported) {
    MakeConsoleDevice();
    ASSERT_TRUE(Connect());
    QTemporaryDir dir;
    ScopedFileDialogAnswers answers({dir.filePath(QStringLiteral("missing/capture.txt"))});
    ScopedMessageBoxAnswers boxes;
    Run<CDlgConsole>([&](CDlgConsole& w) {
        EXPECT_TRUE(w.ClickButton(CDlgConsole::kSaveOutput));
        ASSERT_EQ(boxes.Calls().size(), 1u);
        EXPECT_EQ(boxes.Calls()[0].text, QStringLiteral("File could not be opened"));
        EXPECT_FALSE(w.IsCapturing());
        EXPECT_EQ(w.TimeoutText(), QStringLiteral("Timeout - 30:00"));
        EXPECT_FALSE(w.GetDlgItem(CDlgConsole::kCaptureSize)->isVisible());
    });
}

TEST_F(ConsoleWindow, IdleTimeoutClosesTheChannelAndTheWindow) {
    MakeConsoleDevice();
    ASSERT_TRUE(Connect());
    ScopedMessageBoxAnswers boxes;
    const int result = Run<CDlgConsole>([&](CDlgConsole& w) {
        EXPECT_EQ(w.TimeoutText(), QStringLiteral("Timeout - 30:00"));
        clock.Advance(90'000);
        EXPECT_EQ(w.TimeoutText(), QStringLiteral("Timeout - 28:30"));
        // A real cursor move over the window starts the count-down again.
        QTest::mouseMove(&w, QPoint(200, 20));
        QTest::mouseMove(&w.OutputView(), QPoint(40, 40));
        EXPECT_EQ(w.TimeoutText(), QStringLiteral("Timeout - 30:00"));
        clock.Advance(30 * 60 * 1000 - 1000);
        EXPECT_EQ(w.TimeoutText(), QStringLiteral("Timeout - 00:01"));
        EXPECT_EQ(owner.disconnects, 0);
        clock.Advance(1000);
        EXPECT_EQ(owner.disconnects, 1);
        clock.Advance(10);
        EXPECT_FALSE(w.isVisible());
    });
    EXPECT_EQ(result, IDOK);
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].text, QStringLiteral("The connection has been terminated."));
    EXPECT_EQ(boxes.Calls()[0].flags, MB_ICONEXCLAMATION);
    server->Stop();
    const auto& texts = server->identity().texts;
    EXPECT_NE(std::find(texts.begin(), texts.end(), "tty1 ioctl set state 0"), texts.end());
    EXPECT_EQ(GetConnectType(), CONNECT_NONE);
}

TEST_F(ConsoleWindow, ALostLinkEndsTheWindow) {
    MakeConsoleDevice();
    ASSERT_TRUE(Connect());
    ScopedMessageBoxAnswers boxes;
    const int result = Run<CDlgConsole>([&](CDlgConsole& w) {
        server->Stop();
        EXPECT_TRUE(Until([&] { return !w.isVisible(); }));
    });
    EXPECT_EQ(result, IDOK);
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].text, QStringLiteral("The connection has been terminated."));
    EXPECT_EQ(owner.disconnects, 0);
}

}  // namespace
}  // namespace mxbeacon::test
