/*
 * Hands each gateway step of CDlgGeneral to its gateway helper. Each call passes the page's tree,
 * port list or settings block, and the shared gateway records: the port table and its count, the
 * SSH record and the device identity. Where the port table is null, the helpers get a count of 0.
 */
#include "settings/general_gateway.h"

#include "settings/dlg_general.h"
#include "settings/gateway/dlg_tty.h"
#include "settings/gateway/gateway_tree.h"
#include "settings/gateway/port_list.h"
#include "shared/controls/message_box.h"
#include "shared/controls/text_convert.h"
#include "shared/device_identity.h"
#include "shared/gateway/gateway_blocks.h"
#include "vexorlib.h"

namespace mxbeacon {

namespace {

constexpr std::size_t kProductNameBytes = 16;

// The table's first four entries hold the access-control addresses.
const TTYPortRecord* AccessEntries() {
    // This is null when the table has fewer rows than the access-control list needs.
    return GatewayPortCount >= kGatewayAllowRows ? GatewayPortTable.get() : nullptr;
}

}  // namespace

void InsertPortListColumns(CDlgGeneral* page) {
    InsertPortListColumns(page->PortList());
}

void BuildGatewayTree(CDlgGeneral* page) {
    const char* product = GetProductName();
    // The product name is read as at most 16 bytes of text; without one, the tree gets an empty
    // name.
    const QString name = product != nullptr ? Utf8ToString(kProductNameBytes, product) : QString();
    // Without a settings block the flags read as 0.
    const std::uint32_t flags = page->Settings() != nullptr ? page->Settings()->flags : 0;
    BuildGatewayTree(page->Tree(), name, flags, GatewaySSHRecord, AccessEntries());
}

void UpdateGatewayEnables(CDlgGeneral* page) {
    UpdateGatewayEnables(page->Tree());
    page->Tree().Repaint();
}

void FillPortList(CDlgGeneral* page) {
    FillPortList(page->PortList(), GatewayPortTable.get(), GatewayPortTable ? GatewayPortCount : 0);
}

int SaveGatewayPage(CDlgGeneral* page) {
    // Without a settings block nothing is stored and the save passes.
    if (page->Settings() == nullptr) return 1;
    const GatewayTreeValues values = ReadGatewayTree(page->Tree());
    const GatewayStoreResult result = StoreGatewayValues(
        values, page->Settings()->flags, GatewaySSHRecord, GatewayPortTable.get(),
        GatewayPortTable ? GatewayPortCount : 0, DeviceIdentity.mcuId);
    // Message 0 means the values were stored. Otherwise the message is shown and the named row is
    // selected, when it exists.
    if (result.messageId == 0) return 1;
    ShowMessageBoxId(result.messageId, page, platform::MB_ICONEXCLAMATION);
    if (CPropTreeItem* row = GatewayTreeRow(page->Tree(), result.row)) {
        page->Tree().SelectItem(row);
        page->Tree().Repaint();
    }
    return 0;
}

int RunPortDialog(CDlgGeneral* page, int port) {
    // A missing table, or a port outside it, returns IDCANCEL without opening a dialog.
    if (GatewayPortTable == nullptr || port < 0 || port >= GatewayPortCount) {
        return platform::IDCANCEL;
    }
    CDlgTTY dlg(page);
    dlg.m_nPortIndex = port;
    return dlg.DoModal();
}

}  // namespace mxbeacon
