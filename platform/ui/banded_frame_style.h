#pragma once
// Qt's raster engine hands every blend of 96 or more scanlines to its global thread pool and
// waits for the pieces. The frame a style draws around a tall control (translucent one-pixel
// lines, stretched edge images) is such a blend: drawn whole, each of its lines costs several
// thread wake-ups, far more than its pixels; on a busy or virtual machine about half a
// millisecond per frame. This style paints those frames in bands of fewer rows, so they stay on
// the GUI thread. A band only clips: the pixels are the base style's own.

#include <QProxyStyle>

namespace platform {

class BandedFrameStyle : public QProxyStyle {
  public:
    // Rows per band: an outline puts two spans in each row, a band stays below the limit.
    static constexpr int kBandRows = 40;

    // Takes `base`; without one, the default style.
    explicit BandedFrameStyle(QStyle* base = nullptr);

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
};

// Wraps the application's style once, keeping its kind; the layer's dialogs call it.
void UseBandedFrameStyle();

}  // namespace platform
