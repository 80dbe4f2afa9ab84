#include "settings/general_gateway.h"

#include "platform/ui/ui_messages.h"

namespace mxbeacon {

void InsertPortListColumns(CDlgGeneral*) {}
void BuildGatewayTree(CDlgGeneral*) {}
void UpdateGatewayEnables(CDlgGeneral*) {}
void FillPortList(CDlgGeneral*) {}
int SaveGatewayPage(CDlgGeneral*) {
    return 1;
}
int RunPortDialog(CDlgGeneral*, int) {
    return platform::IDCANCEL;
}

}  // namespace mxbeacon
