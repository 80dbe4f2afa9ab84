/*
 * Runs the main window: it builds the search and settings tab sides, keeps them laid out as the
 * window resizes, and dispatches its messages to the handlers here and in the connection and
 * command files. The library's callbacks find it through MainWindow(), which the constructor sets,
 * and arrive as WM_DEVICE_* and WM_LOGIN_REQUEST messages. A device state ends in the wait dialog,
 * in a modal tool window, or in a disconnect that hides the settings side and clears the product
 * name, which greys the device menu items. Window size and column layouts are written back on
 * destroy.
 */
#include "app/cmxbeacon_dlg.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <cstring>

#include "app/dlg_wait.h"
#include "app/library_callbacks.h"
#include "app/login_cache.h"
#include "platform/ui/menu.h"
#include "platform/ui/resources.h"
#include "shared/app_settings.h"
#include "shared/controls/dialog_keys.h"
#include "shared/controls/message_box.h"
#include "shared/controls/splitter.h"
#include "shared/gateway/gateway_blocks.h"
#include "shared/main_window.h"
#include "shared/page_messages.h"

namespace mxbeacon {

using namespace platform;

namespace {

// The library's callbacks, on the user-interface thread, each sent on to the main window.
void OnDeviceStatusCallback(int code) {
    // With no main window registered yet, or one already gone, the state is dropped.
    if (MessageTarget* main = MainWindow())
        main->SendMessage(WM_DEVICE_STATUS, static_cast<WPARAM>(code), 0);
}
// id and password are the library's buffers; OnLoginRequest writes the entered login into them, at
// most 32 bytes each, only when the login dialog ends with OK.
void OnLoginCallback(char* id, char* password) {
    if (MessageTarget* main = MainWindow()) {
        main->SendMessage(WM_LOGIN_REQUEST, reinterpret_cast<WPARAM>(id),
                          reinterpret_cast<LPARAM>(password));
    }
}

}  // namespace

// The three text callbacks differ only in their message, which WindowProc turns into the kind
// number passed on to the modal tool window.
void OnOutputCallback(const char* text) {
    if (MessageTarget* main = MainWindow())
        main->SendMessage(WM_DEVICE_OUTPUT, reinterpret_cast<WPARAM>(text));
}
void OnFirmwareLogCallback(const char* text) {
    if (MessageTarget* main = MainWindow())
        main->SendMessage(WM_FIRMWARE_LOG, reinterpret_cast<WPARAM>(text));
}
void OnConsoleCallback(const char* text) {
    if (MessageTarget* main = MainWindow())
        main->SendMessage(WM_CONSOLE_TEXT, reinterpret_cast<WPARAM>(text));
}

// The factories run when the template's tab controls are created and store their pointers; until
// then both stay null, which OnSize checks.
CmxBeaconDlg::CmxBeaconDlg(QWidget* owner) : Dialog(kTemplate, owner) {
    SetControlFactory(kTabSearch,
                      [this](QWidget* parent) { return m_tabSearch = new TabCtrl(parent); });
    SetControlFactory(kTabSettings,
                      [this](QWidget* parent) { return m_tabSettings = new TabCtrl(parent); });
    SetMainWindow(this);
}

// Clears the registration only if no other window has replaced it since.
CmxBeaconDlg::~CmxBeaconDlg() {
    if (MainWindow() == this) SetMainWindow(nullptr);
}

// A key that FilterDialogKeys handles never reaches the default dialog handling.
bool CmxBeaconDlg::PreTranslateMessage(const Msg& msg) {
    return FilterDialogKeys(msg) || Dialog::PreTranslateMessage(msg);
}

bool CmxBeaconDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    SetIconResource(kIcon);
    const QRect client = GetClientRect();

    // Search side.
    m_tabSearch->setGeometry(10, 5, 250, client.height() - 15);
    // Tab order 0, 1, 2 must match the pages array in OnTabChange: Local, Remote, USB.
    m_tabSearch->InsertItem(0, ResourceString(102));
    m_tabSearch->InsertItem(1, ResourceString(103));
    m_tabSearch->InsertItem(2, QStringLiteral("USB"));
    // Every search page is created hidden inside the tab control; only the Local page is then
    // shown, matching tab 0.
    for (CSearchListPage* page :
         {static_cast<CSearchListPage*>(&m_dlgLocal), static_cast<CSearchListPage*>(&m_dlgRemote),
          static_cast<CSearchListPage*>(&m_dlgUSB)}) {
        page->Create(m_tabSearch);
        page->hide();
    }
    PlacePages(m_tabSearch, {&m_dlgLocal, &m_dlgRemote, &m_dlgUSB});
    m_dlgLocal.show();

    // Settings side.
    m_tabSettings->setGeometry(client.width() - 495, 5, kSettingsWidth, client.height() - 45);
    // The settings side stays hidden until ShowSettingsPages fills it for a loaded device.
    m_tabSettings->hide();
    const std::initializer_list<Dialog*> settingPages = {&m_dlgNetwork, &m_dlgWLAN, &m_dlgGeneral,
                                                         &m_dlgSecurity};
    for (Dialog* page : settingPages) {
        page->Create(m_tabSettings);
        page->hide();
    }
    PlacePages(m_tabSettings, {&m_dlgNetwork, &m_dlgWLAN, &m_dlgGeneral, &m_dlgSecurity});
    GetDlgItem(kSave)->setGeometry(client.width() - 495, client.height() - 35, 80, 30);
    GetDlgItem(kStatus)->setGeometry(client.width() - 410, client.height() - 35, 80, 30);
    ShowDlgItem(kSave, false);
    ShowDlgItem(kStatus, false);

    // Registered only once the pages exist; OnDestroy unregisters both.
    CallbackDeviceStatus(OnDeviceStatusCallback);
    CallbackLogin(OnLoginCallback);

    // Each buffer holds kBlockSize, 0x40000 = 262144 bytes; OnLoadSettings zeroes and fills them
    // with that length, so they must exist before any connect. WM_CLEAR_DEVICE then starts with
    // hidden settings and an empty product name.
    m_pENVSBuffer = std::make_unique<std::uint8_t[]>(kBlockSize);
    m_pAPPENVBuffer = std::make_unique<std::uint8_t[]>(kBlockSize);
    SendMessage(WM_CLEAR_DEVICE);
    // The About box and its update check read this text.
    g_appVersionText = QStringLiteral("2.2.0");

    SetMinOuterSize(QSize(kMinWidth, kMinHeight));
    // Example: a stored 1200 x 800 on a 1920 x 1080 desktop passes both tests, so the window takes
    // that size and is then centred on the primary screen's available area, keeping the outer size
    // it got.
    const QRect screen = QGuiApplication::primaryScreen()->virtualGeometry();
    // Compared unsigned, as a negative size is a huge one: it keeps the template's size.
    if (static_cast<std::uint32_t>(g_appSettings.width) <
            static_cast<std::uint32_t>(screen.width()) &&
        static_cast<std::uint32_t>(g_appSettings.height) <
            static_cast<std::uint32_t>(screen.height())) {
        MoveWindow(QRect(0, 0, g_appSettings.width, g_appSettings.height));
        const QRect outer = GetWindowRect();
        MoveWindow(QRect(QGuiApplication::primaryScreen()->availableGeometry().center() -
                             QPoint(outer.width() / 2, outer.height() / 2),
                         outer.size()));
    }
    // Lays out both sides at the final client size, replacing the placements made from the
    // template's size above.
    OnSize(GetClientRect().width(), GetClientRect().height());
    return false;
}

void CmxBeaconDlg::OnCreate() {
    // Disabled, the splitter takes no input; only OnSize places it, three pixels wide between the
    // two sides.
    m_pSplitter = new CSplitter(this);
    m_pSplitter->CreateChild(this, QRect(), 0);
    m_pSplitter->SetColor(QColor(100, 100, 100));
    m_pSplitter->SetOrientation(0);
    m_pSplitter->setEnabled(false);
    // Starts with no SSH user record in the gateway code.
    ClearGatewaySSHRecord();
}

// Every page gets the same rectangle, hidden ones included, and the WLAN page too when its tab is
// absent. Example: a client area at (2, 2) sized 480 x 400 with a 25 pixel strip puts the pages at
// (3, 27), sized 476 x 373.
void CmxBeaconDlg::PlacePages(TabCtrl* tab, std::initializer_list<Dialog*> pages) {
    // Below the tab strip: 22 pixels, or more when the style's strip is taller.
    const QRect area = tab->ClientRect();
    const int top = std::max(22, tab->Bar()->sizeHint().height());
    for (Dialog* page : pages) {
        page->setGeometry(area.x() + 1, area.y() + top, area.width() - 4, area.height() - top - 2);
    }
}

// Example: cx = 1000 puts the search tab at x 5, 487 wide, the splitter at x 497, the settings tab
// at x 505, 490 wide, and Save and Status at x 505 and 590. A client width of 780 leaves the
// search tab 267 wide.
void CmxBeaconDlg::OnSize(int cx, int cy) {
    if (m_tabSearch == nullptr) return;  // before the controls exist
    m_tabSearch->setGeometry(5, 5, cx - 513, cy - 10);
    PlacePages(m_tabSearch, {&m_dlgLocal, &m_dlgRemote, &m_dlgUSB});
    if (m_pSplitter) m_pSplitter->setGeometry(cx - 503, 0, 3, cy);
    // Without the settings tab only the search side and the splitter are placed.
    if (m_tabSettings == nullptr) return;
    m_tabSettings->setGeometry(cx - 495, 5, kSettingsWidth, cy - 45);
    PlacePages(m_tabSettings, {&m_dlgNetwork, &m_dlgWLAN, &m_dlgGeneral, &m_dlgSecurity});
    GetDlgItem(kSave)->setGeometry(cx - 495, cy - 35, 80, 30);
    GetDlgItem(kStatus)->setGeometry(cx - 410, cy - 35, 80, 30);
    GetDlgItem(kSave)->update();
    GetDlgItem(kStatus)->update();
}

// tabId is the sending control's id from WM_NOTIFY, not a tab index.
void CmxBeaconDlg::OnTabChange(int tabId) {
    if (tabId == kTabSearch) {
        CSearchListPage* pages[] = {&m_dlgLocal, &m_dlgRemote, &m_dlgUSB};
        for (CSearchListPage* page : pages) page->hide();
        const int selected = m_tabSearch->GetCurSel();
        // A selection out of range, such as -1 with no tab selected, leaves every search page
        // hidden.
        if (selected >= 0 && selected < 3) pages[selected]->show();
    } else if (tabId == kTabSettings) {
        if (m_pCurrentPage) m_pCurrentPage->hide();
        const int selected = m_tabSettings->GetCurSel();
        // Tab indexes go through m_listPages because the WLAN tab may be absent: without it, index
        // 1 is the General page.
        if (selected >= 0 && selected < m_listPages.size()) {
            m_pCurrentPage = m_listPages[selected];
            m_pCurrentPage->show();
        }
    }
}

// Rebuilds the tabs from scratch for each loaded device; m_listPages must follow the InsertItem
// order, as OnTabChange maps tab indexes through it.
void CmxBeaconDlg::ShowSettingsPages() {
    if (m_pCurrentPage) m_pCurrentPage->hide();
    m_tabSettings->DeleteAllItems();
    m_listPages.clear();

    int tab = 0;
    m_tabSettings->InsertItem(tab++, ResourceString(113));
    LoadNetworkPage(&m_dlgNetwork, &m_Settings, m_bUsableIPv6);
    m_listPages.append(&m_dlgNetwork);
    // Network is always tab 0, so it is the page shown first.
    m_pCurrentPage = &m_dlgNetwork;
    if (m_bUsableWLAN) {
        m_tabSettings->InsertItem(tab++, ResourceString(114));
        LoadWLANPage(&m_dlgWLAN, &m_Settings, m_bUsableLAN);
        m_listPages.append(&m_dlgWLAN);
    }
    // The General tab is always there: gateway models show a fixed tree without an APPENV block.
    m_tabSettings->InsertItem(tab++, ResourceString(115));
    LoadGeneralPage(m_pAPPENVBuffer.get(), &m_Settings, &m_dlgGeneral, m_pENVSBuffer.get());
    m_listPages.append(&m_dlgGeneral);
    m_tabSettings->InsertItem(tab++, ResourceString(116));
    LoadSecurityPage(&m_dlgSecurity, &m_Settings);
    m_listPages.append(&m_dlgSecurity);

    // The current page is shown directly below, set to Network above, rather than through
    // OnTabChange.
    m_tabSettings->SetCurSel(0);
    // Below the strip as it is with its tabs.
    PlacePages(m_tabSettings, {&m_dlgNetwork, &m_dlgWLAN, &m_dlgGeneral, &m_dlgSecurity});
    m_pCurrentPage->show();
    m_tabSettings->show();
    ShowDlgItem(kSave, true);
    ShowDlgItem(kStatus, true);
}

// Hides the settings side and empties the product name, which OnInitMenu reads to grey the device
// menu items; the blocks and m_Settings are left untouched.
LRESULT CmxBeaconDlg::OnClearDevice() {
    if (m_tabSettings) {
        m_tabSettings->hide();
        ShowDlgItem(kSave, false);
        ShowDlgItem(kStatus, false);
    }
    if (m_pCurrentPage) m_pCurrentPage->hide();
    std::memset(m_szProductName, 0, sizeof m_szProductName);
    return 1;
}

// Codes other than the two link-loss codes matter only to an open wait dialog and are dropped
// otherwise. A link loss goes, in this order, to the wait dialog, to a modal tool window, to an
// expected disconnect, or to the USB removal message.
LRESULT CmxBeaconDlg::OnDeviceStatus(int code) {
    if (code != DEVSTAT_USB_REMOVED && code != DEVSTAT_WSS_CLOSED) {
        if (m_pWaitDlg) m_pWaitDlg->SendMessage(WM_CHILD_STATUS, static_cast<WPARAM>(code), 0);
        return 1;
    }
    if (m_pWaitDlg) {
        // The link went away during a connect: the wait ends with it.
        m_pWaitDlg->SendMessage(WM_CHILD_STATUS, static_cast<WPARAM>(code), 0);
        return 1;
    }
    // The tool window is told, and the device is still closed and cleared below.
    if (m_pModalChild) {
        m_pModalChild->SendMessage(WM_CHILD_STATUS, static_cast<WPARAM>(code), 0);
    } else if (m_bExpectDisconnect) {
        m_bExpectDisconnect = 0;
        if (code == DEVSTAT_WSS_CLOSED) {
            DisconnectDevice();  // the restart after Save: the settings stay shown
            return 1;
        }
    } else if (code == DEVSTAT_USB_REMOVED) {
        ShowMessageBoxId(133, this, 48);
    }
    // Every link loss not returned above ends here: transport closed, search page reset, settings
    // side hidden.
    DisconnectDevice();
    RefreshSearchPage();
    SendMessage(WM_CLEAR_DEVICE);
    return 1;
}

// Texts arriving with no modal tool window open are dropped; WindowProc sets kind to 1 for device
// output, 2 for firmware log, 3 for console.
LRESULT CmxBeaconDlg::RelayDeviceText(WPARAM text, int kind) {
    if (m_pModalChild) m_pModalChild->SendMessage(WM_DEVICE_TEXT, text, kind);
    return 1;
}

LRESULT CmxBeaconDlg::OnWLANMode(int enabled, int topology) {
    // Switching WLAN off gives the Network page back its address controls as they were before
    // a soft AP took them; the page knows its controls.
    ApplyWLANMode(&m_dlgNetwork, enabled != 0 ? 1 : 0, topology);
    return 1;
}

// Runs each time the menu opens, so the items follow the current device: a non-empty product name
// means settings are loaded. Gateway models keep Console greyed even then.
void CmxBeaconDlg::OnInitMenu() {
    const bool shown = m_szProductName[0] != '\0';
    for (int id : {kFirmwareChange, kConsole, kExportSettings, kImportSettings, kReboot})
        EnableMenuItem(MenuBar(), id, shown);
    if (shown && GatewayDeviceFlag) EnableMenuItem(MenuBar(), kConsole, false);
}

// CONNECT_NONE or any other type closes nothing, so repeated calls do no harm to the state.
void CmxBeaconDlg::DisconnectDevice() {
    switch (GetConnectType()) {
        case CONNECT_USB:
            CloseUSB();
            break;
        case CONNECT_WS:
            DisconnectWS();
            break;
        case CONNECT_WSS:
            DisconnectWSS();
            break;
        default:
            break;
    }
}

// The Local list keeps its selection while visible; Remote loses its rows, whose record
// OnConnectNetwork set for the connected device.
void CmxBeaconDlg::RefreshSearchPage() {
    switch (m_nDeviceKind) {
        case DEVICE_LAN:
            if (!m_dlgLocal.isVisible()) m_dlgLocal.DeselectAll();
            break;
        case DEVICE_REMOTE:
            m_dlgRemote.DeleteAllRows();
            break;
        case DEVICE_USB:
            m_dlgUSB.ResetUSBPage();
            break;
        default:
            break;
    }
}

// The outer size and each list's columns are stored before SaveAppSettings writes them; the
// transport is closed before the login cache and buffers are freed, and the callbacks are
// unregistered last.
void CmxBeaconDlg::OnDestroy() {
    const QRect outer = GetWindowRect();
    g_appSettings.width = outer.width();
    g_appSettings.height = outer.height();
    m_dlgLocal.SaveColumnLayout(g_appSettings.head1);
    m_dlgRemote.SaveColumnLayout(g_appSettings.head2);
    m_dlgUSB.SaveColumnLayout(g_appSettings.head3);  // so that its column choice survives too
    SaveAppSettings(g_appSettings);
    DisconnectDevice();
    FreeLoginCache();
    delete m_pSplitter;
    m_pSplitter = nullptr;
    m_pENVSBuffer.reset();
    m_pAPPENVBuffer.reset();
    FreeGatewayPorts();
    m_listPages.clear();
    m_pCurrentPage = nullptr;
    CallbackDeviceStatus(nullptr);
    CallbackLogin(nullptr);
}

// A handler's own value, as from OnConnectNetwork or OnEnsureConnection, goes back to the sender;
// the other device messages answer 1.
LRESULT CmxBeaconDlg::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_CREATE:
            OnCreate();
            return 0;
        case WM_SIZE:
            // The default handling still runs after the layout.
            OnSize(XFromLParam(lParam), YFromLParam(lParam));
            return DefWindowProc(msg, wParam, lParam);
        case WM_NOTIFY: {
            const auto* header = reinterpret_cast<const NotifyHeader*>(lParam);
            // Only selection changes are used; both tab controls report here, told apart by
            // idFrom.
            if (header != nullptr && header->code == TCN_SELCHANGE) OnTabChange(header->idFrom);
            return 0;
        }
        case WM_INITMENU:
            OnInitMenu();
            return 0;
        case WM_COMMAND:
            // Menu commands and the Save and Status buttons; any other id goes to the base dialog.
            switch (LowWord(wParam)) {
                case kSave:
                    OnSave();
                    return 0;
                case kStatus:
                    OnStatus();
                    return 0;
                case kFirmwareChange:
                    OnFirmwareChange();
                    return 0;
                case kConsole:
                    OnConsole();
                    return 0;
                case kExportSettings:
                    OnExportSettings();
                    return 0;
                case kImportSettings:
                    OnImportSettings();
                    return 0;
                case kPreferences:
                    OnPreferences();
                    return 0;
                case kSoftwareInfo:
                    OnSoftwareInfo();
                    return 0;
                case kReboot:
                    OnReboot();
                    return 0;
                default:
                    return Dialog::WindowProc(msg, wParam, lParam);
            }
        case WM_DESTROY:
            // The state is saved before the base class tears the window down.
            OnDestroy();
            return Dialog::WindowProc(msg, wParam, lParam);
        case WM_DEVICE_STATUS:
            return OnDeviceStatus(static_cast<int>(wParam));
        case WM_DEVICE_OUTPUT:
            return RelayDeviceText(wParam, 1);
        case WM_FIRMWARE_LOG:
            return RelayDeviceText(wParam, 2);
        case WM_CONSOLE_TEXT:
            return RelayDeviceText(wParam, 3);
        case WM_LOGIN_REQUEST:
            return OnLoginRequest(reinterpret_cast<char*>(wParam), reinterpret_cast<char*>(lParam));
        case WM_CONNECT_NETWORK:
            // lParam 1 is the silent reconnect that OnEnsureConnection sends, with a null record
            // so that m_Device is reused.
            return OnConnectNetwork(reinterpret_cast<const _NETWORK*>(wParam), lParam == 1);
        case WM_CONNECT_USB:
            return OnConnectUSB(static_cast<int>(wParam));
        case WM_ENSURE_CONNECTION:
            return OnEnsureConnection();
        case WM_CONFIRM_DISCONNECT:
            return OnConfirmDisconnect();
        case WM_DISCONNECT:
            return OnDisconnect(wParam != 0);
        case WM_CLEAR_DEVICE:
            return OnClearDevice();
        case WM_WLAN_MODE:
            return OnWLANMode(static_cast<int>(wParam), static_cast<int>(lParam));
        case WM_LOAD_SETTINGS:
            return OnLoadSettings();
        case WM_SAVE_SETTINGS:
            // Answers 1 whatever the save did.
            OnSave();
            return 1;
        default:
            return Dialog::WindowProc(msg, wParam, lParam);
    }
}

}  // namespace mxbeacon
