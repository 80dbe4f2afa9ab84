#pragma once
// The fixed settings tree of the serial gateways: the product row, the SSH row with its port,
// user and password rows, and the access-control row with four "Allow IP4" rows. It works on the
// tree's item model, so it builds and reads without a window.

#include <QString>
#include <cstdint>

#include "settings/gateway/gateway_settings.h"
#include "settings/proptree/prop_tree_model.h"
#include "shared/gateway/gateway_blocks.h"

namespace mxbeacon {

// Adds the rows below the tree's root: the switches from the flag word, the SSH port and user
// from the login, the addresses from the access-control entries of ports 0 to 3 (`ports`, at
// least four entries, or null for none). The password rows start empty.
void BuildGatewayTree(PropTreeModel& tree, const QString& productName, std::uint32_t flags,
                      const GatewaySSHLogin& ssh, const TTYPortRecord* ports);

// The SSH rows are enabled while SSH shows "Yes", the "Allow IP4" rows while the access-control
// list does. The TCP port row's number is held to 0..65535 (shown as held).
void UpdateGatewayEnables(PropTreeModel& tree);

// The rows' values; nothing when the tree is not the gateway's.
GatewayTreeValues ReadGatewayTree(PropTreeModel& tree);

// The row a refusal names (GatewayRow), or null.
CPropTreeItem* GatewayTreeRow(PropTreeModel& tree, int row);

}  // namespace mxbeacon
