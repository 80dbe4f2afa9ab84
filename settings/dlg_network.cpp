/*
 * Edits the device's IPv4 and IPv6 addressing directly in the decoded settings record.
 * LoadNetworkPage resets every control and then shows the record. The click and combo handlers
 * switch enable states and refill fields from the record. ApplyWLANMode lets the WLAN page disable
 * the whole page for soft AP or restore it as its choices stand. StoreNetworkPage runs every check
 * before it writes anything. OnInitDialog must run before the load, which uses its control
 * pointers without checking them, and most handlers do nothing until a record is loaded.
 */
#include "settings/dlg_network.h"

#include <cstring>

#include "platform/ui/edit_limit.h"
#include "settings/ipv4_checks.h"
#include "settings/ipv6_text.h"
#include "shared/controls/dialog_keys.h"
#include "shared/controls/message_box.h"
#include "shared/controls/page_background.h"
#include "shared/page_messages.h"

namespace mxbeacon {

using namespace platform;

namespace {

constexpr int kMsgInvalidIPv6 = 117;
constexpr int kMsgInvalidMask = 118;
constexpr int kMsgInvalidIPv4 = 119;
constexpr int kComboDisable = 0;
constexpr int kComboEnable = 1;
constexpr int kEuiRandom = 1;
constexpr int kTopologySoftAP = 2;

// The record keeps the four IPv4 bytes as they go on the wire, first octet first; the address
// controls take the first octet in the highest byte.
std::uint32_t FromRecord(std::uint32_t stored) {
    std::uint8_t b[4];
    std::memcpy(b, &stored, sizeof b);
    // For example, record bytes 192, 168, 1, 10 in memory give 0xC0A8010A whatever the host byte
    // order, and ToRecord turns that value back into the same four bytes.
    return std::uint32_t{b[0]} << 24 | std::uint32_t{b[1]} << 16 | std::uint32_t{b[2]} << 8 | b[3];
}

std::uint32_t ToRecord(std::uint32_t value) {
    const std::uint8_t b[4] = {
        static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
        static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
    std::uint32_t stored;
    std::memcpy(&stored, b, sizeof stored);
    return stored;
}

std::uint32_t AddressOf(const IPAddressCtrl* control) {
    std::uint32_t value = 0;
    control->GetAddress(value);
    return value;
}

// Gateway and DNS of a static IPv6 setting: all zero shows as an empty field.
QString OptionalIPv6Text(const std::uint8_t address[16]) {
    static constexpr std::uint8_t kZero[16] = {};
    return std::memcmp(address, kZero, sizeof kZero) == 0 ? QString() : FormatIPv6Text(address);
}

// An address longer than its field shows from its start.
void ShowText(QLineEdit* field, const QString& text) {
    field->setText(text);
    field->setCursorPosition(0);
}

void SetFlag(std::uint32_t& flags, std::uint32_t bit, bool on) {
    // The bit is set when on is true and cleared otherwise, and the other bits are left as they
    // were.
    flags = on ? flags | bit : flags & ~bit;
}

}  // namespace

bool CDlgNetwork::PreTranslateMessage(const Msg& msg) {
    // FilterDialogKeys gets the first chance at the message. Only messages it does not consume
    // reach the base class.
    return FilterDialogKeys(msg) || Dialog::PreTranslateMessage(msg);
}

bool CDlgNetwork::OnInitDialog() {
    Dialog::OnInitDialog();
    m_ipAddress = Item<IPAddressCtrl>(kAddress);
    m_ipMask = Item<IPAddressCtrl>(kMask);
    m_ipGateway = Item<IPAddressCtrl>(kGateway);
    m_ipDNS = Item<IPAddressCtrl>(kDns);
    m_checkAutoDNS = Item<QAbstractButton>(kAutoDns);
    m_checkAutoDNS6 = Item<QAbstractButton>(kAutoDns6);
    m_comboIPv6 = Item<QComboBox>(kIPv6);
    m_comboEUI = Item<QComboBox>(kEui);
    m_addrIPv6 = Item<QLineEdit>(kAddress6);
    m_addrGateway6 = Item<QLineEdit>(kGateway6);
    m_addrDNS6 = Item<QLineEdit>(kDns6);
    m_editPrefix = Item<QLineEdit>(kPrefix);
    // Three characters are enough for every allowed prefix, from 0 up to 128.
    SetEditLimit(m_editPrefix, 3);
    // The prefix edit's own label is only the slash after the address.
    m_editPrefix->setAccessibleName(m_addrIPv6->accessibleName() + QStringLiteral(" /"));
    return true;
}

LRESULT CDlgNetwork::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_PAINT) {
        PaintPageBackground(this);
        return 0;
    }
    if (msg == WM_SAVE_SETTINGS) return StoreNetworkPage();
    if (msg == WM_COMMAND) {
        struct Handler {
            int id;
            UINT code;
            void (CDlgNetwork::*handle)();
        };
        // Each entry pairs a control id and notification code with a handler. The first match runs
        // and returns 0, and unmatched commands fall through to Dialog::WindowProc. A new command
        // handler needs only a new entry here.
        static constexpr Handler kHandlers[] = {
            {kDhcp, BN_CLICKED, &CDlgNetwork::OnBnClickedDhcp},
            {kStatic, BN_CLICKED, &CDlgNetwork::OnBnClickedStatic},
            {kAutoDns, BN_CLICKED, &CDlgNetwork::OnBnClickedAutoDNS},
            {kIPv6Auto, BN_CLICKED, &CDlgNetwork::OnBnClickedIPv6Auto},
            {kIPv6Static, BN_CLICKED, &CDlgNetwork::OnBnClickedIPv6Static},
            {kAutoDns6, BN_CLICKED, &CDlgNetwork::OnBnClickedAutoDNS6},
            {kIPv6, CBN_SELCHANGE, &CDlgNetwork::OnCbnSelchangeIPv6},
        };
        for (const Handler& h : kHandlers) {
            if (static_cast<int>(LowWord(wParam)) == h.id && HighWord(wParam) == h.code) {
                (this->*h.handle)();
                return 0;
            }
        }
    }
    return Dialog::WindowProc(msg, wParam, lParam);
}

void CDlgNetwork::EnableAll(std::initializer_list<int> ids, bool enabled) {
    for (int id : ids) EnableDlgItem(id, enabled);
}

void CDlgNetwork::ShowIPv4FromRecord() {
    m_ipAddress->SetAddress(FromRecord(m_pSettings->ipv4Address));
    m_ipMask->SetAddress(FromRecord(m_pSettings->ipv4Subnet));
    m_ipGateway->SetAddress(FromRecord(m_pSettings->ipv4Gateway));
    m_ipDNS->SetAddress(FromRecord(m_pSettings->ipv4Dns));
}

void CDlgNetwork::FillIPv6StaticFromRecord() {
    ShowText(m_addrIPv6, FormatIPv6Text(m_pSettings->ipv6Address));
    ShowText(m_addrGateway6, OptionalIPv6Text(m_pSettings->ipv6Gateway));
    ShowText(m_addrDNS6, OptionalIPv6Text(m_pSettings->ipv6Dns));
    // The prefix is always shown, even when it is 0, unlike the optional gateway and DNS fields.
    m_editPrefix->setText(QString::number(m_pSettings->ipv6Prefix));
}

// Static IPv6: the four fields open and filled from the record, automatic DNS off.
void CDlgNetwork::ShowIPv6Static() {
    FillIPv6StaticFromRecord();
    EnableAll({kAddress6, kGateway6, kDns6, kPrefix}, true);
    // With static IPv6 the DNS comes from the field, so the automatic DNS box is unchecked and
    // disabled.
    CheckDlgButton(kAutoDns6, false);
    EnableDlgItem(kAutoDns6, false);
}

void CDlgNetwork::SetIPv6Off() {
    // The IPv6 combo itself stays enabled here, so the user can turn IPv6 on again.
    EnableAll({kEui, kAddress6, kGateway6, kDns6, kPrefix, kIPv6Auto, kIPv6Static, kAutoDns6},
              false);
}

void LoadNetworkPage(CDlgNetwork* page, ENVSInfo* settings, std::uint8_t ipv6Usable) {
    using P = CDlgNetwork;
    page->m_pSettings = settings;
    page->m_bIPv6Usable = ipv6Usable;
    // The record's flags are read once. The rest of the load uses this copy.
    const std::uint32_t flags = settings->flags;

    // Every field is cleared and the IPv4 group re-enabled first, so nothing of a device shown
    // before survives.
    for (IPAddressCtrl* c : {page->m_ipAddress, page->m_ipMask, page->m_ipGateway, page->m_ipDNS})
        c->ClearAddress();
    // The radios too: a soft-AP device shown before may have left them disabled.
    page->EnableAll(
        {P::kAddress, P::kMask, P::kGateway, P::kDns, P::kAutoDns, P::kDhcp, P::kStatic}, true);
    for (QLineEdit* e :
         {page->m_addrIPv6, page->m_addrGateway6, page->m_addrDNS6, page->m_editPrefix})
        e->clear();

    // With DHCP the address fields stay disabled. The DNS field is enabled and filled from the
    // record only when automatic DNS is off; otherwise it stays empty from the reset above.
    if (flags & P::kFlagDhcp) {
        page->CheckRadioButton(P::kDhcp, P::kStatic, P::kDhcp);
        page->EnableAll({P::kAddress, P::kMask, P::kGateway, P::kDns}, false);
        const bool autoDns = (flags & P::kFlagAutoDns) != 0;
        page->CheckDlgButton(P::kAutoDns, autoDns);
        if (!autoDns) {
            page->EnableDlgItem(P::kDns, true);
            page->m_ipDNS->SetAddress(FromRecord(settings->ipv4Dns));
        }
    } else {
        page->CheckRadioButton(P::kDhcp, P::kStatic, P::kStatic);
        page->ShowIPv4FromRecord();
        // With a static IPv4 address, automatic DNS is unchecked and disabled, because the DNS
        // field is always entered by hand.
        page->CheckDlgButton(P::kAutoDns, false);
        page->EnableDlgItem(P::kAutoDns, false);
    }

    if (!ipv6Usable) {
        // Nothing of a device shown before may remain in the disabled group.
        page->m_comboIPv6->setCurrentIndex(-1);
        page->m_comboEUI->setCurrentIndex(-1);
        // A button id of 0 unchecks both IPv6 radios.
        page->CheckRadioButton(P::kIPv6Auto, P::kIPv6Static, 0);
        page->EnableDlgItem(P::kIPv6, false);
        page->SetIPv6Off();
        return;
    }
    page->EnableDlgItem(P::kIPv6, true);
    page->m_comboEUI->setCurrentIndex((flags & P::kFlagRandomEui) ? kEuiRandom : 0);
    page->CheckRadioButton(P::kIPv6Auto, P::kIPv6Static,
                           (flags & P::kFlagIPv6Static) ? P::kIPv6Static : P::kIPv6Auto);
    // The combo index must be set before RestoreIPv6Group, which reads it to decide the group's
    // state.
    page->m_comboIPv6->setCurrentIndex((flags & P::kFlagIPv6) ? kComboEnable : kComboDisable);
    page->RestoreIPv6Group();
}

// Load and WLAN mode changes: the group as the record has it, for the combo's current choice and
// the radios' current state.
void CDlgNetwork::RestoreIPv6Group() {
    const int choice = m_comboIPv6->currentIndex();
    if (choice == kComboDisable) {
        SetIPv6Off();
        return;
    }
    // With no selection (index -1) the group is left exactly as it is.
    if (choice != kComboEnable) return;
    EnableAll({kEui, kIPv6Auto, kIPv6Static}, true);
    if (IsDlgButtonChecked(kIPv6Static)) {
        ShowIPv6Static();
        return;
    }
    EnableAll({kAddress6, kGateway6, kDns6, kPrefix}, false);
    EnableDlgItem(kAutoDns6, true);
    // The automatic DNS state comes from the record flag, not from the checkbox, so a mode change
    // restores the loaded choice.
    const bool autoDns = (m_pSettings->flags & kFlagAutoDns6) != 0;
    CheckDlgButton(kAutoDns6, autoDns);
    if (autoDns) {
        m_addrDNS6->clear();
    } else {
        EnableDlgItem(kDns6, true);
        ShowText(m_addrDNS6, FormatIPv6Text(m_pSettings->ipv6Dns));
    }
}

void ApplyWLANMode(CDlgNetwork* page, int wlanEnabled, int topology) {
    using P = CDlgNetwork;
    // Only an enabled WLAN in topology 2 disables the page. Every other combination re-enables it.
    if (wlanEnabled == 1 && topology == kTopologySoftAP) {
        page->EnableAll({P::kAddress, P::kMask, P::kGateway, P::kDns, P::kAutoDns, P::kDhcp,
                         P::kStatic, P::kIPv6, P::kEui, P::kAddress6, P::kGateway6, P::kDns6,
                         P::kPrefix, P::kIPv6Auto, P::kIPv6Static, P::kAutoDns6},
                        false);
        return;
    }
    page->EnableAll(
        {P::kAddress, P::kMask, P::kGateway, P::kDns, P::kAutoDns, P::kDhcp, P::kStatic}, true);
    // Enable states are rebuilt from the radios as they stand, without reloading values. With DHCP
    // the DNS field is enabled only while automatic DNS is unchecked.
    if (page->IsDlgButtonChecked(P::kStatic)) {
        page->EnableDlgItem(P::kAutoDns, false);
    } else {
        page->EnableAll({P::kAddress, P::kMask, P::kGateway}, false);
        page->EnableDlgItem(P::kDns, !page->IsDlgButtonChecked(P::kAutoDns));
    }
    // The IPv6 group comes back only when the device supports it and a record is loaded. Otherwise
    // it keeps the state the load left.
    if (page->m_bIPv6Usable && page->m_pSettings != nullptr) {
        page->EnableDlgItem(P::kIPv6, true);
        page->RestoreIPv6Group();
    }
}

void CDlgNetwork::OnBnClickedDhcp() {
    // Choosing DHCP drops any typed static values and turns automatic DNS on.
    for (IPAddressCtrl* c : {m_ipAddress, m_ipMask, m_ipGateway, m_ipDNS}) c->ClearAddress();
    EnableAll({kAddress, kMask, kGateway, kDns}, false);
    EnableDlgItem(kAutoDns, true);
    CheckDlgButton(kAutoDns, true);
}

void CDlgNetwork::OnBnClickedStatic() {
    if (m_pSettings == nullptr) return;
    // Switching to static shows the record's values again, so earlier typing in these fields is
    // lost.
    ShowIPv4FromRecord();
    EnableAll({kAddress, kMask, kGateway, kDns}, true);
    CheckDlgButton(kAutoDns, false);
    EnableDlgItem(kAutoDns, false);
}

void CDlgNetwork::OnBnClickedAutoDNS() {
    if (m_pSettings == nullptr) return;
    if (IsDlgButtonChecked(kAutoDns)) {
        m_ipDNS->ClearAddress();
        EnableDlgItem(kDns, false);
    } else {
        EnableDlgItem(kDns, true);
        m_ipDNS->SetAddress(FromRecord(m_pSettings->ipv4Dns));
    }
}

// A fresh choice in the IPv6 combo by the user.
void CDlgNetwork::OnCbnSelchangeIPv6() {
    if (m_pSettings == nullptr) return;
    const int choice = m_comboIPv6->currentIndex();
    // Unlike RestoreIPv6Group, turning IPv6 on in automatic mode checks automatic DNS regardless
    // of the record.
    if (choice == kComboEnable) {
        EnableAll({kEui, kIPv6Auto, kIPv6Static}, true);
        if (IsDlgButtonChecked(kIPv6Static)) {
            ShowIPv6Static();
        } else {
            EnableAll({kAddress6, kGateway6, kDns6, kPrefix}, false);
            EnableDlgItem(kAutoDns6, true);
            CheckDlgButton(kAutoDns6, true);
        }
    } else if (choice == kComboDisable) {
        EnableAll({kEui, kAddress6, kGateway6, kDns6, kPrefix, kIPv6Auto, kIPv6Static}, false);
        for (QLineEdit* e : {m_addrIPv6, m_addrGateway6, m_addrDNS6, m_editPrefix}) e->clear();
        CheckDlgButton(kAutoDns6, false);
        EnableDlgItem(kAutoDns6, false);
    }
}

void CDlgNetwork::OnBnClickedIPv6Auto() {
    // This handler reads no record, so it needs no check for a loaded page.
    EnableAll({kAddress6, kGateway6, kDns6, kPrefix}, false);
    for (QLineEdit* e : {m_addrIPv6, m_addrGateway6, m_addrDNS6, m_editPrefix}) e->clear();
    EnableDlgItem(kAutoDns6, true);
    CheckDlgButton(kAutoDns6, true);
}

void CDlgNetwork::OnBnClickedIPv6Static() {
    if (m_pSettings == nullptr) return;
    ShowIPv6Static();
}

void CDlgNetwork::OnBnClickedAutoDNS6() {
    if (m_pSettings == nullptr) return;
    if (IsDlgButtonChecked(kAutoDns6)) {
        m_addrDNS6->clear();
        EnableDlgItem(kDns6, false);
    } else {
        EnableDlgItem(kDns6, true);
        ShowText(m_addrDNS6, FormatIPv6Text(m_pSettings->ipv6Dns));
    }
}

int CDlgNetwork::Refuse(int messageId, int controlId) {
    ShowMessageBoxId(messageId, this, MB_ICONEXCLAMATION);
    if (QWidget* control = GetDlgItem(controlId)) control->setFocus(Qt::OtherFocusReason);
    // Returning 0 lets each check refuse with a single return statement.
    return 0;
}

int CDlgNetwork::StoreNetworkPage() {
    if (m_pSettings == nullptr) return 1;  // nothing loaded, nothing to store

    // Every check comes before any store, so a refused page leaves the record as it was.
    std::uint8_t ipv6[3][16] = {};
    unsigned prefix = 0;
    if (m_bIPv6Usable) {
        const QLineEdit* fields[3] = {m_addrIPv6, m_addrGateway6, m_addrDNS6};
        const int ids[3] = {kAddress6, kGateway6, kDns6};
        static constexpr std::uint8_t kLoopback[16] = {0, 0, 0, 0, 0, 0, 0, 0,
                                                       0, 0, 0, 0, 0, 0, 0, 1};
        for (int i = 0; i < 3; ++i) {
            const QString text = fields[i]->text();
            if (text.isEmpty()) continue;  // the all-zero address
            // Text that does not parse is refused. So is any address in the multicast range
            // ff00::/8 (first byte 0xFF) and the loopback address ::1.
            if (!ParseIPv6Text(text, ipv6[i]) || ipv6[i][0] == 0xFF ||
                std::memcmp(ipv6[i], kLoopback, 16) == 0)
                return Refuse(kMsgInvalidIPv6, ids[i]);
        }
        // Digits only and three at most, read unsigned: no sign or wrap reaches the record.
        const QString text = m_editPrefix->text();
        bool ok = true;
        // An empty prefix stores 0. For example, "abc" fails to parse and "129" exceeds 128, and
        // both are refused at the prefix field.
        if (!text.isEmpty()) prefix = text.toUInt(&ok, 10);
        if (!ok || prefix > kMaxPrefix) return Refuse(kMsgInvalidIPv6, kPrefix);
    }

    const bool ipv4Static = IsDlgButtonChecked(kStatic);
    if (ipv4Static) {
        // The mask is checked first, then the host address against that mask. Both checks apply
        // only to a static IPv4 setting.
        if (!IsValidSubnetMask(AddressOf(m_ipMask))) return Refuse(kMsgInvalidMask, kMask);
        if (!IsValidHostAddress(AddressOf(m_ipMask), AddressOf(m_ipAddress)))
            return Refuse(kMsgInvalidIPv4, kAddress);
    }

    ENVSInfo& s = *m_pSettings;
    if (ipv4Static) {
        s.ipv4Address = ToRecord(AddressOf(m_ipAddress));
        s.ipv4Subnet = ToRecord(AddressOf(m_ipMask));
        s.ipv4Gateway = ToRecord(AddressOf(m_ipGateway));
        s.ipv4Dns = ToRecord(AddressOf(m_ipDNS));
        // A static setting writes all four addresses and clears both DHCP and automatic DNS.
        s.flags &= ~(kFlagDhcp | kFlagAutoDns);
    } else {
        s.flags |= kFlagDhcp;
        if (IsDlgButtonChecked(kAutoDns)) {
            s.flags |= kFlagAutoDns;
        } else {
            // With DHCP and manual DNS, only the DNS address is written. The static address, mask
            // and gateway in the record are left untouched.
            s.ipv4Dns = ToRecord(AddressOf(m_ipDNS));
            s.flags &= ~kFlagAutoDns;
        }
    }

    if (m_bIPv6Usable) {
        const int choice = m_comboIPv6->currentIndex();
        // With no combo selection (index -1) the IPv6 flags stay as they were.
        if (choice == kComboDisable) {
            s.flags &= ~kFlagIPv6;
        } else if (choice == kComboEnable) {
            s.flags |= kFlagIPv6;
            if (IsDlgButtonChecked(kIPv6Static)) {
                s.flags |= kFlagIPv6Static;
                std::memcpy(s.ipv6Address, ipv6[0], 16);
                std::memcpy(s.ipv6Gateway, ipv6[1], 16);
                std::memcpy(s.ipv6Dns, ipv6[2], 16);
                // The prefix was checked to be at most 128, so it fits in 16 bits. The static
                // branch does not change the automatic DNS6 flag.
                s.ipv6Prefix = static_cast<std::uint16_t>(prefix);
            } else {
                s.flags &= ~kFlagIPv6Static;
                if (IsDlgButtonChecked(kAutoDns6)) {
                    s.flags |= kFlagAutoDns6;
                } else {
                    std::memcpy(s.ipv6Dns, ipv6[2], 16);
                    s.flags &= ~kFlagAutoDns6;
                }
            }
            // The EUI flag is updated only when the combo has a selection: index 1 sets it and any
            // other index clears it.
            if (const int eui = m_comboEUI->currentIndex(); eui >= 0)
                SetFlag(s.flags, kFlagRandomEui, eui == kEuiRandom);
        }
    }
    return 1;
}

}  // namespace mxbeacon
