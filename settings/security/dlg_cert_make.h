#pragma once
// The subject form of a new certificate: fills the caller's CertRequest, and for a client
// certificate also names the intermediate CA's certificate and key files.

#include <QComboBox>
#include <cstdint>

#include "platform/ui/dialog.h"
#include "vexorlib.h"

namespace mxbeacon {

class CDlgCertMake : public platform::Dialog {
  public:
    static constexpr int kTemplate = 157;
    static constexpr int kKeyType = 1047;
    static constexpr int kCountry = 1048;
    static constexpr int kState = 1100;
    static constexpr int kLocality = 1101;
    static constexpr int kOrganisation = 1102;
    static constexpr int kUnit = 1103;
    static constexpr int kCommonName = 1104;
    static constexpr int kEmail = 1105;
    static constexpr int kCaCertPath = 1106;
    static constexpr int kCaKeyPath = 1107;
    static constexpr int kOpenCaCert = 1108;
    static constexpr int kOpenCaKey = 1109;

    explicit CDlgCertMake(QWidget* owner = nullptr) : Dialog(kTemplate, owner) {}

    CertRequest* m_pRequest = nullptr;  // zeroed by the caller, common name preset
    int m_nNeedsCA = 0;                 // 1 for client certificates
    QString m_strCACertPath;
    QString m_strCAKeyPath;

  protected:
    bool OnInitDialog() override;
    platform::LRESULT WindowProc(platform::UINT msg, platform::WPARAM wParam,
                                 platform::LPARAM lParam) override;
    void OnOK() override;

  private:
    void FillRequest();

    QComboBox* m_comboKeyType = nullptr;
    QComboBox* m_comboCountry = nullptr;
};

// Validity in days of a new certificate made at `now` (Unix seconds): 7305 for one signed by an
// intermediate CA, else up to 2049-12-30 23:59:59 UTC, and at least one day.
std::int32_t CertificateDays(bool needsCA, std::int64_t now);

}  // namespace mxbeacon
