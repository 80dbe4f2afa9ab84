#pragma once
// The serial-gateway variant of the General page: on the gateway models the page shows a fixed
// tree (SSH and access-control settings) and the serial-port list in place of the application
// settings tree. CDlgGeneral calls these hand-over points; general_gateway.cpp holds the variant.
// Until the variant is built they leave the tree and the list empty and every save passes.

namespace mxbeacon {

class CDlgGeneral;

// The port list's columns (once, when the page is made).
void InsertPortListColumns(CDlgGeneral* page);
// The fixed tree, from the page's device settings block and record.
void BuildGatewayTree(CDlgGeneral* page);
// Enables and disables the fixed tree's rows after a load and after every committed edit.
void UpdateGatewayEnables(CDlgGeneral* page);
// One row per serial port.
void FillPortList(CDlgGeneral* page);
// The gateway part of the page's save step: 1 stored, 0 refused (after a message).
int SaveGatewayPage(CDlgGeneral* page);
// Edits one port in the port dialog (modal); IDOK when the port table changed.
int RunPortDialog(CDlgGeneral* page, int port);

}  // namespace mxbeacon
