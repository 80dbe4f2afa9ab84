#pragma once
// The program's main window: the search tabs on the left, the setting pages of the device whose
// settings are loaded on the right with Save and Status, and the menu commands. It owns the
// device record, the two block buffers and the decoded settings record, turns the library's
// callbacks into window messages and routes device states to the open wait dialog or tool window.
//
// Pages and tool windows plug in here: each page is a member created in OnInitDialog and filled
// by one call (see ShowSettingsPages and ImportSettingsFile); each tool window runs in one
// function of tool_window_commands.cpp.

#include <QList>
#include <QString>
#include <cstdint>
#include <memory>

#include "app/dlg_local.h"
#include "app/dlg_remote.h"
#include "app/dlg_usb.h"
#include "app/host_route.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "settings/dlg_general.h"
#include "settings/dlg_network.h"
#include "settings/security/dlg_security.h"
#include "settings/wlan/dlg_wlan.h"
#include "shared/device_identity.h"
#include "vexorlib.h"

namespace mxbeacon {

class CDlgWait;
class CSplitter;

class CmxBeaconDlg : public platform::Dialog {
  public:
    static constexpr int kTemplate = 102;
    static constexpr int kIcon = 128;
    static constexpr int kTabSearch = 1000;
    static constexpr int kTabSettings = 1002;
    static constexpr int kSave = 1003;
    static constexpr int kStatus = 1004;
    // Menu 130.
    static constexpr int kFirmwareChange = 32771;
    static constexpr int kConsole = 32772;
    static constexpr int kExportSettings = 32773;
    static constexpr int kImportSettings = 32774;
    static constexpr int kPreferences = 32775;
    static constexpr int kSoftwareInfo = 32776;
    static constexpr int kReboot = 32784;

    static constexpr int kBlockSize = 0x40000;
    static constexpr int kMinWidth = 780;
    static constexpr int kMinHeight = 500;
    static constexpr int kSettingsWidth = 490;  // the right half keeps this width

    explicit CmxBeaconDlg(QWidget* owner = nullptr);
    ~CmxBeaconDlg() override;

    bool PreTranslateMessage(const platform::Msg& msg) override;

    // Closes whatever transport the library has open.
    void DisconnectDevice();
    // Puts the search page of the current device back to its state without a connection.
    void RefreshSearchPage();
    // Shows the tabs of the pages the loaded device has, each filled from m_Settings.
    void ShowSettingsPages();
    // Reads a settings export file into the device's block; 1 done, 0 refused with a message.
    int ImportSettingsFile(const QString& path);

    platform::TabCtrl* m_tabSearch = nullptr;
    platform::TabCtrl* m_tabSettings = nullptr;
    // Search pages.
    CDlgLocal m_dlgLocal;
    CDlgRemote m_dlgRemote;
    CDlgUSB m_dlgUSB;
    CSplitter* m_pSplitter = nullptr;
    // Setting pages.
    CDlgNetwork m_dlgNetwork;
    CDlgWLAN m_dlgWLAN;
    CDlgGeneral m_dlgGeneral;
    CDlgSecurity m_dlgSecurity;
    QList<platform::Dialog*> m_listPages;
    platform::Dialog* m_pCurrentPage = nullptr;
    HostRouteState m_route;

    std::uint8_t m_bUsableWLAN = 0;
    std::uint8_t m_bUsableIPv6 = 0;
    std::uint8_t m_bUsableLAN = 1;
    std::uint8_t m_bExpectDisconnect = 0;
    char m_szProductName[16] = {};
    std::unique_ptr<std::uint8_t[]> m_pENVSBuffer;
    std::unique_ptr<std::uint8_t[]> m_pAPPENVBuffer;
    int m_nDeviceKind = DEVICE_NONE;
    int m_nENVSLength = 0;
    int m_nAPPENVLength = 0;
    QString m_strLoginID;
    QString m_strLoginPassword;
    CDlgWait* m_pWaitDlg = nullptr;
    platform::Dialog* m_pModalChild = nullptr;
    _NETWORK m_Device{};
    ENVSInfo m_Settings{};

  protected:
    bool OnInitDialog() override;
    platform::LRESULT WindowProc(platform::UINT msg, platform::WPARAM wParam,
                                 platform::LPARAM lParam) override;

  private:
    void OnCreate();
    void OnSize(int cx, int cy);
    void OnTabChange(int tabId);
    void OnInitMenu();
    void OnDestroy();
    void PlacePages(platform::TabCtrl* tab, std::initializer_list<platform::Dialog*> pages);

    // Device states and texts.
    platform::LRESULT OnDeviceStatus(int code);
    platform::LRESULT RelayDeviceText(platform::WPARAM text, int kind);
    platform::LRESULT OnClearDevice();
    platform::LRESULT OnWLANMode(int enabled, int topology);

    // Connection flow (connection_flow.cpp).
    platform::LRESULT OnConnectNetwork(const _NETWORK* record, bool silent);
    platform::LRESULT OnConnectUSB(int port);
    platform::LRESULT OnEnsureConnection();
    platform::LRESULT OnConfirmDisconnect();
    platform::LRESULT OnDisconnect(bool clear);
    platform::LRESULT OnLoginRequest(char* id, char* password);
    platform::LRESULT OnLoadSettings();

    // Settings commands (settings_file_commands.cpp).
    void OnSave();
    void OnExportSettings();
    void OnImportSettings();
    void OnReboot();
    // The serial gateway's port and SSH tables from the block; none for other models.
    void LoadGatewayTables();
    // Sends WM_SAVE_SETTINGS(mode) to the shown pages in order; false at the first refusal.
    bool StorePages(int mode);

    // Tool windows (tool_window_commands.cpp).
    void OnStatus();
    void OnFirmwareChange();
    void OnConsole();
    void OnPreferences();
    void OnSoftwareInfo();
};

}  // namespace mxbeacon
