/*
 * Lets the user browse for a certificate file and a key file. Each chosen path is kept in its
 * member and shown in its box, and OK closes only once both are set; reading the files is left to
 * the caller.
 */
#include "settings/security/dlg_cert_select.h"

#include "settings/security/cert_files.h"

namespace mxbeacon {

using namespace platform;

LRESULT CDlgCertSelect::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_COMMAND && HighWord(wParam) == BN_CLICKED) {
        const int id = static_cast<int>(LowWord(wParam));
        if (id == kOpenCert && ChooseCertificateFile(this, kPemCertFilter, m_strCertPath)) {
            SetDlgItemText(kCertPath, m_strCertPath);
            return 0;
        }
        if (id == kOpenKey && ChooseCertificateFile(this, kPemKeyFilter, m_strKeyPath)) {
            SetDlgItemText(kKeyPath, m_strKeyPath);
            return 0;
        }
    }
    return Dialog::WindowProc(msg, wParam, lParam);
}

void CDlgCertSelect::OnOK() {
    if (m_strCertPath.isEmpty() || m_strKeyPath.isEmpty()) return;
    EndDialog(IDOK);
}

}  // namespace mxbeacon
