#pragma once
// What a row needs from a drawing surface. The items draw their rows through this interface, so
// the row drawing is plain logic over rectangles: the list window implements it with the layer's
// painter, a test may record the calls.
//
// Rectangles follow the window convention: right and bottom are exclusive. Lines leave out their
// end point.

#include <QPoint>
#include <QRect>
#include <QString>

namespace mxbeacon {

// The classic system colours the rows are drawn in; the list maps them to palette roles.
enum class SysColor {
    BtnFace,
    BtnShadow,
    BtnText,
    BtnHighlight,
    GrayText,
    Highlight,
    Window,      // the white interior
    WindowText,  // the black value text
};

// The two fonts every tree shares.
enum class TreeFont { Normal, Bold };

// A rectangle from its edges, right and bottom exclusive.
inline QRect EdgeRect(int left, int top, int right, int bottom) {
    return QRect(QPoint(left, top), QSize(right - left, bottom - top));
}

class PropTreeCanvas {
  public:
    virtual ~PropTreeCanvas() = default;

    virtual void FillRect(const QRect& rect, SysColor color) = 0;
    // A 1-pixel outline on the rectangle's border pixels; filled white or left hollow.
    virtual void OutlineRect(const QRect& rect, SysColor pen, bool whiteFill) = 0;
    virtual void Line(QPoint from, QPoint to, SysColor color) = 0;
    virtual void SetPixel(QPoint at, SysColor color) = 0;
    // `count` single pixels from `from` rightwards, one every second column (a dotted line).
    virtual void Dots(QPoint from, int count, SysColor color) = 0;
    // DT_* flags; MeasureText answers what DT_CALCRECT would (the rectangle the text takes,
    // starting at `rect`'s top left).
    virtual QRect MeasureText(const QString& text, const QRect& rect, unsigned flags,
                              TreeFont font) = 0;
    virtual void DrawText(const QString& text, const QRect& rect, unsigned flags, TreeFont font,
                          SysColor color) = 0;
    virtual void DrawCheckBox(const QRect& rect, bool checked, bool enabled) = 0;
    // Clips nest: each push narrows the current clip, each pop restores the one before.
    virtual void PushClip(const QRect& rect) = 0;
    virtual void PopClip() = 0;
};

}  // namespace mxbeacon
