#pragma once
// The General page's address rows: IPv4 (0x94), IPv6 (0x95, 39 characters, a full address) and
// MAC (0x96) settings as one text edit each; an IPv6 text the parser refuses is no address.
// A field outside a byte, or a MAC field that is no hexadecimal number, marks the row invalid and
// writes nothing; missing fields read 0 and fields beyond the address are ignored.

#include "settings/general/numeric_rows.h"

namespace mxbeacon {

CPropTreeItem* AddAPPIPv4Item(GeneralRowsTarget& page, const APPItemInfo& item,
                              CPropTreeItem* parent);
CPropTreeItem* AddAPPIPv6Item(GeneralRowsTarget& page, const APPItemInfo& item,
                              CPropTreeItem* parent);
CPropTreeItem* AddAPPMACItem(GeneralRowsTarget& page, const APPItemInfo& item,
                             CPropTreeItem* parent);
void WriteAPPIPv4(GeneralRowsTarget& page, CPropTreeItem* row);
void WriteAPPIPv6(GeneralRowsTarget& page, CPropTreeItem* row);
void WriteAPPMAC(GeneralRowsTarget& page, CPropTreeItem* row);

}  // namespace mxbeacon
