#pragma once
// Fonts made in code by face, pixel height and weight. Faces of the other platform are replaced
// by installed look-alikes ("Arial" by Liberation Sans or DejaVu Sans, "Consolas" by DejaVu Sans
// Mono), and NanumGothic follows every face so that Hangul renders.

#include <QFont>
#include <QStringList>

namespace platform {

// `pixelHeight` as a character height in pixels; `weight` from 100 to 900 (400 normal, 700 bold).
QFont MakeFont(const QString& face, int pixelHeight, int weight);
// The families MakeFont tries for a face, in order.
QStringList FontFamiliesFor(const QString& face);

}  // namespace platform
