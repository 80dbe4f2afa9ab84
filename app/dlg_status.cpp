/*
 * Keeps the status window filled, in a repeating cycle. OnInitDialog sets up both views, builds a
 * CR-terminated command from quick command 0 and starts the first refresh. Each RefreshStatus
 * rebuilds the upper text from the library getters. When the console is open and the command is
 * not empty, it also sends the command and asks for a read. Replies arrive through OnDeviceText;
 * each is appended to the console text and arms the poll timer. That timer reads again until
 * kRepliesPerCycle replies are in, then shows the console text and starts the next cycle. Without
 * a console, the refresh timer repeats the cycle instead.
 */
#include "app/dlg_status.h"

#include <QFontDatabase>
#include <algorithm>
#include <cstring>

#include "platform/ui/clipboard.h"
#include "platform/ui/resources.h"
#include "platform/ui/text_edit.h"
#include "shared/controls/text_convert.h"
#include "shared/page_messages.h"
#include "vexorlib.h"

namespace mxbeacon {

using namespace platform;

namespace {

// The two texts' names for screen readers.
constexpr int kStrStatusViewName = 242;
constexpr int kStrConsoleViewName = 243;

// The library's 8-bit status texts, shown as they are.
QString Field(const char* value) {
    // A getter's null answer becomes an empty field, so its line keeps the label with nothing
    // after it.
    return value == nullptr ? QString() : QString::fromUtf8(value);
}

// Replaces an edit's text and scrolls back to the line the reader had at the top.
void ReplaceKeepingPosition(QPlainTextEdit* edit, const QString& text) {
    // The first visible line is taken before setPlainText moves the view back to the start, so the
    // reader keeps their place across the repeated refreshes.
    const int first = EditFirstVisibleLine(edit);
    edit->setPlainText(text);
    EditLineScroll(edit, first);
}

// Compares in screen coordinates, because the message point is a screen point; a null widget
// contains no point.
bool Inside(const QWidget* w, const QPoint& screen) {
    return w != nullptr && QRect(w->mapToGlobal(QPoint(0, 0)), w->size()).contains(screen);
}

}  // namespace

QString ComposeStatusText() {
    QString text = QStringLiteral("Product name : ") + Field(GetProductName());
    text += QStringLiteral("\r\nPkgware : ") + Field(GetPkgwareInfomation());
    text += QStringLiteral("\r\nFilename : ") + Field(GetFilename());
    text += QStringLiteral("\r\nUptime : ") + Field(GetUptime());
    text += QStringLiteral("\r\nIPv4 : ") + Field(GetIPv4());
    text += QStringLiteral("\r\nSubnet : ") + Field(GetSubnet());
    text += QStringLiteral("\r\nGateway : ") + Field(GetGateway());
    text += QStringLiteral("\r\nDNS : ") + Field(GetDNS());
    // The SSID line is added only when UsableWLAN() answers nonzero.
    if (UsableWLAN() != 0) {
        char ssid[32] = {};
        // At most 31 bytes go into the zeroed 32-byte buffer, so it stays terminated; a null SSID
        // leaves it empty.
        if (const char* value = GetSSID()) std::strncpy(ssid, value, sizeof ssid - 1);
        text += QStringLiteral("\r\nSSID : ") + Utf8ToString(sizeof ssid, ssid);
    }
    return text;
}

CDlgStatus::CDlgStatus(QWidget* owner) : CDeviceToolDialog(kTemplate, kChannel, owner) {}

LRESULT CDlgStatus::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_COMMAND:
            if (HighWord(wParam) == BN_CLICKED && LowWord(wParam) == kCopyStatus) {
                OnCopyStatus();
                return 0;
            }
            break;
        default:
            break;
    }
    return CDeviceToolDialog::WindowProc(msg, wParam, lParam);
}

bool CDlgStatus::OnInitDialog() {
    Dialog::OnInitDialog();
    m_editStatus = Item<QPlainTextEdit>(kStatusText);
    m_editConsole = Item<QPlainTextEdit>(kConsoleText);
    // The command is zeroed first, so the bytes after the CR written below stay terminators.
    std::memset(m_szStatusCommand, 0, sizeof m_szStatusCommand);
    char name[32] = {};
    m_font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    m_font.setPixelSize(12);
    m_font.setWeight(QFont::Normal);
    for (QPlainTextEdit* edit : {m_editStatus, m_editConsole}) {
        edit->setFont(m_font);
        edit->setUndoRedoEnabled(false);
        // The clicks are the window's (below); Qt would focus an edit before any filter sees
        // the press, so only the keyboard focuses them. No context menu either.
        edit->setFocusPolicy(Qt::TabFocus);
        edit->setContextMenuPolicy(Qt::NoContextMenu);
    }
    m_editStatus->setAccessibleName(ResourceString(kStrStatusViewName));
    m_editConsole->setAccessibleName(ResourceString(kStrConsoleViewName));
    m_strStatus.clear();
    m_strConsole.clear();
    m_strTimeout.clear();

    // The console state is read once at opening; every later RefreshStatus relies on this value.
    m_bConsoleOpen = ConsoleOpen(kChannel);
    m_nConnectType = GetConnectType();
    // The line is at most 31 bytes: it and the CR fit the 33-byte command.
    char line[32] = {};
    GetConsoleCommand(0, name, line);
    // Terminating the last byte caps strlen at 31 even if the library fills all 32. For example, a
    // 10-byte command becomes 10 bytes, then a CR at index 10, then zeros.
    line[sizeof line - 1] = '\0';
    std::memcpy(m_szStatusCommand, line, std::strlen(line));
    m_szStatusCommand[std::strlen(line)] = '\r';

    RestartIdleTimeout();
    SetMinTrackSize(QSize(640, 480));
    const QSize client = GetClientRect().size();
    LayoutStatus(client.width(), client.height());
    RememberCursor();
    TrackMouseMoves(this);
    RefreshStatus();
    return true;
}

void CDlgStatus::LayoutStatus(int cx, int cy) {
    // Until OnInitDialog has found the views there is nothing to place, so an early OnSize does
    // nothing.
    if (m_editStatus == nullptr) return;
    m_editStatus->setGeometry(10, 35, cx - 20, 150);
    // The console takes the height that is left. With cy 480 it gets 250 pixels from y 190, ending
    // at 440, just above the buttons at cy - 35.
    m_editConsole->setGeometry(10, 190, cx - 20, cy - 230);
    // As wide as its text needs in this font, at least as laid out.
    if (QWidget* copy = GetDlgItem(kCopyStatus)) {
        copy->setGeometry(10, cy - 35, std::max(70, copy->sizeHint().width()), 25);
    }
    if (QWidget* close = GetDlgItem(IDCANCEL)) close->setGeometry(cx - 80, cy - 35, 70, 25);
    update();
}

void CDlgStatus::OnSize(int cx, int cy) {
    LayoutStatus(cx, cy);
}

void CDlgStatus::RefreshStatus() {
    // Each cycle starts with no replies counted and an empty console text; the view keeps the
    // previous cycle's text until this cycle's replies are in.
    m_nReplyCount = 0;
    m_strConsole.clear();
    m_strStatus = ComposeStatusText();
    ReplaceKeepingPosition(m_editStatus, m_strStatus);
    // A command that is only the CR (length 1), or is empty, is not sent; the 100 ms timer then
    // refreshes the upper text alone.
    if (m_bConsoleOpen && std::strlen(m_szStatusCommand) > 1) {
        ConsoleSend(kChannel, m_szStatusCommand);
        ConsoleRead(kChannel);
    } else {
        SetTimer(kTimerRefresh, 100);
    }
}

void CDlgStatus::OnDeviceText(const char* text, int kind) {
    // Only kind 3 texts are taken as console replies. A null text still counts as a reply. The
    // decoder keeps its state between calls, so a UTF-8 sequence split across two replies is still
    // joined.
    if (kind != 3) return;
    if (text != nullptr)
        m_strConsole += m_decodeReply.decode(QByteArrayView(text, std::strlen(text)));
    ++m_nReplyCount;
    SetTimer(kTimerPoll, 300);
}

void CDlgStatus::OnTimer(std::uintptr_t id) {
    if (id == kTimerRefresh) {
        KillTimer(kTimerRefresh);
        RefreshStatus();
    } else if (id == kTimerPoll) {
        KillTimer(kTimerPoll);
        // With fewer than kRepliesPerCycle replies, the dialog reads again. The next poll is armed
        // by the next reply's OnDeviceText, not here.
        if (m_nReplyCount < kRepliesPerCycle) {
            ConsoleRead(kChannel);
            return;
        }
        // Redraw is off so the view is not painted between the text change and the scroll back.
        SetRedraw(m_editConsole, false);
        ReplaceKeepingPosition(m_editConsole, m_strConsole);
        SetRedraw(m_editConsole, true);
        RefreshStatus();
    }
}

bool CDlgStatus::PreTranslateMessage(const Msg& msg) {
    // Right presses are swallowed everywhere, and left presses inside either view, so the mouse
    // never reaches the views.
    if (msg.message == WM_RBUTTONDOWN) return true;
    if (msg.message == WM_LBUTTONDOWN &&
        (Inside(m_editStatus, msg.pt) || Inside(m_editConsole, msg.pt))) {
        return true;
    }
    return CDeviceToolDialog::PreTranslateMessage(msg);
}

void CDlgStatus::OnCopyStatus() {
    const QString text =
        EditText(m_editStatus) + QStringLiteral("\r\n\r\n") + EditText(m_editConsole);
    SetClipboardText(text);  // nothing is copied when there is no clipboard
}

}  // namespace mxbeacon
