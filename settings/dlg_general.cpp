/*
 * Runs the General tab page. LoadGeneralPage takes the main window's buffers and rebuilds the tree
 * on every load. It builds the gateway tree and port list when GatewayDeviceFlag is set, and the
 * application tree otherwise. Tree notifications arrive as WM_NOTIFY and pass through OnTreeNotify
 * to shared Apply* helpers, which edit the blocks through the Rows() bundle. On WM_SAVE_SETTINGS
 * the page stores the comment and then runs the gateway save or the application validation.
 * OnInitDialog must come before the load, because the comment edit and port list it creates are
 * skipped while they are null.
 */
#include "settings/dlg_general.h"

#include <cstring>

#include "platform/ui/controls.h"
#include "platform/ui/edit_limit.h"
#include "platform/ui/resources.h"
#include "settings/general/app_tree.h"
#include "settings/general_gateway.h"
#include "shared/controls/message_box.h"
#include "shared/controls/page_background.h"
#include "shared/controls/text_convert.h"
#include "shared/gateway/gateway_blocks.h"
#include "shared/main_window.h"
#include "shared/page_messages.h"

namespace mxbeacon {

using namespace platform;

namespace {

constexpr int kMsgCommentTooLong = 126;
constexpr int kMsgSaveChangedPorts = 220;
constexpr int kStrGeneral = 115;
constexpr int kStrSerialPorts = 221;
constexpr int kTreeTop = 35;
constexpr int kGatewayTreeHeight = 150;

}  // namespace

CDlgGeneral::CDlgGeneral() : Dialog(kTemplate) {}

CDlgGeneral::~CDlgGeneral() {
    // The rules list is freed here and on every reload. The tree member is destroyed on its own.
    FreeItemRules(m_listRules);
}

GeneralRowsTarget CDlgGeneral::Rows() {
    // Shared builders and Apply* helpers get pointers to the page's own tree, blocks, rules and
    // valueless-row list, so their edits change this page's state directly.
    return {&m_tree, m_pENVSBlock, m_pAPPENVBlock, &m_listRules, &m_valuelessRows};
}

bool CDlgGeneral::PreTranslateMessage(const Msg& msg) {
    // Return and Escape pressed in the comment edit are consumed here and never reach
    // Dialog::PreTranslateMessage.
    if (msg.message == WM_KEYDOWN && (msg.wParam == VK_RETURN || msg.wParam == VK_ESCAPE) &&
        m_editComment != nullptr && (msg.target == m_editComment || m_editComment->hasFocus())) {
        return true;
    }
    return Dialog::PreTranslateMessage(msg);
}

bool CDlgGeneral::OnInitDialog() {
    Dialog::OnInitDialog();
    m_editComment = Item<QLineEdit>(kComment);
    const QRect client = GetClientRect();
    // This size is only provisional: the real placement comes from OnSize once a load sends
    // WM_SIZE.
    m_tree.Create(TREE_STYLE_NOTIFY, QRect(QPoint(0, 0), client.size()), this, kTree);
    const Resources& strings = Resources::Instance();
    m_tree.setAccessibleName(strings.LoadString(kStrGeneral).value_or(QString()));
    m_listPorts = new CMyListCtrl(this);
    SetControlId(m_listPorts, kPorts);
    m_listPorts->setAccessibleName(strings.LoadString(kStrSerialPorts).value_or(QString()));
    // The port list starts with an empty rectangle. Only OnSize gives it a size, and only for
    // gateway devices.
    m_listPorts->setGeometry(QRect());
    InsertPortListColumns(this);
    return true;
}

void LoadGeneralPage(std::uint8_t* appenv, ENVSInfo* settings, CDlgGeneral* page,
                     std::uint8_t* envs) {
    if (page == nullptr) return;
    page->m_pAPPENVBlock = appenv;
    page->m_pSettings = settings;
    page->m_pENVSBlock = envs;
    // The expand-all toggle is reset, so the first header double-click after a load expands the
    // tree.
    page->m_bExpandAll = 0;
    if (page->m_editComment != nullptr) {
        // The comment is decoded only up to the record field's size. Save checks the UTF-8 byte
        // count again, because the edit may hold text that is longer once encoded.
        SetEditLimit(page->m_editComment, CDlgGeneral::kCommentBytes);
        page->m_editComment->setText(settings != nullptr
                                         ? Utf8ToString(sizeof settings->comment, settings->comment)
                                         : QString());
        page->m_editComment->setCursorPosition(0);
    }
    // The old rows go first, the id counter restarts at 1, and then the rule list and the
    // valueless-row pointers into the old tree are dropped before a new tree is built.
    page->m_tree.RemoveItem(nullptr);
    page->m_tree.Repaint();
    page->m_tree.nextId = 1;
    FreeItemRules(page->m_listRules);
    page->m_valuelessRows.clear();
    if (GatewayDeviceFlag != 0) {
        if (page->m_listPorts != nullptr) page->m_listPorts->show();
        BuildGatewayTree(page);
        UpdateGatewayEnables(page);
        FillPortList(page);
    } else {
        if (page->m_listPorts != nullptr) page->m_listPorts->hide();
        GeneralRowsTarget rows = page->Rows();
        BuildAPPTree(rows);
    }
    page->m_tree.Repaint();
    const QRect client = page->GetClientRect();
    // Sending WM_SIZE re-runs the layout, because a gateway and a non-gateway device place the
    // tree and port list differently.
    page->SendMessage(WM_SIZE, 0, MakeLParam(client.width(), client.height()));
}

void CDlgGeneral::OnSize(int cx, int cy) {
    if (GatewayDeviceFlag != 0) {
        // On a gateway the tree is 150 high from y 35, and the port list starts at 190 with a
        // 5-pixel margin at the bottom. For example, cy 400 gives a list height of 205.
        m_tree.setGeometry(5, kTreeTop, cx - 10, kGatewayTreeHeight);
        if (m_listPorts != nullptr) m_listPorts->setGeometry(5, 190, cx - 10, cy - 195);
    } else {
        // The tree fills the page below y 35 except for a 5-pixel margin. For example, cy 400
        // gives a tree height of 360.
        m_tree.setGeometry(5, kTreeTop, cx - 10, cy - kTreeTop - 5);
    }
}

LRESULT CDlgGeneral::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_PAINT:
            PaintPageBackground(this);
            return 0;
        case WM_SIZE: {
            // The base handler runs before the controls are laid out, and its result is returned
            // unchanged.
            const LRESULT result = Dialog::WindowProc(msg, wParam, lParam);
            OnSize(XFromLParam(lParam), YFromLParam(lParam));
            return result;
        }
        case WM_NOTIFY: {
            const auto* record = reinterpret_cast<const PropTreeNotify*>(lParam);
            // Only notifications from the property tree are handled. Any other WM_NOTIFY returns
            // 0.
            if (record != nullptr && record->hdr.idFrom == kTree)
                return OnTreeNotify(record->hdr.code, record->item);
            return 0;
        }
        case WM_SAVE_SETTINGS:
            // The main window receives 1 when the page stored its data and 0 when it refused.
            return SaveGeneralPage();
        case WM_LIST_ITEM_DBLCLK:
            // The list passes the double-clicked port index in wParam.
            return OnListItemDblclk(static_cast<int>(wParam));
        default:
            return Dialog::WindowProc(msg, wParam, lParam);
    }
}

LRESULT CDlgGeneral::OnTreeNotify(int code, CPropTreeItem* item) {
    switch (code) {
        case TREE_NOTIFY_CHANGED:
            OnAPPItemChanged(item);
            break;
        case TREE_NOTIFY_CHECKED:
            OnAPPItemChecked(item);
            break;
        case TREE_NOTIFY_EXPANDING:
            OnAPPItemExpanding(item);
            break;
        case TREE_NOTIFY_HEADER_DBLCLK:
            OnAPPTreeExpandAll(item);
            break;
        default:
            break;
    }
    return 0;
}

void CDlgGeneral::OnAPPItemChanged(CPropTreeItem* item) {
    if (GatewayDeviceFlag != 0) {
        // Gateway rows only refresh which controls are enabled. Neither the application helper nor
        // the repaint runs for them.
        UpdateGatewayEnables(this);
        return;
    }
    GeneralRowsTarget rows = Rows();
    ApplyAPPItemChanged(rows, item);
    m_tree.Repaint();
}

void CDlgGeneral::OnAPPItemChecked(CPropTreeItem* item) {
    GeneralRowsTarget rows = Rows();
    ApplyAPPItemChecked(rows, item);
    m_tree.Repaint();
}

void CDlgGeneral::OnAPPItemExpanding(CPropTreeItem* item) {
    RefreshSummary(item);
}

void CDlgGeneral::OnAPPTreeExpandAll(CPropTreeItem* item) {
    // The flag flips even when no header item came with the notification, so the next double-click
    // then goes the other way.
    m_bExpandAll = !m_bExpandAll;
    if (item == nullptr) return;
    SetSubtreeExpanded(item, m_bExpandAll != 0);
    m_tree.InvalidateLayout();
    m_tree.Repaint();
}

int CDlgGeneral::SaveGeneralPage() {
    const QByteArray comment =
        m_editComment != nullptr ? m_editComment->text().toUtf8() : QByteArray();
    // The limit counts UTF-8 bytes, not characters. For example, 11 Korean characters take 33
    // bytes and are refused, while 32 ASCII characters pass.
    if (comment.size() > kCommentBytes) {
        ShowMessageBoxId(kMsgCommentTooLong, this, MB_ICONEXCLAMATION);
        if (m_editComment != nullptr) m_editComment->setFocus(Qt::OtherFocusReason);
        return 0;
    }
    if (m_pSettings != nullptr) {
        // The field is zeroed first, so a shorter comment leaves zero padding after it. The
        // comment is stored even when the tree check below refuses the save.
        std::memset(m_pSettings->comment, 0, sizeof m_pSettings->comment);
        std::memcpy(m_pSettings->comment, comment.constData(),
                    static_cast<std::size_t>(comment.size()));
    }
    if (GatewayDeviceFlag != 0) return SaveGatewayPage(this);
    // The first refusal carries the message to show and the row to select, so the user is taken to
    // the offending row.
    const std::optional<SaveRefusal> refused = ValidateAPPItems(&m_tree.Root());
    if (!refused) return 1;
    ShowMessageBoxId(refused->message, this, MB_ICONEXCLAMATION);
    m_tree.SelectItem(refused->row);
    m_tree.Repaint();
    return 0;
}

int CDlgGeneral::OnListItemDblclk(int port) {
    // A cancelled port dialog changes nothing and still reports handled.
    if (RunPortDialog(this, port) != IDOK) return 1;
    FillPortList(this);
    // Answering yes saves every page at once, by sending WM_SAVE_SETTINGS to the main window.
    if (ShowMessageBoxId(kMsgSaveChangedPorts, this, MB_YESNO | MB_ICONQUESTION) == IDYES) {
        if (MessageTarget* main = MainWindow()) main->SendMessage(WM_SAVE_SETTINGS, 0, 0);
    }
    return 1;
}

}  // namespace mxbeacon
