#pragma once
// The text form of an IPv6 address (16 bytes, eight groups, each most significant byte first).

#include <QString>
#include <QStringView>
#include <cstdint>

namespace mxbeacon {

// Upper-case groups without leading zeros; the first run of zero groups, even a single one, is
// written as "::" and every later zero group as 0 ("1::2:0:0:0:3").
QString FormatIPv6Text(const std::uint8_t address[16]);

// Accepts eight groups of one to four hexadecimal digits split by ':', of which one run of at
// least one group may be left out as "::". No dotted or zone forms. `out` is written only when
// the text is accepted.
bool ParseIPv6Text(QStringView text, std::uint8_t out[16]);

}  // namespace mxbeacon
