/*
 * Builds the gateway's fixed property tree from the settings, reads it back, and keeps its enables
 * and TCP port range current. BuildGatewayTree adds the rows in a set order. FindRows recovers
 * them by walking that same order through first-child and sibling links. FindRows is called afresh
 * by UpdateGatewayEnables, ReadGatewayTree and GatewayTreeRow, and each of them does nothing when
 * a row is missing or has another type.
 */
#include "settings/gateway/gateway_tree.h"

#include "settings/proptree/prop_tree_item_combo.h"
#include "settings/proptree/prop_tree_item_edit.h"
#include "shared/controls/text_convert.h"

namespace mxbeacon {

namespace {

constexpr std::uint8_t kInteger16 = 0x90;
constexpr std::uint8_t kText = 0x92;
constexpr std::uint8_t kIPv4 = 0x94;

// A "No"/"Yes" switch row.
CPropTreeItemCombo* AddSwitch(PropTreeModel& tree, CPropTreeItem* parent, const char* label,
                              std::uint8_t instance, bool on) {
    auto* row = new CPropTreeItemCombo;
    row->label = QString::fromLatin1(label);
    row->type = kInteger16;
    row->instance = instance;
    // Option 0 is "No" and option 1 is "Yes". ShowsYes later reads the switch back by its shown
    // text.
    row->optionText = QStringLiteral("No:0,Yes:1");
    row->comboKind = 3;
    row->minimum = 0;
    row->maximum = 1;
    row->editKind = 1;
    row->summary = 1;
    tree.AddItem(row, parent);
    row->CreateList({QStringLiteral("No"), QStringLiteral("Yes")}, false);
    row->SetValue(on ? 1 : 0);
    return row;
}

CPropTreeItemEdit* AddEdit(PropTreeModel& tree, CPropTreeItem* parent, const char* label,
                           std::uint8_t type, std::uint8_t instance) {
    auto* row = new CPropTreeItemEdit;
    row->label = QString::fromLatin1(label);
    row->type = type;
    row->instance = instance;
    tree.AddItem(row, parent);
    return row;
}

CPropTreeItemEdit* AddPassword(PropTreeModel& tree, CPropTreeItem* parent, const char* label,
                               std::uint8_t instance) {
    CPropTreeItemEdit* row = AddEdit(tree, parent, label, kText, instance);
    // The text limit and the maximum are both 32. A password is masked and carries a checked
    // checkbox.
    row->textLimit = 32;
    row->maximum = 32;
    row->flags |= PIF_CHECKBOX | PIF_CHECKED;
    row->passwordMask = 1;
    return row;
}

// The rows in their fixed places; null where the tree is not the gateway's.
struct Rows {
    CPropTreeItemCombo* ssh = nullptr;
    CPropTreeItemEdit* tcpPort = nullptr;
    CPropTreeItemEdit* user = nullptr;
    CPropTreeItemEdit* password = nullptr;
    CPropTreeItemEdit* retype = nullptr;
    CPropTreeItemCombo* acl = nullptr;
    CPropTreeItemEdit* allow[kGatewayAllowRows] = {};

    // One missing row makes the whole tree unusable to the callers, so none of them touches a
    // partly matching tree.
    bool complete() const {
        for (CPropTreeItemEdit* row : allow)
            if (row == nullptr) return false;
        return ssh && tcpPort && user && password && retype && acl;
    }
};

Rows FindRows(PropTreeModel& tree) {
    Rows rows;
    // The walk expects the product row as the root's first child, SSH as the product's first child
    // and the access-control row as SSH's next sibling. Reordering BuildGatewayTree requires
    // changing this walk to match.
    CPropTreeItem* product = tree.Root().child;
    if (product == nullptr) return rows;
    rows.ssh = dynamic_cast<CPropTreeItemCombo*>(product->child);
    if (rows.ssh == nullptr) return rows;
    CPropTreeItemEdit** sshRows[] = {&rows.tcpPort, &rows.user, &rows.password, &rows.retype};
    CPropTreeItem* row = rows.ssh->child;
    for (CPropTreeItemEdit** slot : sshRows) {
        *slot = dynamic_cast<CPropTreeItemEdit*>(row);
        row = row ? row->sibling : nullptr;
    }
    rows.acl = dynamic_cast<CPropTreeItemCombo*>(rows.ssh->sibling);
    row = rows.acl ? rows.acl->child : nullptr;
    for (CPropTreeItemEdit*& slot : rows.allow) {
        slot = dynamic_cast<CPropTreeItemEdit*>(row);
        row = row ? row->sibling : nullptr;
    }
    return rows;
}

bool ShowsYes(const CPropTreeItemCombo* row) {
    // The switch is read through its shown text, not its value, so only the exact text "Yes"
    // counts as on.
    return row->valueText == QLatin1String("Yes");
}

void EnableChildren(CPropTreeItem* row, bool enabled) {
    // Only the direct children are changed. For example, the SSH switch enables or disables its
    // port, user and password rows.
    for (CPropTreeItem* child = row->child; child != nullptr; child = child->sibling) {
        child->flags = enabled ? child->flags & ~PIF_DISABLED : child->flags | PIF_DISABLED;
    }
}

}  // namespace

void BuildGatewayTree(PropTreeModel& tree, const QString& productName, std::uint32_t flags,
                      const GatewaySSHLogin& ssh, const TTYPortRecord* ports) {
    auto* product = new CPropTreeItem;
    product->label = productName;
    product->flags |= PIF_EXPANDED;
    tree.AddItem(product);

    CPropTreeItemCombo* sshRow =
        AddSwitch(tree, product, "SSH", 0x10, (flags & kGatewaySshBit) != 0);
    CPropTreeItemEdit* port = AddEdit(tree, sshRow, "TCP port", kInteger16, 0x11);
    port->editKind = kEditInteger;
    port->minimum = 0;
    port->maximum = 65535;
    port->SetValue(static_cast<int>(ssh.sshPort));
    CPropTreeItemEdit* user = AddEdit(tree, sshRow, "User name", kText, 0x10);
    user->textLimit = 12;
    user->maximum = 12;
    // The user row shows the stored name read to the field's full size.
    user->valueText = Utf8ToString(sizeof ssh.sshUser, ssh.sshUser);
    AddPassword(tree, sshRow, "Password", 0x11);
    AddPassword(tree, sshRow, "Retype", 0x12);

    CPropTreeItemCombo* acl =
        AddSwitch(tree, product, "Access control list", 0x20, (flags & kGatewayAclBit) != 0);
    for (int j = 0; j < kGatewayAllowRows; ++j) {
        CPropTreeItemEdit* allow =
            AddEdit(tree, acl, "Allow IP4", kIPv4, static_cast<std::uint8_t>(0x10 + j));
        // The first four entries of ports give the addresses, first octet first. Null ports leave
        // the rows empty, which ParseAllowAddress reads as 0.0.0.0.
        const std::uint8_t* a = ports != nullptr ? ports[j].aclAddress : nullptr;
        allow->valueText =
            a == nullptr ? QString()
                         : QStringLiteral("%1.%2.%3.%4").arg(a[0]).arg(a[1]).arg(a[2]).arg(a[3]);
    }
}

void UpdateGatewayEnables(PropTreeModel& tree) {
    const Rows rows = FindRows(tree);
    if (!rows.complete()) return;
    EnableChildren(rows.ssh, ShowsYes(rows.ssh));
    EnableChildren(rows.acl, ShowsYes(rows.acl));
    // The port goes into 16 bits: what does not fit is held at the nearest end, and shown so.
    const ItemValue value = rows.tcpPort->GetValue();
    // A value that is not an int counts as 0.
    const int number = std::holds_alternative<int>(value) ? std::get<int>(value) : 0;
    // The row is rewritten only when its text differs from the clamped number. For example, 70000
    // becomes 65535 and -5 becomes 0.
    if (QString::number(ClampTcpPort(number)) != rows.tcpPort->valueText) {
        rows.tcpPort->SetValue(ClampTcpPort(number));
        rows.tcpPort->ShowValue();
    }
}

GatewayTreeValues ReadGatewayTree(PropTreeModel& tree) {
    GatewayTreeValues values;
    const Rows rows = FindRows(tree);
    // An unusable tree yields the default values, with both switches off and every text empty.
    if (!rows.complete()) return values;
    values.sshOn = ShowsYes(rows.ssh);
    const ItemValue port = rows.tcpPort->GetValue();
    values.sshPort = std::holds_alternative<int>(port) ? std::get<int>(port) : 0;
    values.user = rows.user->valueText;
    values.password = rows.password->valueText;
    values.retype = rows.retype->valueText;
    values.aclOn = ShowsYes(rows.acl);
    for (int j = 0; j < kGatewayAllowRows; ++j) values.allow[j] = rows.allow[j]->valueText;
    return values;
}

CPropTreeItem* GatewayTreeRow(PropTreeModel& tree, int row) {
    const Rows rows = FindRows(tree);
    if (!rows.complete()) return nullptr;
    if (row == kGatewayRowUser) return rows.user;
    if (row == kGatewayRowPassword) return rows.password;
    if (row == kGatewayRowRetype) return rows.retype;
    if (row == kGatewayRowTcpPort) return rows.tcpPort;
    // Refusal rows 2 to 5 map to allow[0] to allow[3]. kGatewayRowNone and any other number give
    // null.
    if (row >= kGatewayRowAllow0 && row < kGatewayRowAllow0 + kGatewayAllowRows) {
        return rows.allow[row - kGatewayRowAllow0];
    }
    return nullptr;
}

}  // namespace mxbeacon
