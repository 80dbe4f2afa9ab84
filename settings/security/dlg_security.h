#pragma once
// The Security tab page: the logged-in user's device password, the certificates the device
// holds (read as text), the client ID and three access flags of the decoded settings record,
// which the page edits in place. Its commands that make, write and delete certificates and set
// the pre-shared key are built, but their buttons stay disabled or hidden.

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <cstdint>
#include <vector>

#include "platform/ui/dialog.h"
#include "vexorlib.h"

namespace mxbeacon {

class CDlgSecurity : public platform::Dialog {
  public:
    static constexpr int kTemplate = 135;
    static constexpr int kSavePsk = 1003;
    static constexpr int kUser = 1048;
    static constexpr int kPassword = 1050;
    static constexpr int kRetype = 1051;
    static constexpr int kHint = 1052;
    static constexpr int kCertType = 1053;
    static constexpr int kWriteCert = 1054;
    static constexpr int kWriteSignedCert = 1055;
    static constexpr int kReadCert = 1056;
    static constexpr int kDeleteCert = 1057;
    static constexpr int kCopy = 1058;
    static constexpr int kClientId = 1059;
    static constexpr int kLocalSearch = 1060;
    static constexpr int kNetworkConnection = 1061;
    static constexpr int kRemoteAccess = 1062;

    static constexpr int kPasswordChars = 32;
    // Access flags in the record's flag word.
    static constexpr std::uint32_t kLocalSearchBits = (1u << 11) | (1u << 12);
    static constexpr std::uint32_t kRemoteAccessBit = 1u << 13;
    static constexpr std::uint32_t kNetworkMask = 7u << 29;
    static constexpr std::uint32_t kNetworkOn = 2u << 29;  // bits 31-29 = 010
    // The user word's top bit locks the local search and network connection boxes.
    static constexpr std::uint32_t kUserLockBit = 1u << 31;

    enum CertType { kHost = 0, kClient = 1, kRoot = 2 };

    CDlgSecurity();

    bool PreTranslateMessage(const platform::Msg& msg) override;

    // The receiver of WM_ENSURE_CONNECTION and WM_DISCONNECT; null: the page's top-level
    // window, the main window whose tab holds it.
    platform::MessageTarget* m_pMainWindow = nullptr;

    friend void LoadSecurityPage(CDlgSecurity* page, ENVSInfo* settings);
    friend void LoadAccessFlags(ENVSInfo* settings, CDlgSecurity* page);
    friend int ApplyPasswordChange(CDlgSecurity* page);

    // Commands of the certificate buttons and of the hidden Save button.
    void OnReadCertificate();
    void OnCopyClientID();
    void OnWriteCertificate();
    void OnWriteSignedCertificate();
    void OnDeleteCertificate();
    void OnSavePSK();

  protected:
    bool OnInitDialog() override;
    platform::LRESULT WindowProc(platform::UINT msg, platform::WPARAM wParam,
                                 platform::LPARAM lParam) override;

  protected:
    // What the device told at the connect: user, login password, certificates. Its host name
    // and client ID are the main window's DeviceIdentity.
    void ReadDeviceState();
    // The controls from that state and the record.
    void ShowDeviceState();

  private:
    int OnSaveSettings(platform::WPARAM exportOnly);
    void OnTypeChange();
    void OnPasswordChange();
    void OnRetypeChange();
    void ShowRetypeHint();
    void LoadAccessBoxes();
    bool UserLocksSearchBoxes() const { return (m_user.word & kUserLockBit) != 0; }
    bool DiffersFromLogin(const QString& text) const;
    int Refuse(int messageId, int controlId);
    const char* TextOfType(int type) const;
    platform::LRESULT SendToMainWindow(platform::UINT msg, platform::WPARAM wParam);
    // Reboots after a stored change, or reports a refused one; `kind` is what
    // WM_ENSURE_CONNECTION answered.
    void FinishCertificateCommand(bool stored, platform::LRESULT kind);

    QComboBox* m_comboUser = nullptr;
    QComboBox* m_comboType = nullptr;
    QLineEdit* m_editPassword = nullptr;
    QLineEdit* m_editRetype = nullptr;
    QAbstractButton* m_checkLocalSearch = nullptr;
    QAbstractButton* m_checkNetwork = nullptr;
    QAbstractButton* m_checkRemote = nullptr;

  protected:
    ENVSInfo* m_pSettings = nullptr;
    UserInfo m_user{};
    std::vector<char> m_hostText, m_clientText, m_rootText;  // CERT_TEXT_SIZE each
    char m_szClientName[CERT_COMMON_NAME_SIZE] = {};
    char m_szLoginPassword[33] = {};
};

void LoadSecurityPage(CDlgSecurity* page, ENVSInfo* settings);
void LoadAccessFlags(ENVSInfo* settings, CDlgSecurity* page);
int ApplyPasswordChange(CDlgSecurity* page);

}  // namespace mxbeacon
