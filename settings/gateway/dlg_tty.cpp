/*
 * Edits a working copy of the gateway's serial-port table, one port at a time. OnInitDialog copies
 * the program's table into m_pPorts and shows the port at m_nPortIndex. ShowPort decodes the
 * port's bytes into the controls, and StorePort encodes the controls back into the copy. Previous,
 * Next, Apply to all and OK each call StorePort first and go no further when it refuses. OK copies
 * the working copy back over GatewayPortTable.
 */
#include "settings/gateway/dlg_tty.h"

#include <algorithm>
#include <cstring>

#include "platform/ui/controls.h"
#include "platform/ui/edit_limit.h"
#include "settings/gateway/port_texts.h"
#include "shared/controls/dialog_keys.h"
#include "shared/controls/message_box.h"

namespace mxbeacon {

using namespace platform;

namespace {

// String-table entries for the refusal at StorePort's line-format check and for the apply-to-all
// question.
constexpr int kStringSevenBitsNeedParity = 230;
constexpr int kStringApplyToAll = 231;

// Bits of the line-format byte.
constexpr unsigned kParityShift = 5;
constexpr unsigned kDataShift = 2;
// The line-format byte holds the parity code in bits 5 to 7, the data-bits code in bits 2 to 4 and
// the stop-bits code in bits 0 to 1. The flow code sits in bits 5 to 7 of its own byte.
constexpr std::uint8_t kParityMask = 7u << kParityShift;
constexpr std::uint8_t kDataMask = 7u << kDataShift;
constexpr std::uint8_t kStopMask = 3u;
constexpr unsigned kFlowShift = 5;

// The number a digits-only edit holds, saturated at `maximum` (long texts included).
int NumberOf(const QString& text, int maximum) {
    // Digits are read up to the first non-digit, so "12a3" gives 12 and an empty text or a leading
    // sign gives 0.
    long long value = 0;
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) break;
        // Capping at maximum + 1 inside the loop keeps a long text from overflowing. With maximum
        // 65535, "9999999" stops growing at 65536 and then returns 65535.
        value = std::min<long long>(value * 10 + (c.unicode() - '0'), maximum + 1LL);
    }
    return static_cast<int>(std::min<long long>(value, maximum));
}

// The selected entry of a combo when it is one of the first `count`, else -1.
int Selected(const QComboBox* combo, int count) {
    // A combo showing nothing has index -1, which also yields -1 here.
    const int index = combo->currentIndex();
    return index >= 0 && index < count ? index : -1;
}

}  // namespace

CDlgTTY::CDlgTTY(QWidget* owner) : Dialog(kTemplate, owner) {}

bool CDlgTTY::PreTranslateMessage(const Msg& msg) {
    return FilterDialogKeys(msg) || Dialog::PreTranslateMessage(msg);
}

bool CDlgTTY::OnInitDialog() {
    Dialog::OnInitDialog();
    m_comboBaud = Item<QComboBox>(kBaud);
    m_comboParity = Item<QComboBox>(kParity);
    m_comboDataBits = Item<QComboBox>(kDataBits);
    m_comboStopBits = Item<QComboBox>(kStopBits);
    m_comboFlow = Item<QComboBox>(kFlow);
    m_comboTelnet = Item<QComboBox>(kTelnet);
    m_comboLoginMessage = Item<QComboBox>(kLoginMessage);
    m_editDescription = Item<QLineEdit>(kDescription);
    SetEditLimit(m_editDescription, kDescriptionChars);
    for (int id : {kTcpPort, kTimeout}) ConnectEditNotifications(GetDlgItem(id));

    // With no program table the count is 0, so no working copy is made and ShowPort and StorePort
    // do nothing.
    m_nPortCount = GatewayPortTable ? GatewayPortCount : 0;
    if (m_nPortCount > 0) {
        m_pPorts = std::make_unique<TTYPortRecord[]>(static_cast<std::size_t>(m_nPortCount));
        std::memcpy(m_pPorts.get(), GatewayPortTable.get(),
                    sizeof(TTYPortRecord) * static_cast<std::size_t>(m_nPortCount));
    }
    // ShowPort returns at once when m_nPortIndex was not set to a port inside the table.
    ShowPort();
    return true;
}

LRESULT CDlgTTY::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_COMMAND) {
        const int id = static_cast<int>(LowWord(wParam));
        const UINT code = HighWord(wParam);
        // Leaving either number edit rewrites its text to the held value, so a typed 70000 in the
        // TCP port edit becomes 65535.
        if (code == EN_KILLFOCUS && (id == kTcpPort || id == kTimeout)) {
            ClampNumber(id, id == kTcpPort ? kMaxTcpPort : kMaxTimeout);
            return 0;
        }
        if (code == BN_CLICKED && (id == kPrevious || id == kNext || id == kApplyToAll)) {
            if (id == kApplyToAll) {
                OnApplyToAll();
            } else {
                OnStep(id == kNext ? 1 : -1);
            }
            return 0;
        }
    }
    return Dialog::WindowProc(msg, wParam, lParam);
}

void CDlgTTY::ClampNumber(int id, int maximum) {
    const QString text = GetDlgItemText(id);
    const QString held = QString::number(NumberOf(text, maximum));
    if (text != held) SetDlgItemText(id, held);
}

void CDlgTTY::ClampNumbers() {
    // A button pressed by its key or by a program takes no focus: the numbers are held here too.
    ClampNumber(kTcpPort, kMaxTcpPort);
    ClampNumber(kTimeout, kMaxTimeout);
}

void CDlgTTY::ShowPort() {
    if (!IsShownPort()) return;
    const TTYPortRecord& port = m_pPorts[static_cast<std::size_t>(m_nPortIndex)];
    // The title counts ports from 1, while m_nPortIndex counts from 0.
    SetDlgItemText(kTitle, QStringLiteral("TTY %1").arg(m_nPortIndex + 1));

    // A baud rate missing from the list gives index -1, so the combo shows nothing.
    m_comboBaud->setCurrentIndex(m_comboBaud->findText(QString::number(port.baud)));
    // The parity code is also the combo index, and a code past the list's entries shows nothing.
    const int parity = port.lineFormat >> kParityShift;
    m_comboParity->setCurrentIndex(parity < m_comboParity->count() ? parity : -1);
    // Data code 2 (seven bits) is entry 0 and code 3 (eight bits) is entry 1. For example,
    // lineFormat 0x0C gives parity 0, data entry 1 and stop entry 0.
    const int dataBits = (port.lineFormat & kDataMask) >> kDataShift;
    m_comboDataBits->setCurrentIndex(dataBits == 2 ? 0 : dataBits == 3 ? 1 : -1);
    const int stop = port.lineFormat & kStopMask;  // 1.5 stop bits: no entry
    m_comboStopBits->setCurrentIndex(stop == 0 ? 0 : stop == 2 ? 1 : -1);
    const int flow = port.flow >> kFlowShift;
    m_comboFlow->setCurrentIndex(flow < m_comboFlow->count() ? flow : -1);

    SetDlgItemText(kTcpPort, QString::number(port.tcpPort));
    SetDlgItemText(kTimeout, QString::number(port.timeoutMinutes));
    // Bit 0 of options is Telnet and bit 1 is the login message. Entry 1 of each combo means set.
    m_comboTelnet->setCurrentIndex((port.options & 1u) != 0 ? 1 : 0);
    m_comboLoginMessage->setCurrentIndex((port.options & 2u) != 0 ? 1 : 0);
    m_editDescription->setText(PortDescription(port));
}

bool CDlgTTY::StorePort() {
    if (!IsShownPort()) return false;
    ClampNumbers();
    TTYPortRecord& port = m_pPorts[static_cast<std::size_t>(m_nPortIndex)];
    // A field whose combo shows nothing (a value the list cannot show) keeps what it holds.
    const int parity = Selected(m_comboParity, 5);
    const int dataBits = Selected(m_comboDataBits, 2);
    const int stop = Selected(m_comboStopBits, 2);
    const int flow = Selected(m_comboFlow, 2);
    // The check uses the codes the port will end up with: a blank combo contributes the stored
    // code.
    const int parityCode = parity >= 0 ? parity : port.lineFormat >> kParityShift;
    const int dataCode = dataBits >= 0 ? dataBits + 2 : (port.lineFormat & kDataMask) >> kDataShift;
    // Parity code 0 with data code 2 is refused before anything of the port is written, so a
    // refusal leaves the record untouched.
    if (parityCode == 0 && dataCode == 2) {
        ShowMessageBoxId(kStringSevenBitsNeedParity, this, MB_ICONEXCLAMATION);
        return false;
    }

    if (Selected(m_comboBaud, m_comboBaud->count()) >= 0) {
        port.baud = m_comboBaud->currentText().toUInt();
    }
    // Each field is merged into the byte under its own mask, so the bits a blank combo leaves
    // alone survive.
    std::uint8_t line = port.lineFormat;
    if (parity >= 0)
        line = static_cast<std::uint8_t>((line & ~kParityMask) | parity << kParityShift);
    if (dataBits >= 0)
        line = static_cast<std::uint8_t>((line & ~kDataMask) | (dataBits + 2) << kDataShift);
    if (stop >= 0) line = static_cast<std::uint8_t>((line & ~kStopMask) | (stop != 0 ? 2 : 0));
    port.lineFormat = line;
    // The whole flow byte is rewritten, which clears its bits 0 to 4.
    if (flow >= 0) port.flow = static_cast<std::uint8_t>(flow << kFlowShift);
    const int telnet = std::max(0, Selected(m_comboTelnet, 2));
    const int message = std::max(0, Selected(m_comboLoginMessage, 2));
    // options is rebuilt from the two combos alone, so bits above 1 are cleared. A blank combo
    // counts as 0.
    port.options = static_cast<std::uint8_t>(message * 2 + telnet);
    port.tcpPort = static_cast<std::uint16_t>(NumberOf(GetDlgItemText(kTcpPort), kMaxTcpPort));
    port.timeoutMinutes =
        static_cast<std::uint16_t>(NumberOf(GetDlgItemText(kTimeout), kMaxTimeout));
    SetPortDescription(port, m_editDescription->text());
    return true;
}

void CDlgTTY::OnStep(int delta) {
    const int next = m_nPortIndex + delta;
    // The shown port is stored before moving. A step past either end, or a refused store, leaves
    // the dialog on the same port.
    if (next < 0 || next >= m_nPortCount || !StorePort()) return;
    m_nPortIndex = next;
    ShowPort();
}

void CDlgTTY::OnApplyToAll() {
    if (ShowMessageBoxId(kStringApplyToAll, this, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    if (!StorePort()) return;
    const TTYPortRecord& shown = m_pPorts[static_cast<std::size_t>(m_nPortIndex)];
    // The loop also writes the shown port over itself. The TCP port and the description stay per
    // port.
    for (int i = 0; i < m_nPortCount; ++i) {
        TTYPortRecord& port = m_pPorts[static_cast<std::size_t>(i)];
        port.baud = shown.baud;
        port.lineFormat = shown.lineFormat;
        port.flow = shown.flow;
        std::memcpy(port.lineCarried, shown.lineCarried, sizeof port.lineCarried);
        port.options = shown.options;
        port.timeoutMinutes = shown.timeoutMinutes;
    }
}

void CDlgTTY::OnOK() {
    // A refused store keeps the dialog open, and the program's table is written only once the
    // shown port has been stored.
    if (!StorePort()) return;
    std::memcpy(GatewayPortTable.get(), m_pPorts.get(),
                sizeof(TTYPortRecord) * static_cast<std::size_t>(m_nPortCount));
    EndDialog(IDOK);
}

}  // namespace mxbeacon
