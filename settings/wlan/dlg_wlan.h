#pragma once
// The WLAN tab page: WLAN on or off, topology, channel, SSID, shared key and 802.1X in the
// decoded settings record, which the page edits in place when the main window asks it to store
// (WM_SAVE_SETTINGS). Every change of the switch or the topology goes to the main window as
// WM_WLAN_MODE; Search opens the access-point or channel search.

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <cstdint>

#include "platform/ui/dialog.h"
#include "vexorlib.h"

namespace mxbeacon {

class CDlgWLAN : public platform::Dialog {
  public:
    static constexpr int kTemplate = 133;
    static constexpr int kWLAN = 1030;
    static constexpr int kInfrastructure = 1031;
    static constexpr int kSoftAP = 1032;
    static constexpr int kChannel = 1035;
    static constexpr int kSSID = 1038;
    static constexpr int kKey = 1019;
    static constexpr int kInternalAntenna = 1041;
    static constexpr int kExternalAntenna = 1043;
    static constexpr int kAdvanced = 1045;
    static constexpr int kHideKey = 1046;
    static constexpr int k8021X = 1047;
    static constexpr int kIDPassword = 1049;
    static constexpr int kSearch = 1006;
    static constexpr int kMaxSSIDBytes = 31;
    static constexpr int kMaxKeyBytes = 63;
    static constexpr int kMinSoftAPKey = 8;

    CDlgWLAN() : Dialog(kTemplate) {}

    bool PreTranslateMessage(const platform::Msg& msg) override;

    // The receiver of WM_WLAN_MODE, WM_ENSURE_CONNECTION and WM_DISCONNECT; null: the page's
    // top-level window, the main window whose tab holds it.
    platform::MessageTarget* m_pMainWindow = nullptr;

    friend void LoadWLANPage(CDlgWLAN* page, ENVSInfo* settings, std::uint8_t lanUsable);

    void OnCbnSelchangeWLAN();
    void OnBnClickedInfrastructure();
    void OnBnClickedSoftAP();
    void OnBnClickedHideKey();
    void OnCbnSelchange8021X();
    void OnBnClickedIDPassword();
    void OnBnClickedAdvanced();
    void OnBnClickedSearch();

  protected:
    bool OnInitDialog() override;
    platform::LRESULT WindowProc(platform::UINT msg, platform::WPARAM wParam,
                                 platform::LPARAM lParam) override;

  private:
    void EnableWLANControls(bool on);
    // Checks every control, then stores; 0 after a message with the focus on the control, the
    // record unchanged.
    int StoreWLANPage();
    int Refuse(int messageId, QWidget* control);
    int Topology() const;
    platform::LRESULT SendToMainWindow(platform::UINT msg, platform::WPARAM wParam,
                                       platform::LPARAM lParam = 0);
    void FocusKeySelected();

    QComboBox* m_comboWLAN = nullptr;
    QComboBox* m_comboChannel = nullptr;
    QLineEdit* m_editSSID = nullptr;
    QLineEdit* m_editKey = nullptr;
    QAbstractButton* m_checkHideKey = nullptr;
    QComboBox* m_combo8021X = nullptr;
    std::uint8_t m_bLANUsable = 1;
    QChar m_chPasswordChar;
    ENVSInfo* m_pSettings = nullptr;
    // The SSID and key as LoadWLANPage showed them: Save stores them back unchecked when they
    // are still the same.
    QString m_strLoadedSSID;
    QString m_strLoadedKey;
};

void LoadWLANPage(CDlgWLAN* page, ENVSInfo* settings, std::uint8_t lanUsable);

}  // namespace mxbeacon
