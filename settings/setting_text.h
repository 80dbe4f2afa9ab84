#pragma once
// Texts between the setting pages (UTF-16) and the UTF-8 byte fields of the device records.
// They complement StringToAnsi and Utf8ToString (shared/controls/text_convert.h).

#include <QString>
#include <QStringView>
#include <cstddef>
#include <cstdint>

namespace mxbeacon {

// The text as UTF-8 with a terminating zero into at most `capacity` bytes; a character that does
// not fit whole is left out with everything after it. Returns the bytes written including the
// terminator; 0 (nothing written) without room for the terminator.
int StringToUtf8(QString text, char* buffer, std::size_t capacity);

// A byte field of `n` bytes as text, up to its first zero byte; a field without one is taken
// whole.
QString Utf8BytesToString(std::size_t n, const std::uint8_t* bytes);

// Field `index` (from 0) of a text whose fields are split by the first character of `separator`;
// empty when there is none. A separator at the very end opens no further field.
QString ExtractField(QStringView text, QStringView separator, int index);

}  // namespace mxbeacon
