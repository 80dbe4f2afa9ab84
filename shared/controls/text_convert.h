#pragma once
// Texts between the program (UTF-16) and the device and library (8-bit).

#include <QString>
#include <cstddef>

namespace mxbeacon {

// The text in the system's 8-bit encoding (UTF-8 here), without a terminator, into at most
// `capacity` bytes; a character that does not fit whole is left out with everything after it.
// Returns the bytes written. Callers pass zero-filled buffers one byte larger than the longest
// text they accept, so the result stays terminated.
int StringToAnsi(const QString& text, char* buffer, std::size_t capacity);

// The first `n` bytes decoded as UTF-8, up to the first NUL among them.
QString Utf8ToString(std::size_t n, const char* bytes);

// Removes every ':' from a NUL-terminated text in place.
void RemoveColons(char* text);

}  // namespace mxbeacon
