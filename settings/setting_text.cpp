/*
 * Converts between QString and zero-terminated UTF-8 byte fields, and picks one field out of a
 * text split by a separator character.
 */
#include "settings/setting_text.h"

#include "shared/controls/text_convert.h"

namespace mxbeacon {

int StringToUtf8(QString text, char* buffer, std::size_t capacity) {
    if (buffer == nullptr || capacity == 0) return 0;
    // One byte is held back for the terminator: capacity 8 with "abc" gives n 3, a zero at
    // buffer[3], and 4 returned.
    const int n = StringToAnsi(text, buffer, capacity - 1);
    buffer[n] = '\0';
    return n + 1;
}

QString Utf8BytesToString(std::size_t n, const std::uint8_t* bytes) {
    return Utf8ToString(n, reinterpret_cast<const char*>(bytes));
}

QString ExtractField(QStringView text, QStringView separator, int index) {
    const bool hasSeparator = !separator.isEmpty();
    const QChar sep = hasSeparator ? separator.front() : QChar();
    int field = 0;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool isSeparator = hasSeparator && text[i] == sep;
        // The last character ends a field even without a separator: in "a,b", field 1 ends at i 2,
        // giving mid(2, 1), "b".
        const bool last = i + 1 == text.size();
        if (!isSeparator && !last) continue;
        if (field == index) {
            const qsizetype end = isSeparator ? i : i + 1;
            return text.mid(start, end - start).toString();
        }
        ++field;
        start = i + 1;
    }
    return QString();
}

}  // namespace mxbeacon
