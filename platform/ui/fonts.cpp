/*
 * Builds fonts whose family list holds the face asked for, look-alikes for some faces of the other
 * platform, and NanumGothic last, reordered so that installed families come first.
 */
#include "platform/ui/fonts.h"

#include <QFontDatabase>
#include <algorithm>
#include <cstdlib>

namespace platform {

QStringList FontFamiliesFor(const QString& face) {
    static const struct {
        const char* face;
        const char* replacements[2];
    } kReplacements[] = {
        {"Arial", {"Liberation Sans", "DejaVu Sans"}},
        {"Tahoma", {"DejaVu Sans", "Liberation Sans"}},
        {"MS Shell Dlg", {"DejaVu Sans", "Liberation Sans"}},
        {"Consolas", {"DejaVu Sans Mono", "Liberation Mono"}},
        {"Courier New", {"Liberation Mono", "DejaVu Sans Mono"}},
    };
    QStringList families{face};
    for (const auto& r : kReplacements) {
        // Faces match without regard to case; the face itself stays at the front until the
        // reordering.
        if (face.compare(QLatin1String(r.face), Qt::CaseInsensitive) != 0) continue;
        for (const char* name : r.replacements) families << QString::fromLatin1(name);
    }
    families << QStringLiteral("NanumGothic");
    // Installed families first, in their order; Qt falls back for the others.
    const QStringList installed = QFontDatabase::families();
    // stable_partition keeps each group's order: for "Arial" with only DejaVu Sans and NanumGothic
    // installed, the list becomes DejaVu Sans, NanumGothic, Arial, Liberation Sans;
    // removeDuplicates then keeps the first of any repeated name, such as "NanumGothic" asked for
    // itself.
    std::stable_partition(families.begin(), families.end(),
                          [&installed](const QString& f) { return installed.contains(f); });
    families.removeDuplicates();
    return families;
}

QFont MakeFont(const QString& face, int pixelHeight, int weight) {
    QFont font;
    font.setFamilies(FontFamiliesFor(face));
    // A negative height counts by its size, and zero becomes 1 pixel.
    font.setPixelSize(std::max(1, std::abs(pixelHeight)));
    font.setWeight(static_cast<QFont::Weight>(std::clamp(weight, 100, 900)));
    return font;
}

}  // namespace platform
