/*
 * Formats the fields of a port record as the texts used by the port list and the serial-port
 * dialog. It also reads and writes the port's description.
 */
#include "settings/gateway/port_texts.h"

#include <cstring>

#include "shared/controls/text_convert.h"

namespace mxbeacon {

namespace {

QString YesNo(bool set) {
    return set ? QStringLiteral("Yes") : QStringLiteral("No");
}

}  // namespace

QString FormatSerialLine(const TTYPortRecord& port) {
    static constexpr char kParity[] = {'N', 'E', 'O', 'M', 'S'};
    // The fields are taken with the same bit positions the dialog's masks use.
    const unsigned parity = port.lineFormat >> 5;
    const unsigned dataBits = (port.lineFormat >> 2) & 7u;
    const unsigned stop = port.lineFormat & 3u;
    const unsigned flow = port.flow >> 5;

    QString text = QString::number(port.baud) + QLatin1Char('-');
    // A parity code past the five letters shows 'E'. Data codes other than 2 or 3 and flow codes
    // above 1 show "E" as well.
    text += parity < sizeof kParity ? QLatin1Char(kParity[parity]) : QLatin1Char('E');
    text += QLatin1Char('-');
    text += dataBits == 2   ? QStringLiteral("7-")
            : dataBits == 3 ? QStringLiteral("8-")
                            : QStringLiteral("E-");
    static const char* const kStop[] = {"1-", "1.5-", "2-", "E-"};
    // The stop code has only two bits, so it always indexes one of the four entries.
    text += QLatin1String(kStop[stop]);
    text += flow == 0   ? QStringLiteral("NF")
            : flow == 1 ? QStringLiteral("HW")
                        : QStringLiteral("E");
    return text;
}

QString FormatPortNumber(const TTYPortRecord& port) {
    return QString::number(port.tcpPort);
}

QString FormatPortTimeout(const TTYPortRecord& port) {
    return QString::number(port.timeoutMinutes);
}

QString FormatTelnetFlag(const TTYPortRecord& port) {
    return YesNo((port.options & 1u) != 0);
}

QString FormatMessageFlag(const TTYPortRecord& port) {
    return YesNo((port.options & 2u) != 0);
}

QString PortDescription(const TTYPortRecord& port) {
    return Utf8ToString(sizeof port.description, port.description);
}

void SetPortDescription(TTYPortRecord& port, const QString& text) {
    // The field is cleared before the conversion, so a shorter new text leaves none of the old
    // bytes behind.
    std::memset(port.description, 0, sizeof port.description);
    StringToAnsi(text, port.description, sizeof port.description);
}

}  // namespace mxbeacon
