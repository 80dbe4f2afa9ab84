#pragma once
// The General page's serial-port setting (0xFC): a header with six combos (type, baud rate,
// parity, data bits, stop bits, flow control) over the packed line word of the device settings
// block. The flow-control choices depend on the serial type and the port's capabilities.

#include <QStringList>

#include "settings/general/numeric_rows.h"

namespace mxbeacon {

// Row numbers (field codes) of the six combos.
inline constexpr int kUartType = 1;
inline constexpr int kUartBaudrate = 2;
inline constexpr int kUartParity = 4;
inline constexpr int kUartDataBits = 8;
inline constexpr int kUartStopBits = 16;
inline constexpr int kUartFlowControl = 32;

// "NONE", then what the type offers and the capability bits allow: TTL and RS-232 "RTS/CTS"
// (bit 0), "XON/XOFF" (bit 2), "DTR/DSR" (bit 1); RS-422 "XON/XOFF" (bit 2); others nothing.
QStringList BuildFlowControlList(int capabilities, int typeCode);

CPropTreeItem* AddAPPUartItem(GeneralRowsTarget& page, const APPItemInfo& item,
                              CPropTreeItem* parent);

// Writes the changed combo's field. False when nothing was written: the serial type chosen again,
// or a fixed list left without a selection.
bool WriteAPPUart(GeneralRowsTarget& page, CPropTreeItem* row);

}  // namespace mxbeacon
