#pragma once
// Number conversions of the General page and its rules. They read and write numbers the way the
// device's option and rule texts are written (a '.' decimal point, no grouping), whatever the
// user's locale, and they never overflow: out-of-range numbers saturate.

#include <QString>
#include <QStringView>

namespace mxbeacon {

// The double a text starts with, read as the C library's text-to-double conversion reads it in the
// "C" locale: leading blanks, a sign, decimal or "0x" hexadecimal digits with a fraction and an
// exponent, "inf", "infinity", "nan". 0 when the text does not start with a number; beyond the
// double range +-infinity.
double ReadLeadingDouble(QStringView text);

// The double narrowed to a float; beyond the float range +-infinity (NaN stays NaN).
float NarrowToFloat(double value);

// The float as "%g" writes it in the "C" locale.
QString FormatFloatG(float value);

}  // namespace mxbeacon
