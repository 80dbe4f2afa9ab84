#include "screenshots/security_screenshots.h"

#include <cstring>

#include "settings/security/dlg_cert_info.h"
#include "settings/security/dlg_cert_make.h"
#include "settings/security/dlg_cert_select.h"
#include "settings/security/dlg_security.h"

namespace mxbeacon {
namespace {

const char kRootText[] =
    "Issuer :\r\n"
    "    countryName               = KR\r\n"
    "    organizationName          = Korvan Systems\r\n"
    "    commonName                = Korvan Root CA\r\n\r\n"
    "Validity :\r\n"
    "    Not Before : Jan  1 00:00:00 2025 GMT\r\n"
    "    Not After : Dec 30 23:59:59 2049 GMT\r\n\r\n"
    "Subject :\r\n"
    "    countryName               = KR\r\n"
    "    organizationName          = Korvan Systems\r\n"
    "    commonName                = Korvan Root CA\r\n\r\n"
    "Signature Algorithm :ecdsa-with-SHA256\r\n\r\n"
    "Subject Public Key Info :\r\n"
    "        Public Key Algorithm: id-ecPublicKey\r\n"
    "        Public-Key: (256 bit)\r\n"
    "        pub:\r\n"
    "            04:6b:17:d1:f2:e1:2c:42:47:f8:bc:e6:e5:63:a4:\r\n"
    "            40:f2:77:03:7d:81:2d:eb:33:a0:f4:a1:39:45:d8:\r\n"
    "            98:c2:96:4f:e3:42:e2:fe:1a:7f:9b:8e:e7:eb:4a:\r\n"
    "            7c:0f:9e:16:2b:ce:33:57:6b:31:5e:ce:cb:b6:40:\r\n"
    "            68:37:bf:51:f5\r\n"
    "        ASN1 OID: prime256v1\r\n"
    "        NIST CURVE: P-256\r\n\r\n"
    "X509v3 Basic Constraints\r\n"
    "critical, CA:TRUE\r\n\r\n";

class SampleSecurityPage : public CDlgSecurity {
  protected:
    bool OnInitDialog() override {
        CDlgSecurity::OnInitDialog();
        std::strcpy(m_user.name, "admin");
        std::strcpy(m_szLoginPassword, "admin");
        std::strcpy(m_szClientName, "c0a8000a-1a2b3c");
        std::memcpy(m_rootText.data(), kRootText, sizeof kRootText);
        m_sample.flags = (1u << 11) | (1u << 12) | (2u << 29);
        m_pSettings = &m_sample;
        ShowDeviceState();
        return true;
    }

  private:
    ENVSInfo m_sample{};
};

class SampleCertInfo : public CDlgCertInfo {
  public:
    SampleCertInfo() { m_pText = kRootText; }
};

class SampleCertMake : public CDlgCertMake {
  public:
    explicit SampleCertMake(bool client) {
        std::strcpy(m_request.CN, client ? "c0a8000a-1a2b3c" : "localhost");
        m_pRequest = &m_request;
        m_nNeedsCA = client ? 1 : 0;
    }

  protected:
    bool OnInitDialog() override {
        CDlgCertMake::OnInitDialog();
        if (m_nNeedsCA == 1) {
            SetDlgItemText(kCaCertPath, QStringLiteral("/home/user/ca/intermediate-ca.pem"));
            SetDlgItemText(kCaKeyPath, QStringLiteral("/home/user/ca/intermediate-ca.key.pem"));
        }
        return true;
    }

  private:
    CertRequest m_request{};
};

class SampleCertSelect : public CDlgCertSelect {
  protected:
    bool OnInitDialog() override {
        CDlgCertSelect::OnInitDialog();
        SetDlgItemText(kCertPath, QStringLiteral("/home/user/certs/device-host.pem"));
        SetDlgItemText(kKeyPath, QStringLiteral("/home/user/certs/device-host.key.pem"));
        return true;
    }
};

}  // namespace

std::unique_ptr<platform::Dialog> MakeSecurityScreenshot(int templateId, const QString& variant) {
    switch (templateId) {
        case CDlgSecurity::kTemplate:
            return std::make_unique<SampleSecurityPage>();
        case CDlgCertInfo::kTemplate:
            return std::make_unique<SampleCertInfo>();
        case CDlgCertMake::kTemplate:
            return std::make_unique<SampleCertMake>(variant == QLatin1String("client"));
        case CDlgCertSelect::kTemplate:
            return std::make_unique<SampleCertSelect>();
        default:
            return nullptr;
    }
}

}  // namespace mxbeacon
