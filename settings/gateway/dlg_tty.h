#pragma once
// The serial-port dialog of the gateways: edits one port of a working copy of the port table,
// steps to the previous or next port, or copies the shown port's line settings to every port.
// Apply copies the working copy over the program's table; Cancel drops it.

#include <QComboBox>
#include <QLineEdit>
#include <memory>

#include "platform/ui/dialog.h"
#include "shared/gateway/gateway_blocks.h"

namespace mxbeacon {

class CDlgTTY : public platform::Dialog {
  public:
    static constexpr int kTemplate = 165;
    static constexpr int kBaud = 1110;
    static constexpr int kParity = 1111;
    static constexpr int kDataBits = 1112;
    static constexpr int kStopBits = 1113;
    static constexpr int kFlow = 1114;
    static constexpr int kTcpPort = 1115;
    static constexpr int kTimeout = 1116;
    static constexpr int kTelnet = 1117;
    static constexpr int kLoginMessage = 1118;
    static constexpr int kDescription = 1119;
    static constexpr int kPrevious = 1120;
    static constexpr int kNext = 1121;
    static constexpr int kApplyToAll = 1122;
    static constexpr int kTitle = 1123;

    static constexpr int kDescriptionChars = 30;
    static constexpr int kMaxTimeout = 1440;  // minutes: a day
    static constexpr int kMaxTcpPort = 65535;

    explicit CDlgTTY(QWidget* owner = nullptr);

    bool PreTranslateMessage(const platform::Msg& msg) override;

    // The port shown, 0-based; set before the dialog runs.
    int m_nPortIndex = -1;

  protected:
    bool OnInitDialog() override;
    void OnOK() override;
    platform::LRESULT WindowProc(platform::UINT msg, platform::WPARAM wParam,
                                 platform::LPARAM lParam) override;

  private:
    bool IsShownPort() const { return m_nPortIndex >= 0 && m_nPortIndex < m_nPortCount; }
    void ShowPort();
    // The controls into the shown port of the working copy; false (after a message) when the
    // line settings cannot go together.
    bool StorePort();
    void OnStep(int delta);
    void OnApplyToAll();
    // Holds the number edit's text to 0..maximum.
    void ClampNumber(int id, int maximum);
    void ClampNumbers();

    // The working copy of the port table, `m_nPortCount` entries.
    std::unique_ptr<TTYPortRecord[]> m_pPorts;
    int m_nPortCount = 0;

    QComboBox* m_comboBaud = nullptr;
    QComboBox* m_comboParity = nullptr;
    QComboBox* m_comboDataBits = nullptr;
    QComboBox* m_comboStopBits = nullptr;
    QComboBox* m_comboFlow = nullptr;
    QComboBox* m_comboTelnet = nullptr;
    QComboBox* m_comboLoginMessage = nullptr;
    QLineEdit* m_editDescription = nullptr;
};

}  // namespace mxbeacon
