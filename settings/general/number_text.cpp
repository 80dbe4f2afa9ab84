#include "settings/general/number_text.h"

#include <locale.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

namespace mxbeacon {
namespace {

// The "C" locale, made once: strtod_l and snprintf through it ignore LC_NUMERIC.
locale_t CLocale() {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

}  // namespace

double ReadLeadingDouble(QStringView text) {
    // No character beyond ASCII can be part of a number or of the blanks before it in the "C"
    // locale, so the copy stops at the first one (and at a zero, which would end the C text).
    std::string ascii;
    ascii.reserve(static_cast<std::size_t>(text.size()));
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == 0 || u > 0x7F) break;
        ascii.push_back(static_cast<char>(u));
    }
    // strtod_l saturates to +-HUGE_VAL on overflow and answers 0 without a number.
    return strtod_l(ascii.c_str(), nullptr, CLocale());
}

float NarrowToFloat(double value) {
    constexpr double kMax = std::numeric_limits<float>::max();
    if (std::isnan(value)) return std::numeric_limits<float>::quiet_NaN();
    if (value > kMax) return std::numeric_limits<float>::infinity();
    if (value < -kMax) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

QString FormatFloatG(float value) {
    char buffer[64];
    const locale_t old = uselocale(CLocale());
    std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(value));
    uselocale(old);
    return QString::fromLatin1(buffer);
}

}  // namespace mxbeacon
