/*
 * Loads a decoded settings record into the WLAN page, reacts to its controls and, on
 * WM_SAVE_SETTINGS, writes the page back into the same record. LoadWLANPage must follow
 * OnInitDialog, since it uses the control pointers OnInitDialog fetches; it also sets m_pSettings,
 * which every handler that touches the record checks first. Switch and topology changes are
 * reported to the main window. Search asks the main window for a connection first and sends
 * WM_DISCONNECT afterwards unless the result was kUsbConnection. The login and Advanced dialogs
 * write their results into the record at once, not at Save.
 */
#include "settings/wlan/dlg_wlan.h"

#include <cstring>

#include "platform/ui/controls.h"
#include "platform/ui/edit_limit.h"
#include "platform/ui/resources.h"
#include "settings/wlan/dlg_search_ap.h"
#include "settings/wlan/dlg_search_channel.h"
#include "settings/wlan/dlg_wlan_advanced.h"
#include "settings/wlan/wlan_bits.h"
#include "shared/controls/dialog_keys.h"
#include "shared/controls/message_box.h"
#include "shared/controls/page_background.h"
#include "shared/controls/text_convert.h"
#include "shared/dlg_login.h"
#include "shared/page_messages.h"

namespace mxbeacon {

using namespace platform;

namespace {

constexpr int kMsgKeyShort = 120;
constexpr int kMsgSSIDLong = 121;
constexpr int kMsgKeyLong = 122;
constexpr int kCaptionSearchChannel = 123;
constexpr int kCaptionSearchAP = 124;
// A WM_ENSURE_CONNECTION result equal to this one is left open after a search; other positive
// results get WM_DISCONNECT.
constexpr LRESULT kUsbConnection = 3;
// 802.1X combo items and the codes the record keeps for them.
constexpr int k8021XOff = 0, k8021XTtls = 1, k8021XPeap = 2;

// The last six hexadecimal digits of the device's MAC address, which an SSID's "$emac_id"
// stands for.
QString MacSuffix() {
    // Zeroed so that a MAC shorter than six characters leaves mac + 6 on zeros and yields an empty
    // suffix.
    char mac[32] = {};
    GetMAC(mac, 0);
    return QString::fromLatin1(mac + 6, static_cast<qsizetype>(std::strlen(mac + 6))).toLower();
}

// The text's UTF-8 form into a zeroed field of `size` bytes.
template <std::size_t N>
void StoreText(const QString& text, char (&field)[N]) {
    // Zeroing first clears what an earlier, longer text left behind; StringToAnsi gets all N
    // bytes, so no byte is reserved for a terminator.
    std::memset(field, 0, N);
    StringToAnsi(text, field, N);
}

}  // namespace

bool CDlgWLAN::PreTranslateMessage(const Msg& msg) {
    return FilterDialogKeys(msg) || Dialog::PreTranslateMessage(msg);
}

bool CDlgWLAN::OnInitDialog() {
    Dialog::OnInitDialog();
    m_comboWLAN = Item<QComboBox>(kWLAN);
    m_comboChannel = Item<QComboBox>(kChannel);
    m_editSSID = Item<QLineEdit>(kSSID);
    m_editKey = Item<QLineEdit>(kKey);
    m_checkHideKey = Item<QAbstractButton>(kHideKey);
    m_combo8021X = Item<QComboBox>(k8021X);
    // Saved so that unchecking Hide key and checking it again restores the edit's own mask
    // character.
    m_chPasswordChar = GetPasswordChar(m_editKey);
    return true;
}

LRESULT CDlgWLAN::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_PAINT) {
        // The page paints its own background, and the base handler never sees WM_PAINT.
        PaintPageBackground(this);
        return 0;
    }
    // StoreWLANPage's 1 or 0 becomes the answer to the main window's store request.
    if (msg == WM_SAVE_SETTINGS) return StoreWLANPage();
    if (msg == WM_COMMAND) {
        struct Handler {
            int id;
            UINT code;
            void (CDlgWLAN::*handle)();
        };
        static constexpr Handler kHandlers[] = {
            {kWLAN, CBN_SELCHANGE, &CDlgWLAN::OnCbnSelchangeWLAN},
            {k8021X, CBN_SELCHANGE, &CDlgWLAN::OnCbnSelchange8021X},
            {kInfrastructure, BN_CLICKED, &CDlgWLAN::OnBnClickedInfrastructure},
            {kSoftAP, BN_CLICKED, &CDlgWLAN::OnBnClickedSoftAP},
            {kHideKey, BN_CLICKED, &CDlgWLAN::OnBnClickedHideKey},
            {kAdvanced, BN_CLICKED, &CDlgWLAN::OnBnClickedAdvanced},
            {kIDPassword, BN_CLICKED, &CDlgWLAN::OnBnClickedIDPassword},
            {kSearch, BN_CLICKED, &CDlgWLAN::OnBnClickedSearch},
        };
        // A command that no entry matches, or a matching id with another notification code, falls
        // through to the base dialog.
        for (const Handler& h : kHandlers) {
            if (static_cast<int>(LowWord(wParam)) == h.id && HighWord(wParam) == h.code) {
                (this->*h.handle)();
                return 0;
            }
        }
    }
    return Dialog::WindowProc(msg, wParam, lParam);
}

LRESULT CDlgWLAN::SendToMainWindow(UINT msg, WPARAM wParam, LPARAM lParam) {
    MessageTarget* target = m_pMainWindow;
    // The page lives in the main window's settings tab: its top-level window is the main one.
    if (target == nullptr && window() != this) target = MessageTarget::Owning(window());
    return target ? target->SendMessage(msg, wParam, lParam) : 0;
}

int CDlgWLAN::Topology() const {
    if (IsDlgButtonChecked(kInfrastructure)) return static_cast<int>(wlan::kInfrastructure);
    // Neither radio checked also reports soft AP.
    return static_cast<int>(wlan::kSoftAP);
}

void CDlgWLAN::EnableWLANControls(bool on) {
    EnableDlgItem(kInfrastructure, on);
    EnableDlgItem(kSoftAP, on);
    if (!on) {
        EnableDlgItem(kChannel, false);
    } else if (IsDlgButtonChecked(kSoftAP)) {
        EnableDlgItem(kChannel, true);
    }
    for (int id : {kSSID, kAdvanced, kKey, kHideKey, k8021X, kSearch}) EnableDlgItem(id, on);
    if (!on) {
        EnableDlgItem(kIDPassword, false);
    } else if (m_combo8021X->currentIndex() > k8021XOff) {
        EnableDlgItem(kIDPassword, true);
    }
}

void LoadWLANPage(CDlgWLAN* page, ENVSInfo* settings, std::uint8_t lanUsable) {
    using P = CDlgWLAN;
    page->m_pSettings = settings;
    page->m_bLANUsable = lanUsable;
    SetPasswordChar(page->m_editKey, page->m_chPasswordChar);

    const bool on = (settings->flags & wlan::kFlagOn) != 0;
    // A device reachable only over WLAN must not switch it off from here.
    page->EnableDlgItem(P::kWLAN, !(lanUsable == 0 && on));
    page->m_comboWLAN->setCurrentIndex(on ? 1 : 0);

    // Cleared first so that an out-of-range channel ends with no selection, and disabled so that
    // only soft AP enables it below.
    page->m_comboChannel->setCurrentIndex(-1);
    page->EnableDlgItem(P::kChannel, false);

    const std::uint32_t word = settings->wlan;
    switch (wlan::kTopology.Get(word)) {
        case wlan::kInfrastructure:
            page->CheckRadioButton(P::kInfrastructure, P::kSoftAP, P::kInfrastructure);
            page->SetDlgItemText(P::kSearch, ResourceString(kCaptionSearchAP));
            break;
        case wlan::kSoftAP:
            page->CheckRadioButton(P::kInfrastructure, P::kSoftAP, P::kSoftAP);
            page->SetDlgItemText(P::kSearch, ResourceString(kCaptionSearchChannel));
            page->EnableDlgItem(P::kChannel, true);
            break;
        default:
            // Zero checks neither radio, and the Search caption stays what it was.
            page->CheckRadioButton(P::kInfrastructure, P::kSoftAP, 0);
            break;
    }

    // A channel the combo cannot show leaves it without a selection (and the record's value
    // stays on Save).
    const auto channel = static_cast<int>(wlan::kChannel.Get(word));
    // The combo index is the channel number: channel 6 selects item 6, the same mapping Search
    // uses with m_nChannelIndex + 1.
    if (channel <= wlan::kMaxChannel) page->m_comboChannel->setCurrentIndex(channel);

    switch (wlan::k8021X.Get(word)) {
        case 0:
            page->m_combo8021X->setCurrentIndex(k8021XOff);
            page->EnableDlgItem(P::kIDPassword, false);
            break;
        case wlan::kEapTtls:
            page->m_combo8021X->setCurrentIndex(k8021XTtls);
            page->EnableDlgItem(P::kIDPassword, true);
            break;
        case wlan::kPeap:
            page->m_combo8021X->setCurrentIndex(k8021XPeap);
            page->EnableDlgItem(P::kIDPassword, true);
            break;
        default:
            // A method the combo cannot show: no selection, and Save keeps the record's code.
            page->m_combo8021X->setCurrentIndex(-1);
            break;
    }

    SetEditLimit(page->m_editSSID, P::kMaxSSIDBytes);
    QString ssid = Utf8ToString(sizeof settings->ssid, settings->ssid);
    static const QString kMacPlaceholder = QStringLiteral("$emac_id");
    // Every occurrence gets the digits, and m_strLoadedSSID keeps the replaced text, so an
    // untouched SSID passes Save's length check unchanged.
    if (ssid.contains(kMacPlaceholder)) ssid.replace(kMacPlaceholder, MacSuffix());
    page->m_editSSID->setText(ssid);
    page->m_strLoadedSSID = ssid;

    SetEditLimit(page->m_editKey, P::kMaxKeyBytes);
    page->m_strLoadedKey = Utf8ToString(sizeof settings->wlanKey, settings->wlanKey);
    page->m_editKey->setText(page->m_strLoadedKey);
    // Long texts show from their start.
    page->m_editSSID->setCursorPosition(0);
    page->m_editKey->setCursorPosition(0);

    page->EnableDlgItem(P::kInternalAntenna, false);
    page->EnableDlgItem(P::kExternalAntenna, false);
    page->m_checkHideKey->setChecked(true);

    // Runs after the loads above, so switching off overrides the channel and ID/password enabling
    // they chose.
    page->EnableWLANControls(on);
    // Unlike the handlers, this sends the raw combo index and the record's topology field, not
    // Topology()'s reading of the radios.
    page->SendToMainWindow(WM_WLAN_MODE, static_cast<WPARAM>(page->m_comboWLAN->currentIndex()),
                           static_cast<LPARAM>(wlan::kTopology.Get(word)));
}

void CDlgWLAN::OnCbnSelchangeWLAN() {
    const bool on = m_comboWLAN->currentIndex() != 0;
    EnableWLANControls(on);
    // The switch becomes 1 or 0 here, while LoadWLANPage sends the combo index as it is.
    SendToMainWindow(WM_WLAN_MODE, on ? 1 : 0, Topology());
}

void CDlgWLAN::OnBnClickedInfrastructure() {
    EnableDlgItem(kChannel, false);
    SetDlgItemText(kSearch, ResourceString(kCaptionSearchAP));
    SendToMainWindow(WM_WLAN_MODE, static_cast<WPARAM>(m_comboWLAN->currentIndex()),
                     static_cast<LPARAM>(wlan::kInfrastructure));
}

void CDlgWLAN::OnBnClickedSoftAP() {
    EnableDlgItem(kChannel, true);
    SetDlgItemText(kSearch, ResourceString(kCaptionSearchChannel));
    SendToMainWindow(WM_WLAN_MODE, static_cast<WPARAM>(m_comboWLAN->currentIndex()),
                     static_cast<LPARAM>(wlan::kSoftAP));
}

void CDlgWLAN::OnBnClickedHideKey() {
    // Checked uses the mask saved by OnInitDialog, unchecked a null QChar; the focus then returns
    // to the key edit.
    SetPasswordChar(m_editKey, m_checkHideKey->isChecked() ? m_chPasswordChar : QChar());
    m_editKey->update();
    m_editKey->setFocus(Qt::OtherFocusReason);
}

void CDlgWLAN::OnCbnSelchange8021X() {
    // Any 802.1X choice but off, including no selection (-1), enables ID/password.
    EnableDlgItem(kIDPassword, m_combo8021X->currentIndex() != k8021XOff);
}

void CDlgWLAN::OnBnClickedIDPassword() {
    // Nothing happens before LoadWLANPage has given a record.
    if (m_pSettings == nullptr) return;
    CDlgLogin login(this);
    login.m_strID = Utf8ToString(sizeof m_pSettings->eapId, m_pSettings->eapId);
    login.m_strPassword = Utf8ToString(sizeof m_pSettings->eapPassword, m_pSettings->eapPassword);
    // Cancel leaves the record's ID and password untouched; OK writes them into the record at
    // once, before any Save.
    if (login.DoModal() != IDOK) return;
    // The dialog has kept both within 32 bytes; the fields need not stay terminated.
    StoreText(login.m_strID, m_pSettings->eapId);
    StoreText(login.m_strPassword, m_pSettings->eapPassword);
}

void CDlgWLAN::OnBnClickedAdvanced() {
    if (m_pSettings == nullptr) return;
    ENVSInfo& s = *m_pSettings;
    CDlgWLANAdvanced advanced(this);
    advanced.m_nTopology = IsDlgButtonChecked(kInfrastructure)
                               ? static_cast<int>(wlan::kInfrastructure)
                           : IsDlgButtonChecked(kSoftAP) ? static_cast<int>(wlan::kSoftAP)
                                                         : 0;
    advanced.m_nPhyMode = static_cast<int>(wlan::kPhyMode.Get(s.wlan));
    advanced.m_bShortPreamble = (s.flags & wlan::kFlagShortPreamble) ? 1 : 0;
    advanced.m_bShortSlot = (s.flags & wlan::kFlagShortSlot) ? 1 : 0;
    advanced.m_bCTSProtection = (s.flags & wlan::kFlagCTSProtection) ? 1 : 0;
    // Background scan always starts unchecked, and its result is not written back.
    advanced.m_bBackgroundScan = 0;
    if (advanced.DoModal() != IDOK) return;
    s.wlan = wlan::kPhyMode.Set(s.wlan, static_cast<std::uint32_t>(advanced.m_nPhyMode));
    const std::pair<std::uint32_t, int> options[] = {
        {wlan::kFlagShortPreamble, advanced.m_bShortPreamble},
        {wlan::kFlagShortSlot, advanced.m_bShortSlot},
        {wlan::kFlagCTSProtection, advanced.m_bCTSProtection},
    };
    // Each option sets or clears its own flag bit, and the other flag bits stay. Like the login,
    // these land in the record without waiting for Save.
    for (const auto& [bit, on] : options) s.flags = on ? s.flags | bit : s.flags & ~bit;
}

void CDlgWLAN::FocusKeySelected() {
    m_editKey->setFocus(Qt::OtherFocusReason);
    m_editKey->selectAll();
}

void CDlgWLAN::OnBnClickedSearch() {
    const LRESULT connection = SendToMainWindow(WM_ENSURE_CONNECTION, 0);
    // Zero or a negative result means no connection: no search runs and nothing is disconnected.
    if (connection <= 0) return;
    if (IsDlgButtonChecked(kInfrastructure)) {
        CDlgSearchAP search(this);
        if (search.DoModal() == IDOK) {
            m_editSSID->setText(search.m_strSSID);
            // Only a secured access point moves the focus to the key.
            if (search.m_bSecured) FocusKeySelected();
        }
    } else {
        CDlgSearchChannel search(this);
        if (search.DoModal() == IDOK) {
            // Search row 0 is channel 1, so row 5 selects combo item 6.
            m_comboChannel->setCurrentIndex(search.m_nChannelIndex + 1);
            FocusKeySelected();
        }
    }
    if (connection != kUsbConnection) SendToMainWindow(WM_DISCONNECT, 0);
}

int CDlgWLAN::Refuse(int messageId, QWidget* control) {
    ShowMessageBoxId(messageId, this, MB_ICONEXCLAMATION);
    control->setFocus(Qt::OtherFocusReason);
    return 0;
}

int CDlgWLAN::StoreWLANPage() {
    if (m_pSettings == nullptr) return 1;  // nothing loaded, nothing to store

    // Every check comes before any store, so a refused page leaves the record as it was.
    const int on = m_comboWLAN->currentIndex();
    const QString key = m_editKey->text();
    // Only with WLAN on and soft AP checked: an empty key passes, while "abc" (3 UTF-16 units,
    // under 8) is refused.
    if (on == 1 && IsDlgButtonChecked(kSoftAP) && !key.isEmpty() && key.size() < kMinSoftAPKey)
        return Refuse(kMsgKeyShort, m_editKey);
    const QString ssid = m_editSSID->text();
    // What the device had and the page showed goes back as it is, up to the fields' whole 32
    // and 64 bytes: a full SSID or a key of 64 hexadecimal digits is valid there. Only text
    // that differs from it must leave room for the terminator.
    if (ssid != m_strLoadedSSID && ssid.toUtf8().size() > kMaxSSIDBytes)
        return Refuse(kMsgSSIDLong, m_editSSID);
    if (key != m_strLoadedKey && key.toUtf8().size() > kMaxKeyBytes)
        return Refuse(kMsgKeyLong, m_editKey);

    ENVSInfo& s = *m_pSettings;
    // The SSID as shown: a "$emac_id" shown with its digits is stored with them.
    StoreText(ssid, s.ssid);
    StoreText(key, s.wlanKey);
    // Built from the record's word, so bits the page does not show survive.
    std::uint32_t word = s.wlan;
    if (IsDlgButtonChecked(kInfrastructure)) {
        word = wlan::kTopology.Set(word, wlan::kInfrastructure);
    } else if (IsDlgButtonChecked(kSoftAP)) {
        word = wlan::kTopology.Set(word, wlan::kSoftAP);
    }
    // A combo without a selection keeps the value the record had.
    if (const int channel = m_comboChannel->currentIndex(); channel >= 0)
        word = wlan::kChannel.Set(word, static_cast<std::uint32_t>(channel));
    switch (m_combo8021X->currentIndex()) {
        case k8021XOff:
            word = wlan::k8021X.Set(word, 0);
            break;
        case k8021XTtls:
            word = wlan::k8021X.Set(word, wlan::kEapTtls);
            break;
        case k8021XPeap:
            word = wlan::k8021X.Set(word, wlan::kPeap);
            break;
        default:
            break;
    }
    s.wlan = word;
    // A WLAN combo index of -1 keeps the on flag as it was; 1 sets it, and any other index clears
    // it.
    if (on >= 0) s.flags = on == 1 ? s.flags | wlan::kFlagOn : s.flags & ~wlan::kFlagOn;
    return 1;
}

}  // namespace mxbeacon
