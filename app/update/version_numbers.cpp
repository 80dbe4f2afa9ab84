/*
 * Turns version texts into numbers for comparison: a package text becomes one integer made of its
 * digits, and a program version becomes three parts compared in order.
 */
#include "app/update/version_numbers.h"

#include <QStringList>
#include <array>
#include <limits>

namespace mxbeacon {
namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

template <class Text>
std::int64_t LeadingDigits(const Text& text) {
    std::int64_t value = 0;
    for (auto c : text) {
        const int digit = static_cast<int>(c) - '0';
        if (digit < 0 || digit > 9) break;
        // Saturates instead of overflowing: once value * 10 + digit would pass kMax, kMax is kept
        // for the rest of the run.
        value = value > (kMax - digit) / 10 ? kMax : value * 10 + digit;
    }
    return value;
}

std::array<std::int64_t, 3> VersionParts(const QString& text) {
    std::array<std::int64_t, 3> parts{};
    const QStringList pieces = text.split(u'.');
    for (int i = 0; i < 3 && i < pieces.size(); ++i) {
        parts[i] = LeadingDigits(QByteArray(pieces[i].toLatin1()));
    }
    return parts;
}

}  // namespace

std::int64_t PackageVersionNumber(const QByteArray& info) {
    const qsizetype first = info.indexOf(',');
    const qsizetype last = info.lastIndexOf(',');
    const qsizetype start = first < 0 ? 0 : first + 1;
    const qsizetype length = last < 0 ? info.size() : info.size() - last - 1;
    QByteArray part = info.mid(start, length).trimmed();
    // For "Prod,1.2.3" both commas sit at index 4, so start 5 and length 10 - 4 - 1 = 5 give
    // "1.2.3", which becomes "123" and then 123.
    part.replace(".", "");
    return LeadingDigits(part);
}

int CompareVersionText(const QString& current, const QString& offered) {
    const auto a = VersionParts(current);
    const auto b = VersionParts(offered);
    // std::array compares element by element, so current "2.2" ({2,2,0}) against offered "2.10.0"
    // ({2,10,0}) gives 1.
    if (b == a) return 0;
    return b > a ? 1 : -1;
}

}  // namespace mxbeacon
