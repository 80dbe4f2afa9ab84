// The status window against the simulated device over TLS-PSK WebSocket on loopback: the status
// lines, the reply cycle of the status command on console channel 0, scrolled texts, clicks,
// Copy status and the idle time-out.
#include <QApplication>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>

#include "app/dlg_status.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/text_edit.h"
#include "tests/app/device_window_fixture.h"

namespace mxbeacon::test {
namespace {

using namespace platform;
using Answer = devsim::SimulatedConsole::Answer;

class StatusWindow : public DeviceWindowTest {
  protected:
    // A device whose replies give known status lines, with console channel 0 answering every
    // write.
    devsim::IdentityProfile& MakeStatusDevice() {
        devsim::IdentityProfile& p = MakeDevice();
        // 90,061,000 ms is 86,400,000 + 3,600,000 + 60,000 + 1,000, which the window shows as
        // "1days / 01:01:01".
        p.uptimeMs = 90'061'000;
        // Each command text is mapped to the reply the device gives. The net1 SSID entry supplies
        // the ninth line.
        p.statusTexts = {{"mmap/net0 ioctl get ipaddr", "192.168.0.20"},
                         {"mmap/net0 ioctl get netmask", "255.255.255.0"},
                         {"mmap/net0 ioctl get gwaddr", "192.168.0.1"},
                         {"mmap/net0 ioctl get nsaddr", "8.8.8.8"},
                         {"mmap/net1 ioctl get ssid", "사무실 AP"}};
        // The echoed command followed by this prompt is what the lower text shows: "status
        // all\r\nok\r\n".
        p.console[0].answer = Answer::kEcho;
        p.console[0].prompt = "ok\r\n";
        return p;
    }
    // Control 1065 holds the status lines, and 1066 holds the console replies.
    static QPlainTextEdit* Upper(CDlgStatus& w) { return w.Item<QPlainTextEdit>(1065); }
    static QPlainTextEdit* Lower(CDlgStatus& w) { return w.Item<QPlainTextEdit>(1066); }
    // Text commands the device received so far that start with `prefix`.
    long Count(const std::string& prefix) const {
        const auto& texts = server->identity().texts;
        // `rfind(prefix, 0) == 0` matches only texts that begin with `prefix`.
        return std::count_if(texts.begin(), texts.end(),
                             [&](const std::string& t) { return t.rfind(prefix, 0) == 0; });
    }
};

TEST_F(StatusWindow, NineLinesWithWlanAndThreeRepliesPerCycle) {
    MakeStatusDevice();
    ASSERT_TRUE(Connect());
    Run<CDlgStatus>(
        [&](CDlgStatus& w) {
            EXPECT_EQ(EditText(Upper(w)),
                      QStringLiteral("Product name : VX200\r\nPkgware : VX200 pkg 2.1.7\r\n"
                                     "Filename : vx200_fw_2.1.bin\r\n"
                                     "Uptime : 1days / 01:01:01\r\nIPv4 : 192.168.0.20\r\n"
                                     "Subnet : 255.255.255.0\r\nGateway : 192.168.0.1\r\n"
                                     "DNS : 8.8.8.8\r\nSSID : 사무실 AP"));
            // One cycle: the command, then three reads each 300 ms after the last reply; the
            // replies shown together, then the next refresh sends the command again.
            // Shown with the next command sent: the first read brought the echo, the second and
            // third found nothing waiting.
            ASSERT_TRUE(Until([&] { return !Lower(w)->toPlainText().isEmpty(); }));
            EXPECT_EQ(EditText(Lower(w)), QStringLiteral("status all\r\nok\r\n"));
            EXPECT_EQ(server->identity().console[0].written.size(), 2u);
            EXPECT_EQ(Count("tty read "), 1);
            EXPECT_GE(Count("tty ioctl get state peer"), 3);
            EXPECT_TRUE(w.TimeoutText().startsWith(QStringLiteral("Timeout - ")));
        },
        false);
}

TEST_F(StatusWindow, EightLinesWithoutWlanAndNoCommandRefreshesEvery100Ms) {
    devsim::IdentityProfile& p = MakeStatusDevice();
    // Turning off net1 drops the SSID line, leaving eight lines joined by seven "\r\n", with none
    // trailing. Erasing the command line setting stops the status command from being sent.
    p.settings["init_net1"] = "0";
    p.settings.erase("vdb_console_cmd0_line");
    ASSERT_TRUE(Connect());
    Run<CDlgStatus>(
        [&](CDlgStatus& w) {
            EXPECT_EQ(EditText(Upper(w)).count(QStringLiteral("\r\n")), 7);
            EXPECT_FALSE(EditText(Upper(w)).contains(QStringLiteral("SSID")));
            const long before = Count("mmap/net0 ioctl get ipaddr");
            // Each 100 ms step re-reads the address once, so five steps add exactly five reads.
            for (int i = 0; i < 5; ++i) clock.Advance(100);
            EXPECT_EQ(Count("mmap/net0 ioctl get ipaddr"), before + 5);
            EXPECT_EQ(Count("tty "), 3);  // the opening chain only: no console traffic
            EXPECT_TRUE(server->identity().console[0].written.empty());
            EXPECT_TRUE(Lower(w)->toPlainText().isEmpty());
        },
        false);
}

TEST_F(StatusWindow, ScrolledTextsKeepTheirFirstLineAndClicksDoNothing) {
    devsim::IdentityProfile& p = MakeStatusDevice();
    p.console[0].answer = Answer::kSized;
    p.console[0].replySize = 1500;  // about 150 lines over several reads
    ASSERT_TRUE(Connect());
    Run<CDlgStatus>(
        [&](CDlgStatus& w) {
            w.show();
            ASSERT_TRUE(Until([&] { return Lower(w)->blockCount() > 50; }));
            // The lower text is scrolled 12 lines down; later refreshes must leave that first
            // visible line where it is.
            EditLineScroll(Lower(w), 12);
            const int first = EditFirstVisibleLine(Lower(w));
            ASSERT_GT(first, 0);
            const long cycles = static_cast<long>(server->identity().console[0].written.size());
            // Waiting for more than one further write on channel 0 ensures at least one whole
            // reply cycle has replaced the text after the scroll.
            ASSERT_TRUE(Until([&] {
                return static_cast<long>(server->identity().console[0].written.size()) > cycles + 1;
            }));
            EXPECT_EQ(EditFirstVisibleLine(Lower(w)), first);

            // A click places no caret and takes no focus; a right click opens nothing.
            w.GetDlgItem(CDlgStatus::kCopyStatus)->setFocus();
            const int caret = Lower(w)->textCursor().position();
            QTest::mouseClick(Lower(w)->viewport(), Qt::LeftButton, {}, QPoint(30, 30));
            QTest::mouseClick(Upper(w)->viewport(), Qt::LeftButton, {}, QPoint(30, 30));
            EXPECT_EQ(Lower(w)->textCursor().position(), caret);
            EXPECT_FALSE(Lower(w)->hasFocus());
            EXPECT_FALSE(Upper(w)->hasFocus());
            QTest::mouseClick(Lower(w)->viewport(), Qt::RightButton, {}, QPoint(30, 30));
            // No popup may be open after the right click.
            EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        },
        false);
}

TEST_F(StatusWindow, CopyStatusWithAnEmptyLowerText) {
    devsim::IdentityProfile& p = MakeStatusDevice();
    p.settings.erase("vdb_console_cmd0_line");
    ASSERT_TRUE(Connect());
    Run<CDlgStatus>(
        [&](CDlgStatus& w) {
            // The clipboard is emptied first, so the check cannot pass on an earlier copy.
            SetClipboardText(QString());
            EXPECT_TRUE(w.ClickButton(CDlgStatus::kCopyStatus));
            // The copy is the upper text, then "\r\n\r\n", then the lower text, which is empty
            // here.
            EXPECT_EQ(GetClipboardText(), EditText(Upper(w)) + QStringLiteral("\r\n\r\n"));
        },
        false);
}

TEST_F(StatusWindow, IdleTimeoutDisconnectsWithoutClosingTheChannelFirst) {
    MakeStatusDevice();
    ASSERT_TRUE(Connect());
    ScopedMessageBoxAnswers boxes;
    const int result = Run<CDlgStatus>(
        [&](CDlgStatus& w) {
            EXPECT_EQ(w.TimeoutText(), QStringLiteral("Timeout - 30:00"));
            // Advancing the clock by the full 30:00 shown above triggers exactly one disconnect;
            // 10 ms more lets the window close.
            clock.Advance(30 * 60 * 1000);
            EXPECT_EQ(owner.disconnects, 1);
            clock.Advance(10);
            EXPECT_FALSE(w.isVisible());
        },
        false);
    // The window ends with `IDOK`, after one message box announcing the ended connection.
    EXPECT_EQ(result, IDOK);
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].text, QStringLiteral("The connection has been terminated."));
    server->Stop();
    // No "tty ioctl set state 0" reached the device, so the channel was not closed before the
    // disconnect.
    EXPECT_EQ(Count("tty ioctl set state 0"), 0);
}

}  // namespace
}  // namespace mxbeacon::test
