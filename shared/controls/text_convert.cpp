/*
 * Converts between QString and UTF-8 byte buffers, and strips colons from C texts in place.
 */
#include "shared/controls/text_convert.h"

#include <QByteArray>
#include <cstring>

namespace mxbeacon {

int StringToAnsi(const QString& text, char* buffer, std::size_t capacity) {
    if (buffer == nullptr || capacity == 0) return 0;
    const QByteArray bytes = text.toUtf8();
    std::size_t n = std::min(static_cast<std::size_t>(bytes.size()), capacity);
    // Back off to the start of a character: continuation bytes are 10xxxxxx.
    if (n < static_cast<std::size_t>(bytes.size())) {
        // Example: "aé" is 61 C3 A9. With capacity 2, byte 2 (A9) continues a character, so n
        // drops to 1 and only "a" is written.
        while (n > 0 &&
               (static_cast<unsigned char>(bytes[static_cast<qsizetype>(n)]) & 0xC0) == 0x80)
            --n;
    }
    std::memcpy(buffer, bytes.constData(), n);
    return static_cast<int>(n);
}

QString Utf8ToString(std::size_t n, const char* bytes) {
    if (bytes == nullptr || n == 0) return QString();
    // A NUL inside the first n bytes ends the text; without one, all n bytes are decoded.
    const void* nul = std::memchr(bytes, 0, n);
    const std::size_t length =
        nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - bytes) : n;
    return QString::fromUtf8(bytes, static_cast<qsizetype>(length));
}

void RemoveColons(char* text) {
    if (text == nullptr) return;
    char* out = text;
    for (const char* in = text; *in != '\0'; ++in) {
        // out never runs ahead of in, so the copy works within one buffer: "00:1A" becomes "001A".
        if (*in != ':') *out++ = *in;
    }
    *out = '\0';
}

}  // namespace mxbeacon
