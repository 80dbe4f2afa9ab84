#pragma once
// The serial-port list of the gateways' General page: one row per port with its line settings,
// TCP port, time-out, Telnet and login-message switches and description.

#include "platform/ui/controls.h"
#include "shared/gateway/gateway_blocks.h"

namespace mxbeacon {

// The seven centred columns: "TTY", then Settings, Port, Timeout, Telnet, Message and Comment
// from the string table.
void InsertPortListColumns(platform::ListCtrl* list);

// Replaces the rows with one per port of `ports` (`count` entries).
void FillPortList(platform::ListCtrl* list, const TTYPortRecord* ports, int count);

}  // namespace mxbeacon
