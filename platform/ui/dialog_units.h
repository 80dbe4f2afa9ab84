#pragma once
// Dialog units: template coordinates scaled by the dialog font's average character width
// (horizontal, a quarter of it per unit) and height (vertical, an eighth per unit).

#include <QFont>
#include <QRect>

namespace platform {

struct DialogUnits {
    int baseX = 0;  // average character width in pixels
    int baseY = 0;  // character height in pixels

    static DialogUnits FromFont(const QFont& font);
    int ToPixelsX(int du) const;
    int ToPixelsY(int du) const;
    QRect ToPixels(const QRect& du) const;
};

// The font a template asks for, as it exists here: faces of the original platform map to the
// desktop's own face; Korean resources use a Korean face when one is installed.
QFont TemplateFont(const QString& face, int points, int language);

}  // namespace platform
