/*
 * Covers three text helpers for settings fields. ExtractField returns one field of a separated
 * list, using only the first character of the separator. Utf8BytesToString reads a fixed-size byte
 * field up to its first zero byte. StringToUtf8 writes a string into a buffer of a given capacity:
 * the result always ends in a terminator, never holds a partial UTF-8 character, and never writes
 * past the capacity.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "settings/setting_text.h"

namespace mxbeacon {
namespace {

TEST(ExtractField, FieldsOfACommaList) {
    struct Case {
        const char* text;
        int index;
        const char* field;
    };
    // An index past the last field or below zero gives an empty field. So do an empty text and an
    // empty field between two commas, as with "a,b,,d" at index 2. A trailing comma ends in one
    // more empty field.
    const Case cases[] = {
        {"a,b,,d", 0, "a"}, {"a,b,,d", 1, "b"}, {"a,b,,d", 2, ""}, {"a,b,,d", 3, "d"},
        {"a,b,,d", 4, ""},  {"a,b,,d", -1, ""}, {"", 0, ""},       {"", -1, ""},
        {"x", 0, "x"},      {"x", 1, ""},       {"a,", 0, "a"},    {"a,", 1, ""},
        {",a", 0, ""},      {",a", 1, "a"},     {"a,,", 1, ""},    {"ab,cd", 1, "cd"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ExtractField(QString::fromUtf8(c.text), u",", c.index),
                  QString::fromUtf8(c.field))
            << '"' << c.text << "\" index " << c.index;
    }
    // Only the first character of the separator counts.
    EXPECT_EQ(ExtractField(u"a;b", u";,", 1), QStringLiteral("b"));
}

TEST(Utf8BytesToString, FieldsWithAndWithoutTerminator) {
    std::uint8_t full[32];
    // A buffer with no zero byte is read in full: 'a' + i % 26 wraps after z, so the 32 bytes end
    // in "abcdef".
    for (std::size_t i = 0; i < sizeof full; ++i) full[i] = static_cast<std::uint8_t>('a' + i % 26);
    EXPECT_EQ(Utf8BytesToString(32, full), QStringLiteral("abcdefghijklmnopqrstuvwxyzabcdef"));

    std::uint8_t abc[32] = {'a', 'b', 'c'};
    EXPECT_EQ(Utf8BytesToString(32, abc), QStringLiteral("abc"));

    const std::uint8_t inner[] = {'a', 'b', 0, 'c', 'd'};
    // Reading stops at the first zero byte, even though more bytes follow it within the given
    // size.
    EXPECT_EQ(Utf8BytesToString(sizeof inner, inner), QStringLiteral("ab"));

    const std::uint8_t korean[] = {0xEB, 0x84, 0xA4, 0xED, 0x8A, 0xB8};  // "네트"
    EXPECT_EQ(Utf8BytesToString(sizeof korean, korean), QStringLiteral("네트"));
    // A size of 0 gives a null QString, whatever the buffer holds.
    EXPECT_EQ(Utf8BytesToString(0, abc), QString());
}

TEST(StringToUtf8, StaysWithinCapacityAndEndsOnACharacter) {
    const QString han = QStringLiteral("한");  // three bytes in UTF-8
    struct Case {
        QString text;
        std::size_t capacity;
        int written;  // including the terminator
    };
    // Each "한" is 3 bytes. With capacity 30, 29 bytes are left for text; nine characters take 27
    // bytes, so 28 are written with the terminator. With capacity 4, "a" (1 byte) plus "한" (3
    // bytes) would need 5, so only "a" and the terminator are written.
    const Case cases[] = {
        {QStringLiteral("port"), 33, 5},
        {QString(), 8, 1},
        {han.repeated(10), 31, 31},         // 30 bytes and the terminator: just fits
        {han.repeated(10), 30, 28},         // the tenth character would split: cut before it
        {han.repeated(10), 29, 28},         //
        {QStringLiteral("a") + han, 4, 2},  // "a" and the terminator only
        {QString(40, QLatin1Char('x')), 33, 33},
        {han, 1, 1},
    };
    for (const Case& c : cases) {
        char buffer[64];
        // The 0x7F fill marks bytes that were never written; checking buffer[capacity] proves
        // nothing was written past the capacity.
        std::memset(buffer, 0x7F, sizeof buffer);
        const int n = StringToUtf8(c.text, buffer, c.capacity);
        ASSERT_EQ(n, c.written) << c.text.toStdString() << " into " << c.capacity;
        EXPECT_EQ(buffer[n - 1], '\0');
        EXPECT_EQ(static_cast<unsigned char>(buffer[c.capacity]), 0x7F) << "past the capacity";
        EXPECT_TRUE(c.text.toUtf8().startsWith(QByteArray(buffer)));
        // Decoding and re-encoding keeps every byte only if no character was cut in half.
        EXPECT_EQ(QString::fromUtf8(buffer).toUtf8().size(), n - 1) << "no partial character";
    }
    char untouched = 0x7F;
    // A capacity of 0 writes nothing, not even a terminator, and returns 0.
    EXPECT_EQ(StringToUtf8(han, &untouched, 0), 0);
    EXPECT_EQ(untouched, 0x7F);
}

}  // namespace
}  // namespace mxbeacon
