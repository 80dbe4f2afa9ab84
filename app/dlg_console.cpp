/*
 * Runs a console on device channel 1. Typed commands and quick commands are appended to
 * m_listSendQueue, each with a carriage return. Each 100 ms kTimerPoll shot sends at most one
 * queued command and asks for a read, and only a reply text (kind 3) arms the next shot, so
 * commands go out one per reply. Output and replies go to the Output view and firmware log text
 * goes to the FW Log view. While capturing, every text appended to Output is also written to the
 * chosen file, and the idle count-down is paused.
 */
#include "app/dlg_console.h"

#include <QAbstractButton>
#include <QLabel>
#include <algorithm>
#include <cstring>

#include "app/log_file.h"
#include "platform/ui/edit_limit.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/resources.h"
#include "platform/ui/text_edit.h"
#include "shared/controls/message_box.h"
#include "shared/controls/text_convert.h"
#include "shared/page_messages.h"
#include "vexorlib.h"

namespace mxbeacon {

using namespace platform;

namespace {

constexpr int kTabOutput = 0;
constexpr int kTabFirmware = 1;
// The views' names for screen readers.
constexpr int kStrOutputViewName = 240;
constexpr int kStrFirmwareLogViewName = 241;

// A null text gives an empty string; the stateful decoder keeps a partial UTF-8 sequence for the
// next call.
QString Decode(QStringDecoder& decoder, const char* text) {
    return text == nullptr ? QString() : decoder.decode(QByteArrayView(text, std::strlen(text)));
}

}  // namespace

CDlgConsole::CDlgConsole(QWidget* owner) : CDeviceToolDialog(kTemplate, kChannel, owner) {}

LRESULT CDlgConsole::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_CREATE:
            // The views come before the template's controls; the layout places them.
            m_logOutput.CreateChild(this, QRect(), 0);
            m_logFirmware.CreateChild(this, QRect(), 0);
            m_logFirmware.hide();
            m_logFirmware.m_bTimestamp = 0;
            m_logOutput.setAccessibleName(ResourceString(kStrOutputViewName));
            m_logFirmware.setAccessibleName(ResourceString(kStrFirmwareLogViewName));
            return 0;
        case WM_COMMAND:
            // Only button clicks are handled here; other commands go to the base.
            if (HighWord(wParam) != BN_CLICKED) break;
            switch (const int id = static_cast<int>(LowWord(wParam))) {
                case kSend:
                    OnSendCommand();
                    return 0;
                case kClearOutput:
                    m_logOutput.clear();
                    return 0;
                case kSaveOutput:
                    OnSaveOutput();
                    return 0;
                case kTimestamp:
                    m_logOutput.m_bTimestamp = IsDlgButtonChecked(kTimestamp) ? 1 : 0;
                    return 0;
                case kAutoScroll:
                    m_logOutput.m_bAutoScroll = IsDlgButtonChecked(kAutoScroll) ? 1 : 0;
                    return 0;
                default:
                    // Quick buttons 1074 to 1081 map to quick commands 0 to 7.
                    if (id >= kQuickFirst && id < kQuickFirst + kQuickCount) {
                        QueueQuickCommand(id - kQuickFirst);
                        return 0;
                    }
                    break;
            }
            break;
        case WM_NOTIFY: {
            const auto* header = reinterpret_cast<const NotifyHeader*>(lParam);
            if (header->idFrom == kTabs && header->code == TCN_SELCHANGE) {
                OnTabChanged();
                return 0;
            }
            break;
        }
        default:
            break;
    }
    return CDeviceToolDialog::WindowProc(msg, wParam, lParam);
}

bool CDlgConsole::OnInitDialog() {
    Dialog::OnInitDialog();
    m_editCommand = Item<QLineEdit>(kCommand);
    m_tabLogs = Item<TabCtrl>(kTabs);
    m_tabLogs->InsertItem(kTabOutput, QStringLiteral("Output"));
    m_tabLogs->InsertItem(kTabFirmware, QStringLiteral("FW Log"));
    SetEditLimit(m_editCommand, kCommandLimit);
    m_editCommand->setAccessibleName(StripMnemonic(GetDlgItemText(kSend)));
    ShowDlgItem(kCaptureSize, false);
    CheckDlgButton(kTimestamp, true);
    CheckDlgButton(kAutoScroll, true);

    // The channel state and connection type come first: LoadQuickCommands enables buttons by
    // m_bConsoleOpen, and RestartIdleTimeout checks m_nConnectType.
    m_bConsoleOpen = ConsoleOpen(kChannel);
    m_nConnectType = GetConnectType();
    LoadQuickCommands();
    RestartIdleTimeout();

    SetMinTrackSize(QSize(640, 480));
    const QSize client = GetClientRect().size();
    LayoutConsole(client.width(), client.height());
    // Taking the cursor position now means the first mouse move counts only if the cursor really
    // moved.
    RememberCursor();
    TrackMouseMoves(this);

    // Without an open channel no poll runs and the command line stays disabled, so nothing is
    // sent.
    if (m_bConsoleOpen) {
        SetTimer(kTimerPoll, 100);
    } else {
        EnableDlgItem(kCommand, false);
        EnableDlgItem(kSend, false);
    }
    return true;
}

void CDlgConsole::LayoutConsole(int cx, int cy) {
    // Size messages that arrive before OnInitDialog has found the controls are ignored.
    if (m_editCommand == nullptr) return;
    auto place = [this](int id, int x, int y, int w, int h) {
        if (QWidget* item = GetDlgItem(id)) item->setGeometry(x, y, w, h);
    };
    place(kCaptureSize, cx - 150, 10, 140, 20);
    place(kTabs, 10, 40, cx - 20, 24);
    // Both views share one rectangle; OnTabChanged shows only one of them.
    m_logOutput.setGeometry(10, 65, cx - 25, cy - 160);
    m_logFirmware.setGeometry(10, 65, cx - 25, cy - 160);
    // The check boxes are as wide as their texts need in this font, at least as laid out.
    const QWidget* stamp = GetDlgItem(kTimestamp);
    // Example: a size hint of 130 gives 136; any hint below 114 gives 120.
    const int stampWidth = std::max(120, stamp ? stamp->sizeHint().width() + 6 : 0);
    place(kTimestamp, 10, cy - 88, stampWidth, 20);
    place(kAutoScroll, 10 + stampWidth, cy - 88, 200, 20);
    place(kCommand, 10, cy - 68, cx - 100, 22);
    place(kSend, cx - 80, cy - 70, 70, 25);
    for (int i = 0; i < kQuickCount; ++i) {
        // The buttons are 70 wide on a 75 pitch, so the eighth starts at x = 535.
        place(kQuickFirst + i, 10 + 75 * i, cy - 40, 70, 25);
        if (QWidget* button = GetDlgItem(kQuickFirst + i)) button->repaint();
    }
}

void CDlgConsole::OnSize(int cx, int cy) {
    LayoutConsole(cx, cy);
}

void CDlgConsole::LoadQuickCommands() {
    std::memset(m_QuickCommands, 0, sizeof m_QuickCommands);
    for (int i = 0; i < kQuickCount; ++i) {
        QuickCommand& q = m_QuickCommands[i];
        GetConsoleCommand(static_cast<unsigned>(i), q.name, q.line);
        // The library fills whole fields; the last byte stays the terminator.
        q.name[sizeof q.name - 1] = '\0';
        q.line[sizeof q.line - 1] = '\0';
        // A slot with an empty name is shown as N/A and stays disabled.
        const bool named = q.name[0] != '\0';
        SetDlgItemText(kQuickFirst + i,
                       named ? Utf8ToString(sizeof q.name, q.name) : QStringLiteral("N/A"));
        EnableDlgItem(kQuickFirst + i, m_bConsoleOpen && named);
    }
}

void CDlgConsole::EnableCommandControls(int tab) {
    // The FW Log tab disables every command control, even when the channel is open.
    const bool output = tab == kTabOutput;
    for (int i = 0; i < kQuickCount; ++i) {
        EnableDlgItem(kQuickFirst + i,
                      output && m_bConsoleOpen && m_QuickCommands[i].name[0] != '\0');
    }
    EnableDlgItem(kCommand, output && m_bConsoleOpen);
    EnableDlgItem(kSend, output && m_bConsoleOpen);
}

void CDlgConsole::OnTabChanged() {
    const int tab = m_tabLogs->GetCurSel();
    m_logOutput.setVisible(tab == kTabOutput);
    m_logFirmware.setVisible(tab == kTabFirmware);
    EnableCommandControls(tab);
}

bool CDlgConsole::PreTranslateMessage(const Msg& msg) {
    if (msg.message == WM_KEYDOWN) {
        // These keys are consumed by the window wherever the focus is: Return sends, Escape clears
        // the line, and Up and Down step through the history.
        switch (msg.wParam) {
            case VK_RETURN:
                OnSendCommand();
                return true;
            case VK_ESCAPE:
                m_editCommand->clear();
                return true;
            case VK_UP:
                --m_nHistoryIndex;
                ShowHistoryEntry();
                return true;
            case VK_DOWN:
                ++m_nHistoryIndex;
                ShowHistoryEntry();
                return true;
            default:
                break;
        }
    }
    return CDeviceToolDialog::PreTranslateMessage(msg);
}

void CDlgConsole::OnSendCommand() {
    // With the channel closed the line is kept and nothing is queued.
    if (!m_bConsoleOpen) return;
    QString text = m_editCommand->text();
    // Only non-empty text that differs from the last entry joins the history. The index then
    // points one past the end, so the next Up shows the newest entry. An empty line is still sent
    // as a bare carriage return.
    if (!text.isEmpty() && (m_listHistory.isEmpty() || m_listHistory.back() != text)) {
        m_listHistory.append(text);
        m_nHistoryIndex = static_cast<int>(m_listHistory.size());
    }
    text += QLatin1Char('\r');
    m_listSendQueue.append(text);
    m_editCommand->clear();
    // Sending counts as activity for the idle count-down.
    RestartIdleTimeout();
}

void CDlgConsole::ShowHistoryEntry() {
    const int count = static_cast<int>(m_listHistory.size());
    // The index is clamped into the history. Example: with two entries and index 2, Down gives 3,
    // which is clamped to 1. An empty history gives -1 and nothing changes.
    if (m_nHistoryIndex < 0) m_nHistoryIndex = 0;
    if (m_nHistoryIndex >= count) m_nHistoryIndex = count - 1;
    if (m_nHistoryIndex < 0) return;
    // Selecting all before inserting replaces the line's text with the entry.
    m_editCommand->selectAll();
    m_editCommand->insert(m_listHistory[m_nHistoryIndex]);
}

void CDlgConsole::QueueQuickCommand(int index) {
    const QuickCommand& q = m_QuickCommands[index];
    // An empty quick line or a closed channel queues nothing.
    if (!m_bConsoleOpen || q.line[0] == '\0') return;
    m_listSendQueue.append(Utf8ToString(sizeof q.line, q.line) + QLatin1Char('\r'));
}

void CDlgConsole::SendQueuedCommand() {
    if (!m_listSendQueue.isEmpty()) {
        const QString text = m_listSendQueue.takeFirst();
        char buffer[kSendBuffer] = {};
        // The text is converted to the device's 8-bit encoding in a buffer of at most 127 bytes.
        // Only results under 64 bytes are sent; longer ones are shown with a note and dropped. The
        // echo's added newline follows the carriage return the text already ends with.
        if (StringToAnsi(text, buffer, sizeof buffer - 1) < kLongCommand) {
            ConsoleSend(kChannel, buffer);
            AppendConsoleOutput(text + QLatin1Char('\n'));
        } else {
            AppendConsoleOutput(text + QStringLiteral("\nThe command is long.\r\n"));
        }
    }
    // A read is requested on every poll, whether or not a command went out.
    ConsoleRead(kChannel);
}

void CDlgConsole::OnTimer(std::uintptr_t id) {
    if (id == kTimerPoll) {
        // The poll is one-shot; OnDeviceText re-arms it when a reply (kind 3) arrives.
        KillTimer(kTimerPoll);
        SendQueuedCommand();
    }
}

void CDlgConsole::OnDeviceText(const char* text, int kind) {
    // Kind 1 is output, 2 is the firmware log and 3 is a reply to a read; any other kind is
    // ignored.
    switch (kind) {
        case 1:
            AppendConsoleOutput(Decode(m_decodeOutput, text));
            break;
        case 2:
            m_logFirmware.AppendLogText(Decode(m_decodeFirmware, text));
            break;
        case 3:
            if (const QString reply = Decode(m_decodeReply, text); !reply.isEmpty()) {
                AppendConsoleOutput(reply);
            }
            SetTimer(kTimerPoll, 100);
            break;
        default:
            break;
    }
}

void CDlgConsole::AppendConsoleOutput(const QString& text) {
    // The capture file gets the text exactly as the log appended it, and the size shown is
    // AppendToFile's result, e.g. "2048 Byte".
    const QString appended = m_logOutput.AppendLogText(text);
    if (m_bCapturing) {
        const std::uint32_t size = AppendToFile(m_strCaptureFile, appended);
        SetDlgItemText(kCaptureSize, QStringLiteral("%1 Byte").arg(size));
    }
}

void CDlgConsole::OnSaveOutput() {
    char mac[13] = {};
    GetMAC(mac, 0);
    // The default file name is product_MACtail_timestamp, where the MAC tail is the last six
    // characters of the MAC text.
    const QString macTail = QString::fromLatin1(mac).right(6);
    // The product name comes from the device: it must stay one name inside the chosen folder.
    const QString product = SafeFileNamePart(Utf8ToString(256, GetProductName()));
    FileDialogRequest request;
    request.save = true;
    request.defaultExtension = QStringLiteral("txt");
    request.fileName =
        product + QLatin1Char('_') + macTail + QLatin1Char('_') + MakeTimeStampName();
    request.filter = QStringLiteral("txt(*.txt)|*.txt||");
    const std::optional<QString> path = RunFileDialog(this, request);
    // A cancelled dialog changes nothing.
    if (!path) return;

    // A file that cannot be made leaves the window as it was, count-down included.
    QString created;
    if (!CreateCaptureFile(created, *path)) {
        ShowMessageBox(QStringLiteral("File could not be opened"), this, MB_ICONEXCLAMATION);
        return;
    }
    m_strCaptureFile = created;
    // From here on IdleTimeoutPaused is true, so the count-down stops and its text is cleared;
    // nothing in this window turns capture off again.
    KillTimer(kTimerCountdown);
    setWindowTitle(QStringLiteral("Console - %1").arg(m_strCaptureFile));
    m_bCapturing = 1;
    m_strTimeout.clear();
    SetDlgItemText(kCaptureSize, QStringLiteral("0 Byte"));
    ShowDlgItem(kCaptureSize, true);
    update();
}

void CDlgConsole::OnIdleExpired() {
    // This runs at idle expiry before m_bConsoleOpen is cleared, so the channel is closed only if
    // it was opened.
    if (m_bConsoleOpen) ConsoleClose(kChannel);
}

}  // namespace mxbeacon
