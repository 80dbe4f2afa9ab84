/*
 * Converts dialog-template coordinates to pixels from a font's measured character size, and picks
 * the installed font a template asks for. FromFont measures the two base units once; the ToPixels
 * functions then scale each value on its own with rounding, so everything depends on the font
 * given to FromFont.
 */
#include "platform/ui/dialog_units.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>

#include "platform/ui/resources.h"

namespace platform {
namespace {

// a * b / c rounded half away from zero, as dialog-unit conversion has always done.
int MulDivRound(int a, int b, int c) {
    // The product is taken in 64 bits so a large coordinate times the base cannot overflow int;
    // C++ division truncates toward zero, so adding or subtracting half rounds away from zero,
    // e.g. 5*7/4 gives 37/4 = 9 and -5*7/4 gives -37/4 = -9.
    const long long p = static_cast<long long>(a) * b;
    const long long half = c / 2;
    return static_cast<int>(p >= 0 ? (p + half) / c : (p - half) / c);
}

}  // namespace

DialogUnits DialogUnits::FromFont(const QFont& font) {
    const QFontMetrics fm(font);
    const int width = fm.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // The 52 letters make width/26 twice the average width, and +1 then /2 rounds it: a width of
    // 390 gives 15, then 16/2 = 8.
    return DialogUnits{(width / 26 + 1) / 2, fm.height()};
}

int DialogUnits::ToPixelsX(int du) const {
    return MulDivRound(du, baseX, 4);
}
int DialogUnits::ToPixelsY(int du) const {
    return MulDivRound(du, baseY, 8);
}

// Width and height are scaled on their own, so the right edge can differ by rounding from
// ToPixelsX(x + width).
QRect DialogUnits::ToPixels(const QRect& du) const {
    return QRect(ToPixelsX(du.x()), ToPixelsY(du.y()), ToPixelsX(du.width()),
                 ToPixelsY(du.height()));
}

QFont TemplateFont(const QString& face, int points, int language) {
    QFont font = QApplication::font();
    const QStringList families = QFontDatabase::families();
    // For Korean the template's face is ignored; the first of these families that is installed
    // wins, and with none the application font's family stays.
    if (language == kLangKorean) {
        for (const char* korean : {"NanumGothic", "NanumBarunGothic", "Noto Sans CJK KR"}) {
            if (families.contains(QString::fromLatin1(korean))) {
                font.setFamily(QString::fromLatin1(korean));
                break;
            }
        }
    } else if (!face.isEmpty() && families.contains(face)) {
        font.setFamily(face);
    }
    // A size of zero or less keeps the application font's size.
    if (points > 0) font.setPointSize(points);
    return font;
}

}  // namespace platform
