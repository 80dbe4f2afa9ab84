#pragma once
// The Network tab page: IPv4 and IPv6 addressing of the device in the decoded settings record,
// which the page edits in place when the main window asks it to store (WM_SAVE_SETTINGS).

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <cstdint>

#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "vexorlib.h"

namespace mxbeacon {

class CDlgNetwork : public platform::Dialog {
  public:
    static constexpr int kTemplate = 132;
    // Controls of template 132.
    static constexpr int kDhcp = 1005;
    static constexpr int kStatic = 1007;
    static constexpr int kAddress = 1009;
    static constexpr int kMask = 1011;
    static constexpr int kGateway = 1013;
    static constexpr int kDns = 1015;
    static constexpr int kAutoDns = 1017;
    static constexpr int kIPv6 = 1020;
    static constexpr int kAddress6 = 1022;
    static constexpr int kPrefix = 1023;
    static constexpr int kIPv6Auto = 1028;
    static constexpr int kIPv6Static = 1029;
    static constexpr int kEui = 1033;
    static constexpr int kAutoDns6 = 1034;
    static constexpr int kGateway6 = 1037;
    static constexpr int kDns6 = 1040;
    // Flag bits of the record that belong to this page.
    static constexpr std::uint32_t kFlagDhcp = 1u << 2;
    static constexpr std::uint32_t kFlagAutoDns = 1u << 3;
    static constexpr std::uint32_t kFlagIPv6 = 1u << 4;
    static constexpr std::uint32_t kFlagRandomEui = 1u << 5;
    static constexpr std::uint32_t kFlagIPv6Static = 1u << 6;
    static constexpr std::uint32_t kFlagAutoDns6 = 1u << 10;
    static constexpr int kMaxPrefix = 128;

    CDlgNetwork() : Dialog(kTemplate) {}

    bool PreTranslateMessage(const platform::Msg& msg) override;

    // Fills the page from the record, which it keeps and edits in place.
    friend void LoadNetworkPage(CDlgNetwork* page, ENVSInfo* settings, std::uint8_t ipv6Usable);
    // The WLAN page's mode: soft AP (enabled, topology 2) disables the whole page; anything
    // else enables it again as its choices stand.
    friend void ApplyWLANMode(CDlgNetwork* page, int wlanEnabled, int topology);

    void OnCbnSelchangeIPv6();

  protected:
    bool OnInitDialog() override;
    platform::LRESULT WindowProc(platform::UINT msg, platform::WPARAM wParam,
                                 platform::LPARAM lParam) override;

  private:
    // Validates every control, then stores; 0 after a message with the focus on the control.
    int StoreNetworkPage();
    void OnBnClickedDhcp();
    void OnBnClickedStatic();
    void OnBnClickedAutoDNS();
    void OnBnClickedIPv6Auto();
    void OnBnClickedIPv6Static();
    void OnBnClickedAutoDNS6();

    void ShowIPv4FromRecord();
    void FillIPv6StaticFromRecord();
    void ShowIPv6Static();
    // The IPv6 group for the combo's current choice, values and states as the record has them.
    void RestoreIPv6Group();
    void SetIPv6Off();
    void EnableAll(std::initializer_list<int> ids, bool enabled);
    int Refuse(int messageId, int controlId);

    platform::IPAddressCtrl* m_ipAddress = nullptr;
    platform::IPAddressCtrl* m_ipMask = nullptr;
    platform::IPAddressCtrl* m_ipGateway = nullptr;
    platform::IPAddressCtrl* m_ipDNS = nullptr;
    QAbstractButton* m_checkAutoDNS = nullptr;
    QAbstractButton* m_checkAutoDNS6 = nullptr;
    QComboBox* m_comboIPv6 = nullptr;
    QComboBox* m_comboEUI = nullptr;
    QLineEdit* m_addrIPv6 = nullptr;
    QLineEdit* m_addrGateway6 = nullptr;
    QLineEdit* m_addrDNS6 = nullptr;
    QLineEdit* m_editPrefix = nullptr;
    ENVSInfo* m_pSettings = nullptr;
    std::uint8_t m_bIPv6Usable = 0;
};

void LoadNetworkPage(CDlgNetwork* page, ENVSInfo* settings, std::uint8_t ipv6Usable);
void ApplyWLANMode(CDlgNetwork* page, int wlanEnabled, int topology);

}  // namespace mxbeacon
