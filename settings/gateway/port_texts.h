#pragma once
// The texts of one serial port of a gateway, as the port list shows them, and its description
// field, which holds UTF-8 without a terminator when it is full.

#include <QString>

#include "shared/gateway/gateway_blocks.h"

namespace mxbeacon {

// Baud rate, parity, data bits, stop bits and flow control, e.g. "115200-N-8-1-NF"; a code the
// device should not hold shows as "E" in its place.
QString FormatSerialLine(const TTYPortRecord& port);
QString FormatPortNumber(const TTYPortRecord& port);
QString FormatPortTimeout(const TTYPortRecord& port);
// "Yes" or "No" by options bit 0 (Telnet) and bit 1 (login message).
QString FormatTelnetFlag(const TTYPortRecord& port);
QString FormatMessageFlag(const TTYPortRecord& port);

// The description up to its first zero byte, at most its 30 bytes.
QString PortDescription(const TTYPortRecord& port);
// The text's UTF-8 form cut to the field at a character boundary, the rest zero-filled; a form of
// exactly 30 bytes fills the field without a terminator.
void SetPortDescription(TTYPortRecord& port, const QString& text);

}  // namespace mxbeacon
