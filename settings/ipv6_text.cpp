/*
 * Converts between a 16-byte IPv6 address and its text. FormatIPv6Text writes the eight groups in
 * uppercase hex, folding the first run of zero groups into "::". ParseIPv6Text reads either eight
 * groups, or a head and a tail around one "::" with zero groups filling the gap between them.
 */
#include "settings/ipv6_text.h"

#include <array>
#include <cstring>

namespace mxbeacon {
namespace {

int HexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') return u - u'0';
    if (u >= u'a' && u <= u'f') return u - u'a' + 10;
    if (u >= u'A' && u <= u'F') return u - u'A' + 10;
    return -1;
}

// Reads the ':'-separated groups of `part` (not empty) into `groups`; false for an empty group,
// a group of more than four digits, or more groups than `room`.
bool ReadGroups(QStringView part, std::uint16_t* groups, int room, int& count) {
    count = 0;
    int digits = 0;
    std::uint16_t value = 0;
    // The loop runs one step past the end so the last group is stored: "1:ab" gives 0x1 and 0xAB,
    // while a trailing ':' leaves an empty group and fails.
    for (qsizetype i = 0; i <= part.size(); ++i) {
        if (i == part.size() || part[i] == u':') {
            if (digits == 0 || count == room) return false;
            groups[count++] = value;
            digits = 0;
            value = 0;
            continue;
        }
        const int d = HexDigit(part[i]);
        if (d < 0 || ++digits > 4) return false;
        value = static_cast<std::uint16_t>(value << 4 | d);
    }
    return true;
}

}  // namespace

QString FormatIPv6Text(const std::uint8_t address[16]) {
    QString text;
    bool runStarted = false;
    bool runEnded = false;
    // Example: 2001:db8:0:0:0:0:0:1 gives "2001:DB8::1". The first zero group, even a lone one,
    // opens the run, and zeros after the run has ended are written as ":0".
    for (int i = 0; i < 8; ++i) {
        const unsigned group = static_cast<unsigned>(address[2 * i] << 8 | address[2 * i + 1]);
        if (group != 0) {
            if (runStarted) runEnded = true;
            if (runStarted || i > 0) text += u':';
            text += QString::number(group, 16).toUpper();
        } else if (!runStarted) {
            runStarted = true;
            text += u':';
            // A run that reaches the last group needs its second ':' here, so all zeros give "::".
            if (i == 7) text += u':';
        } else if (!runEnded) {
            if (i == 7) text += u':';
        } else {
            text += QStringLiteral(":0");
        }
    }
    return text;
}

bool ParseIPv6Text(QStringView text, std::uint8_t out[16]) {
    std::array<std::uint16_t, 8> groups{};
    // A second "::" fails in the tail's ReadGroups as an empty group.
    const qsizetype gap = text.indexOf(u"::");
    if (gap < 0) {
        int count = 0;
        if (!ReadGroups(text, groups.data(), 8, count) || count != 8) return false;
    } else {
        const QStringView head = text.left(gap);
        const QStringView tail = text.mid(gap + 2);
        std::array<std::uint16_t, 7> back{};
        int headCount = 0;
        int tailCount = 0;
        // The "::" stands for at least one zero group, so head and tail hold seven at most.
        if (!head.isEmpty() && !ReadGroups(head, groups.data(), 7, headCount)) return false;
        // The tail's room is what the head leaves of seven. Example: "fe80::1" puts 0xFE80 in
        // group 0 and 1 in group 7.
        if (!tail.isEmpty() && !ReadGroups(tail, back.data(), 7 - headCount, tailCount))
            return false;
        for (int i = 0; i < tailCount; ++i)
            groups[static_cast<std::size_t>(8 - tailCount + i)] = back[static_cast<std::size_t>(i)];
    }
    for (std::size_t i = 0; i < 8; ++i) {
        // Each group is stored high byte first.
        out[2 * i] = static_cast<std::uint8_t>(groups[i] >> 8);
        out[2 * i + 1] = static_cast<std::uint8_t>(groups[i]);
    }
    return true;
}

}  // namespace mxbeacon
