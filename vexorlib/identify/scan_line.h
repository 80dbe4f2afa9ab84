#pragma once
// One access point as the device reports it after a WLAN scan, and the list order.

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "vexorlib.h"

namespace vexor {

// "channel signal flags ssid-hex": decimal, decimal, hexadecimal, then the SSID as hexadecimal
// digit pairs running to the end of the text. Nothing for a line that is not of this form, for
// an SSID of more than 31 bytes or an odd digit count, and for a hidden network (an SSID that
// begins with a zero byte).
std::optional<ScanItemInfo> ParseScanLine(std::string_view line);

// Stable, by signal ascending: equal signals keep the order in which they arrived.
void SortBySignal(std::vector<std::unique_ptr<ScanItemInfo>>& list);

}  // namespace vexor
