/*
 * Runs the subject form for a new certificate. OnInitDialog fills the key-type and country lists
 * and presets the subject boxes, taking the common name from the caller's CertRequest. WindowProc
 * lets the two browse buttons fill the intermediate CA path boxes. OnOK keeps the form open until
 * both CA paths are set when m_nNeedsCA is 1, then has FillRequest write the validity days, the
 * country code and each subject field back into the request. The country table is built locally
 * and freed each time it is needed.
 */
#include "settings/security/dlg_cert_make.h"

#include <QDateTime>
#include <algorithm>
#include <cstring>

#include "platform/ui/controls.h"
#include "settings/security/cert_files.h"
#include "settings/security/country_table.h"
#include "shared/controls/message_box.h"
#include "shared/controls/text_convert.h"

namespace mxbeacon {

using namespace platform;

namespace {

constexpr std::int64_t kLastSecond = 2524521599;  // 2049-12-30 23:59:59 UTC
constexpr std::int32_t kIntermediateDays = 7305;
const QString kDefaultCountry = QStringLiteral("Korea, Republic of");

// The text in UTF-8 into a zeroed field, cut at a character boundary so that the field keeps
// its terminator.
template <std::size_t N>
void StoreField(char (&field)[N], const QString& text) {
    // The memset has already made the last byte zero, and passing N - 1 as the limit keeps it as
    // the terminator.
    std::memset(field, 0, N);
    StringToAnsi(text, field, N - 1);
}

}  // namespace

std::int32_t CertificateDays(bool needsCA, std::int64_t now) {
    if (needsCA) return kIntermediateDays;
    // Integer division drops part-days. For example, now = kLastSecond - 3 * 86400 - 5 gives
    // 259205 / 86400 = 3. Any now later than kLastSecond - 86400 gives 0 or less, which max raises
    // to 1.
    return static_cast<std::int32_t>(std::max<std::int64_t>(1, (kLastSecond - now) / 86400));
}

bool CDlgCertMake::OnInitDialog() {
    Dialog::OnInitDialog();
    m_comboKeyType = Item<QComboBox>(kKeyType);
    m_comboCountry = Item<QComboBox>(kCountry);
    CountryTable countries;
    BuildCountryTable(countries);
    m_comboKeyType->setCurrentIndex(0);
    for (const CountryEntry& c : countries) ComboAddString(m_comboCountry, c.name);
    ComboSelectString(m_comboCountry, -1, kDefaultCountry);

    SetDlgItemText(kState, QString());
    SetDlgItemText(kLocality, QStringLiteral("Eastport"));
    SetDlgItemText(kOrganisation, QStringLiteral("Korvan Systems"));
    SetDlgItemText(kUnit, QString());
    SetDlgItemText(kCommonName,
                   m_pRequest ? Utf8ToString(sizeof m_pRequest->CN, m_pRequest->CN) : QString());
    SetDlgItemText(kEmail, QString());
    // With m_nNeedsCA at 0 the CA browse buttons are disabled, so the path members stay empty and
    // OnOK does not ask for them.
    if (m_nNeedsCA == 0) {
        EnableDlgItem(kOpenCaCert, false);
        EnableDlgItem(kOpenCaKey, false);
    }
    FreeCountryTable(countries);
    return true;
}

LRESULT CDlgCertMake::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_COMMAND && HighWord(wParam) == BN_CLICKED) {
        const int id = static_cast<int>(LowWord(wParam));
        if (id == kOpenCaCert && ChooseCertificateFile(this, kPemCertFilter, m_strCACertPath)) {
            SetDlgItemText(kCaCertPath, m_strCACertPath);
            return 0;
        }
        if (id == kOpenCaKey && ChooseCertificateFile(this, kPemKeyFilter, m_strCAKeyPath)) {
            SetDlgItemText(kCaKeyPath, m_strCAKeyPath);
            return 0;
        }
    }
    return Dialog::WindowProc(msg, wParam, lParam);
}

void CDlgCertMake::OnOK() {
    // Both CA paths are required only when m_nNeedsCA is exactly 1. Returning without EndDialog
    // keeps the form open so the missing file can be picked.
    if (m_nNeedsCA == 1) {
        if (m_strCACertPath.isEmpty()) {
            ShowMessageBox(QStringLiteral("There is no intermediate CA."), this,
                           MB_ICONEXCLAMATION);
            return;
        }
        if (m_strCAKeyPath.isEmpty()) {
            ShowMessageBox(QStringLiteral("There is no intermediate CA key."), this,
                           MB_ICONEXCLAMATION);
            return;
        }
    }
    if (m_pRequest != nullptr) FillRequest();
    EndDialog(IDOK);
}

void CDlgCertMake::FillRequest() {
    CertRequest& r = *m_pRequest;
    r.days = CertificateDays(m_nNeedsCA == 1, QDateTime::currentSecsSinceEpoch());

    CountryTable countries;
    BuildCountryTable(countries);
    // The country is found by its shown name. The table is rebuilt here because OnInitDialog freed
    // its copy.
    const QString code = CountryCodeFromName(countries, m_comboCountry->currentText());
    FreeCountryTable(countries);
    // A name outside the table leaves the country out of the subject; "Unknown" is no code.
    StoreField(r.C, code.size() == 2 ? code : QString());

    // Each field is cut to its fixed size in the request; text that does not fit is shortened, not
    // refused.
    StoreField(r.ST, GetDlgItemText(kState));
    StoreField(r.L, GetDlgItemText(kLocality));
    StoreField(r.O, GetDlgItemText(kOrganisation));
    StoreField(r.OU, GetDlgItemText(kUnit));
    StoreField(r.CN, GetDlgItemText(kCommonName));
    StoreField(r.emailAddress, GetDlgItemText(kEmail));
}

}  // namespace mxbeacon
