/*
 * Drives the Security page. LoadSecurityPage attaches the settings record, reads the user, the
 * login password, the client name and three certificate texts from the device, and shows them.
 * WindowProc routes control notifications through a table of member handlers. It answers
 * WM_SAVE_SETTINGS by writing the access boxes into the record's flag word and checking the
 * password boxes; ApplyPasswordChange then sends a changed password to the device. Certificate
 * commands ask the main window for a connection, call the library, then reboot the device or
 * report the refusal.
 */
#include "settings/security/dlg_security.h"

#include <QByteArray>
#include <cstring>

#include "platform/ui/clipboard.h"
#include "platform/ui/edit_limit.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/resources.h"
#include "settings/security/cert_files.h"
#include "settings/security/dlg_cert_info.h"
#include "settings/security/dlg_cert_make.h"
#include "settings/security/dlg_cert_select.h"
#include "shared/controls/dialog_keys.h"
#include "shared/controls/message_box.h"
#include "shared/controls/page_background.h"
#include "shared/controls/text_convert.h"
#include "shared/device_identity.h"
#include "shared/page_messages.h"

namespace mxbeacon {

using namespace platform;

namespace {

// Resource string IDs, loaded through ResourceString or ShowMessageBoxId.
constexpr int kStringPasswordShortMessage = 120;
constexpr int kStringMismatch = 128;
constexpr int kStringSetPasswordFailed = 129;
constexpr int kStringCopied = 130;
constexpr int kStringSaved = 131;
constexpr int kStringDefaultPassword = 155;
constexpr int kStringPasswordShort = 156;
constexpr int kStringDeleteQuestion = 157;
constexpr int kStringCertNotSaved = 190;
constexpr int kStringPasswordTooLong = 233;
constexpr int kRebootNow = 100;
// Counted in code points through CharCount, not in UTF-16 units.
constexpr int kMinPasswordChars = 8;
// The device takes at most 32 bytes of UTF-8, so a password within the 32-character edit limit can
// still be refused when its characters are multibyte.
constexpr std::size_t kPasswordBytes = 32;
const QString kFileNotOpened = QStringLiteral("File could not be opened");

// Stops at the first NUL or at capacity, whichever comes first, so a field filled to its end
// without a terminator is still read within bounds.
QByteArray Bytes(const char* text, std::size_t capacity) {
    return QByteArray(text, static_cast<qsizetype>(strnlen(text, capacity)));
}

// Counts code points. A character outside the Basic Multilingual Plane is two QString units but
// one here, so 7 such characters count as 7, not 14.
qsizetype CharCount(const QString& text) {
    return text.toUcs4().size();
}

// The password in UTF-8 into a zeroed 33-byte buffer; false when it needs more than 32 bytes
// (cutting it would set a password other than the one typed).
bool PasswordBytes(const QString& text, char (&out)[kPasswordBytes + 1]) {
    // Zeroed before the size check, so the buffer is all zeros even when false is returned.
    std::memset(out, 0, sizeof out);
    if (static_cast<std::size_t>(text.toUtf8().size()) > kPasswordBytes) return false;
    // The text is known to fit here, so the whole password is copied and byte 32 stays the
    // terminator.
    StringToAnsi(text, out, kPasswordBytes);
    return true;
}

}  // namespace

// Each certificate buffer starts as CERT_TEXT_SIZE NUL bytes, so TextOfType gives empty text
// before the device is read.
CDlgSecurity::CDlgSecurity()
    : Dialog(kTemplate),
      m_hostText(CERT_TEXT_SIZE, '\0'),
      m_clientText(CERT_TEXT_SIZE, '\0'),
      m_rootText(CERT_TEXT_SIZE, '\0') {}

bool CDlgSecurity::PreTranslateMessage(const Msg& msg) {
    // The dialog-key filter sees the message first; the base class gets it only when the filter
    // does not take it.
    return FilterDialogKeys(msg) || Dialog::PreTranslateMessage(msg);
}

bool CDlgSecurity::OnInitDialog() {
    Dialog::OnInitDialog();
    m_comboUser = Item<QComboBox>(kUser);
    m_comboType = Item<QComboBox>(kCertType);
    m_editPassword = Item<QLineEdit>(kPassword);
    m_editRetype = Item<QLineEdit>(kRetype);
    m_checkLocalSearch = Item<QAbstractButton>(kLocalSearch);
    m_checkNetwork = Item<QAbstractButton>(kNetworkConnection);
    m_checkRemote = Item<QAbstractButton>(kRemoteAccess);
    // Caps typing at kPasswordChars. The device's byte limit is checked separately when saving or
    // sending.
    SetEditLimit(m_editPassword, kPasswordChars);
    SetEditLimit(m_editRetype, kPasswordChars);
    // Only shows the logged-in user; there is nothing to choose.
    m_comboUser->setEnabled(false);
    return true;
}

LRESULT CDlgSecurity::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_PAINT) {
        PaintPageBackground(this);
        return 0;
    }
    // Answers 1 to accept the save, or 0 after a message has been shown.
    if (msg == WM_SAVE_SETTINGS) return OnSaveSettings(wParam);
    if (msg == WM_COMMAND) {
        struct Handler {
            int id;
            UINT code;
            void (CDlgSecurity::*handle)();
        };
        // Each entry pairs a control ID with the one notification it handles. The first match runs
        // and returns 0; anything unmatched goes to the base class.
        static constexpr Handler kHandlers[] = {
            {kWriteCert, BN_CLICKED, &CDlgSecurity::OnWriteCertificate},
            {kWriteSignedCert, BN_CLICKED, &CDlgSecurity::OnWriteSignedCertificate},
            {kReadCert, BN_CLICKED, &CDlgSecurity::OnReadCertificate},
            {kDeleteCert, BN_CLICKED, &CDlgSecurity::OnDeleteCertificate},
            {kCopy, BN_CLICKED, &CDlgSecurity::OnCopyClientID},
            {kSavePsk, BN_CLICKED, &CDlgSecurity::OnSavePSK},
            {kCertType, CBN_SELCHANGE, &CDlgSecurity::OnTypeChange},
            {kPassword, EN_CHANGE, &CDlgSecurity::OnPasswordChange},
            {kRetype, EN_CHANGE, &CDlgSecurity::OnRetypeChange},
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

void LoadSecurityPage(CDlgSecurity* page, ENVSInfo* settings) {
    // Set before the reads, because ShowDeviceState ends in LoadAccessBoxes, which reads
    // m_pSettings.
    page->m_pSettings = settings;
    page->ReadDeviceState();
    page->ShowDeviceState();
}

void CDlgSecurity::ReadDeviceState() {
    // Every buffer is cleared before the device calls, so a call that fills nothing leaves empty
    // strings rather than earlier data.
    m_user = UserInfo{};
    std::memset(m_szLoginPassword, 0, sizeof m_szLoginPassword);
    GetLoginUser(&m_user);
    GetLoginPassword(m_szLoginPassword);
    // Forces a terminator into the last byte, whatever the library wrote.
    m_szLoginPassword[sizeof m_szLoginPassword - 1] = '\0';
    std::memset(m_szClientName, 0, sizeof m_szClientName);
    for (std::vector<char>* text : {&m_hostText, &m_clientText, &m_rootText}) {
        std::fill(text->begin(), text->end(), '\0');
    }
    GetCertification(m_hostText.data(), m_clientText.data(), m_szClientName, m_rootText.data());
    m_szClientName[sizeof m_szClientName - 1] = '\0';
}

void CDlgSecurity::ShowDeviceState() {
    // Kept as raw bytes, so the comparison with "admin" below is byte-exact.
    const QByteArray user = Bytes(m_user.name, sizeof m_user.name);
    m_comboUser->clear();
    m_comboUser->addItem(QString::fromUtf8(user));
    m_comboUser->setCurrentIndex(0);

    // Disabling the admin's password boxes also suppresses the short-password hint and the
    // mismatch hint, which both require their box to be enabled.
    const bool admin = user == "admin";
    EnableDlgItem(kPassword, !admin);
    EnableDlgItem(kRetype, !admin);
    ShowDlgItem(kSavePsk, false);

    // Both boxes start as the stored password, so DiffersFromLogin is false until an edit. A
    // password equal to the user name shows the default-password hint.
    const QByteArray login = Bytes(m_szLoginPassword, sizeof m_szLoginPassword);
    m_editPassword->setText(QString::fromUtf8(login));
    m_editRetype->setText(QString::fromUtf8(login));
    SetDlgItemText(kHint, login == user ? ResourceString(kStringDefaultPassword) : QString());

    // Starts on the host type; Read is enabled only when the host text's first byte is not NUL.
    m_comboType->setCurrentIndex(kHost);
    EnableDlgItem(kReadCert, m_hostText[0] != '\0');
    for (int id : {kWriteCert, kWriteSignedCert, kDeleteCert}) EnableDlgItem(id, false);
    LoadAccessBoxes();

    // An empty client name hides Copy but still shows the label.
    const QString clientName = Utf8ToString(sizeof m_szClientName, m_szClientName);
    SetDlgItemText(kClientId, QStringLiteral("Client ID : ") + clientName);
    ShowDlgItem(kCopy, !clientName.isEmpty());
}

void LoadAccessFlags(ENVSInfo* settings, CDlgSecurity* page) {
    page->m_pSettings = settings;
    page->LoadAccessBoxes();
}

void CDlgSecurity::LoadAccessBoxes() {
    // Without a record every box shows unchecked.
    const std::uint32_t flags = m_pSettings ? m_pSettings->flags : 0;
    // Local search counts as on only with both bits 11 and 12 set; one alone shows unchecked.
    // Saving sets or clears both together.
    m_checkLocalSearch->setChecked((flags & kLocalSearchBits) == kLocalSearchBits);
    // Only the three-bit value 010 counts as on. Values such as 001 or 011 show unchecked, and
    // saving writes back 010 or 000.
    m_checkNetwork->setChecked((flags & kNetworkMask) == kNetworkOn);
    m_checkRemote->setChecked((flags & kRemoteAccessBit) != 0);
    // The user's lock bit disables these two boxes, and OnSaveSettings then leaves their bits as
    // they were.
    const bool locked = UserLocksSearchBoxes();
    EnableDlgItem(kLocalSearch, !locked);
    EnableDlgItem(kNetworkConnection, !locked);
}

bool CDlgSecurity::DiffersFromLogin(const QString& text) const {
    // Compares UTF-8 bytes against the stored password, read no further than its 33-byte array.
    return text.toUtf8() != Bytes(m_szLoginPassword, sizeof m_szLoginPassword);
}

// The index follows the combo order host, client, root. Any other index, including -1 for no
// selection, gives null.
const char* CDlgSecurity::TextOfType(int type) const {
    switch (type) {
        case kHost:
            return m_hostText.data();
        case kClient:
            return m_clientText.data();
        case kRoot:
            return m_rootText.data();
        default:
            return nullptr;
    }
}

void CDlgSecurity::OnTypeChange() {
    const char* text = TextOfType(m_comboType->currentIndex());
    EnableDlgItem(kReadCert, text != nullptr && text[0] != '\0');
    for (int id : {kWriteCert, kWriteSignedCert, kDeleteCert}) EnableDlgItem(id, false);
}

void CDlgSecurity::ShowRetypeHint() {
    const QString retype = m_editRetype->text();
    // No mismatch hint while the retype box is disabled or empty, so typing in the first box alone
    // does not complain.
    const bool mismatch =
        m_editRetype->isEnabled() && !retype.isEmpty() && retype != m_editPassword->text();
    SetDlgItemText(kHint, mismatch ? ResourceString(kStringMismatch) : QString());
}

void CDlgSecurity::OnPasswordChange() {
    const QString password = m_editPassword->text();
    const qsizetype n = CharCount(password);
    // Hints only for 1 to 7 characters that differ from the stored password. An empty box, or the
    // unchanged stored password even if it is shorter than 8, falls through to the retype check.
    if (m_editPassword->isEnabled() && n >= 1 && n < kMinPasswordChars &&
        DiffersFromLogin(password)) {
        SetDlgItemText(kHint, ResourceString(kStringPasswordShort));
        return;
    }
    ShowRetypeHint();
}

void CDlgSecurity::OnRetypeChange() {
    const QString password = m_editPassword->text();
    // Here an empty first box that differs from the stored password also counts as short, since 0
    // < 8.
    if (CharCount(password) < kMinPasswordChars && DiffersFromLogin(password)) {
        SetDlgItemText(kHint, ResourceString(kStringPasswordShort));
        return;
    }
    ShowRetypeHint();
}

// Always returns 0, so callers can return its result as a refused save.
int CDlgSecurity::Refuse(int messageId, int controlId) {
    ShowMessageBoxId(messageId, this, MB_ICONEXCLAMATION);
    if (QWidget* control = GetDlgItem(controlId)) control->setFocus();
    return 0;
}

// With exportOnly equal to 1, only the access flags are written and 1 is returned; otherwise the
// password boxes are checked too.
int CDlgSecurity::OnSaveSettings(WPARAM exportOnly) {
    if (m_pSettings != nullptr) {
        std::uint32_t& flags = m_pSettings->flags;
        // When the boxes are locked, bits 11, 12 and 29-31 keep the record's values.
        if (!UserLocksSearchBoxes()) {
            flags = m_checkLocalSearch->isChecked() ? flags | kLocalSearchBits
                                                    : flags & ~kLocalSearchBits;
            flags = (flags & ~kNetworkMask) | (m_checkNetwork->isChecked() ? kNetworkOn : 0u);
        }
        // Remote access is written back even when the lock bit is set.
        flags = m_checkRemote->isChecked() ? flags | kRemoteAccessBit : flags & ~kRemoteAccessBit;
    }
    if (exportOnly == 1) return 1;

    const QString password = m_editPassword->text();
    // An unchanged password passes if the retype matches, as the admin's disabled boxes, both
    // holding the stored password, always do.
    if (!DiffersFromLogin(password)) {
        return password == m_editRetype->text() ? 1 : Refuse(kStringMismatch, kPassword);
    }
    // The checks run as length, then match, then byte size, so a short password reports shortness
    // even when the retype also differs.
    if (CharCount(password) < kMinPasswordChars) {
        return Refuse(kStringPasswordShortMessage, kPassword);
    }
    if (password != m_editRetype->text()) return Refuse(kStringMismatch, kPassword);
    // For example, 11 three-byte characters make 33 bytes, one over the limit, so they are
    // refused.
    if (static_cast<std::size_t>(password.toUtf8().size()) > kPasswordBytes) {
        return Refuse(kStringPasswordTooLong, kPassword);
    }
    return 1;
}

// Returns 1 when the password is unchanged or SetPassword succeeds, and 0 after a failure message.
// The retype comparison is left to OnSaveSettings.
int ApplyPasswordChange(CDlgSecurity* page) {
    const QString password = page->m_editPassword->text();
    if (!page->DiffersFromLogin(password)) return 1;
    char bytes[kPasswordBytes + 1];
    if (!PasswordBytes(password, bytes)) {
        return page->Refuse(kStringPasswordTooLong, CDlgSecurity::kPassword);
    }
    const bool set = SetPassword(bytes) != 0;
    // The plain copy is wiped as soon as the call returns, before any message box.
    std::memset(bytes, 0, sizeof bytes);
    if (!set) {
        ShowMessageBoxId(kStringSetPasswordFailed, page, MB_ICONEXCLAMATION);
        return 0;
    }
    return 1;
}

void CDlgSecurity::OnReadCertificate() {
    // Null only for an index outside the three types. The viewer borrows the page's own buffer for
    // the length of the modal call.
    const char* text = TextOfType(m_comboType->currentIndex());
    if (text == nullptr) return;
    CDlgCertInfo dlg(this);
    dlg.m_pText = text;
    dlg.DoModal();
}

void CDlgSecurity::OnCopyClientID() {
    const QString name = Utf8ToString(sizeof m_szClientName, m_szClientName);
    // Nothing is shown when the clipboard cannot be set.
    if (!SetClipboardText(name)) return;
    ShowMessageBox(ResourceString(kStringCopied) + QStringLiteral("\r\n") + name, this,
                   MB_ICONEXCLAMATION);
}

LRESULT CDlgSecurity::SendToMainWindow(UINT msg, WPARAM wParam) {
    // An explicit target comes first. Otherwise the top-level window's owning target is used; with
    // neither, nothing is sent and 0 is returned.
    MessageTarget* target = m_pMainWindow;
    // The page lives in the main window's settings tab: its top-level window is the main one.
    if (target == nullptr && window() != this) target = MessageTarget::Owning(window());
    return target ? target->SendMessage(msg, wParam, 0) : 0;
}

void CDlgSecurity::FinishCertificateCommand(bool stored, LRESULT kind) {
    if (stored) {
        // A stored change reboots the device, disconnects with wParam 1, then reports success.
        Reboot(kRebootNow);
        SendToMainWindow(WM_DISCONNECT, 1);
        ShowMessageBoxId(kStringSaved, this, MB_ICONEXCLAMATION);
        return;
    }
    // Nothing changed on the device: it stays shown, and only a network connection is closed.
    constexpr LRESULT kUsbDevice = 3;
    if (kind != kUsbDevice) SendToMainWindow(WM_DISCONNECT, 0);
    ShowMessageBoxId(kStringCertNotSaved, this, MB_ICONEXCLAMATION);
}

void CDlgSecurity::OnWriteCertificate() {
    const int type = m_comboType->currentIndex();
    // An index outside host to root, such as -1 with nothing selected, does nothing.
    if (type < kHost || type > kRoot) return;
    CertRequest request{};
    CDlgCertMake form(this);
    if (type == kHost) {
        QString commonName;
        constexpr std::uint32_t kDhcp = 1u << 2;
        // With flag bit 2 clear, the fixed IPv4 address becomes the host's common name.
        if (m_pSettings != nullptr && (m_pSettings->flags & kDhcp) == 0) {
            const auto* a = reinterpret_cast<const std::uint8_t*>(&m_pSettings->ipv4Address);
            commonName = QStringLiteral("%1.%2.%3.%4").arg(a[0]).arg(a[1]).arg(a[2]).arg(a[3]);
        } else {
            commonName = Utf8ToString(sizeof DeviceIdentity.host, DeviceIdentity.host);
            // Otherwise the host name is used, or "localhost" when it is empty.
            if (commonName.isEmpty()) commonName = QStringLiteral("localhost");
        }
        // request was value-initialized, so the last byte of CN stays zero.
        StringToAnsi(commonName, request.CN, sizeof request.CN - 1);
    } else if (type == kClient) {
        StringToAnsi(Utf8ToString(sizeof DeviceIdentity.clientId, DeviceIdentity.clientId),
                     request.CN, sizeof request.CN - 1);
        // Only a client certificate asks the form for the intermediate CA files.
        form.m_nNeedsCA = 1;
    }
    form.m_pRequest = &request;
    if (form.DoModal() != IDOK) return;

    std::vector<char> caCert(kCertFileCapacity), caKey(kCertFileCapacity);
    int caCertLength = 0, caKeyLength = 0;
    QString caCertPath, caKeyPath;
    // Host certificates take their CA pair from the stored setting and client ones from the form.
    // Any other type uses neither, leaving both lengths 0.
    if (type == kHost) {
        const CaPairPaths pair = ReadCaPairSetting();
        caCertPath = pair.certificate;
        caKeyPath = pair.key;
    } else if (type == kClient) {
        caCertPath = form.m_strCACertPath;
        caKeyPath = form.m_strCAKeyPath;
    }
    // A file that is named but cannot be read must not quietly give a self-signed certificate.
    if (!caCertPath.isEmpty() &&
        (caCertLength = ReadCertificateFileAsPem(caCertPath, caCert.data(), caCert.size())) == 0) {
        ShowMessageBox(kFileNotOpened, this, MB_ICONEXCLAMATION);
        return;
    }
    if (!caKeyPath.isEmpty() &&
        (caKeyLength = ReadFileToBuffer(caKeyPath, caKey.data(), caKey.size())) == 0) {
        ShowMessageBox(kFileNotOpened, this, MB_ICONEXCLAMATION);
        return;
    }

    // An answer of 0 or less ends the command silently. A positive answer is passed on, so
    // FinishCertificateCommand can tell the USB kind (3) from the others.
    const LRESULT kind = SendToMainWindow(WM_ENSURE_CONNECTION, 0);
    if (kind <= 0) return;
    const int result = type == kHost
                           ? MakeHostCertification(&request, caCert.data(), caCertLength,
                                                   caKey.data(), caKeyLength)
                           : MakeClientCertification(&request, caCert.data(), caCertLength,
                                                     caKey.data(), caKeyLength);
    // The Make calls report success with 0, while the Set and Delete calls report it with 1.
    FinishCertificateCommand(result == 0, kind);
}

void CDlgSecurity::OnWriteSignedCertificate() {
    const int type = m_comboType->currentIndex();
    if (type < kHost || type > kRoot) return;
    std::vector<char> cert(kCertFileCapacity), key(kCertFileCapacity);
    int certLength = 0, keyLength = 0;
    // A root certificate needs no key, so keyLength stays 0.
    if (type == kRoot) {
        QString path;
        if (!ChooseCertificateFile(this, kRootCertFilter, path)) return;
        certLength = ReadCertificateFileAsPem(path, cert.data(), cert.size());
        if (certLength == 0) {
            ShowMessageBox(kFileNotOpened, this, MB_ICONEXCLAMATION);
            return;
        }
    } else {
        CDlgCertSelect select(this);
        // IDOK means both paths are chosen, but either file may still fail to read.
        if (select.DoModal() != IDOK) return;
        certLength = ReadCertificateFileAsPem(select.m_strCertPath, cert.data(), cert.size());
        keyLength = ReadFileToBuffer(select.m_strKeyPath, key.data(), key.size());
        if (certLength == 0 || keyLength == 0) {
            ShowMessageBox(kFileNotOpened, this, MB_ICONEXCLAMATION);
            return;
        }
    }
    const LRESULT kind = SendToMainWindow(WM_ENSURE_CONNECTION, 0);
    if (kind <= 0) return;
    std::uint8_t result = 0;
    switch (type) {
        case kRoot:
            result = SetRootCertification(cert.data(), certLength, 0);
            break;
        case kHost:
            result = SetHostCertification(cert.data(), certLength, key.data(), keyLength);
            break;
        default:
            result = SetClientCertification(cert.data(), certLength, key.data(), keyLength);
            break;
    }
    // The key bytes are wiped once the device call returns, before any reboot or message.
    std::fill(key.begin(), key.end(), '\0');
    FinishCertificateCommand(result == 1, kind);
}

void CDlgSecurity::OnDeleteCertificate() {
    const int type = m_comboType->currentIndex();
    if (type < kHost || type > kRoot) return;
    // Any answer but Yes cancels before connecting.
    if (ShowMessageBoxId(kStringDeleteQuestion, this, MB_YESNO | MB_ICONQUESTION) != IDYES) {
        return;
    }
    const LRESULT kind = SendToMainWindow(WM_ENSURE_CONNECTION, 0);
    if (kind <= 0) return;
    const int result = type == kHost     ? DeleteHostCertification()
                       : type == kClient ? DeleteClientCertification()
                                         : DeleteRootCertification(0);
    FinishCertificateCommand(result == 1, kind);
}

void CDlgSecurity::OnSavePSK() {
    const QString password = m_editPassword->text();
    const qsizetype n = CharCount(password);
    // An empty box passes this check; only 1 to 7 characters are refused.
    if (n >= 1 && n < kMinPasswordChars) {
        Refuse(kStringPasswordShortMessage, kPassword);
        return;
    }
    if (password != m_editRetype->text()) {
        Refuse(kStringMismatch, kPassword);
        return;
    }
    char bytes[kPasswordBytes + 1];
    if (!PasswordBytes(password, bytes)) {
        Refuse(kStringPasswordTooLong, kPassword);
        return;
    }
    // SetPSK runs only when the main window answers nonzero; the bytes are wiped whether or not it
    // ran.
    const bool sent = SendToMainWindow(WM_ENSURE_CONNECTION, 0) != 0 && SetPSK(bytes) != 0;
    std::memset(bytes, 0, sizeof bytes);
    if (!sent) ShowMessageBoxId(kStringSetPasswordFailed, this, MB_ICONEXCLAMATION);
}

}  // namespace mxbeacon
