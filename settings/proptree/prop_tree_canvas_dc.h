/*
 * Declares the canvas that paints rows over a PaintDC, and the mapping from row colours to system
 * colours that it uses.
 */
#pragma once
// The rows' drawing surface over the layer's painter, in the tree's shared fonts and the
// palette's system colours.

#include "platform/ui/paint_dc.h"
#include "settings/proptree/prop_tree_canvas.h"

namespace mxbeacon {

// The current system colour for a row colour; black for a value outside the enum.
QColor TreeColor(SysColor color);

// Holds only a reference to the DC, so the canvas must not outlive the paint DC it was made from.
class PaintDCCanvas final : public PropTreeCanvas {
  public:
    explicit PaintDCCanvas(platform::PaintDC& dc) : dc_(dc) {}

    void FillRect(const QRect& rect, SysColor color) override;
    void OutlineRect(const QRect& rect, SysColor pen, bool whiteFill) override;
    void Line(QPoint from, QPoint to, SysColor color) override;
    void SetPixel(QPoint at, SysColor color) override;
    void Dots(QPoint from, int count, SysColor color) override;
    QRect MeasureText(const QString& text, const QRect& rect, unsigned flags,
                      TreeFont font) override;
    void DrawText(const QString& text, const QRect& rect, unsigned flags, TreeFont font,
                  SysColor color) override;
    void DrawCheckBox(const QRect& rect, bool checked, bool enabled) override;
    void PushClip(const QRect& rect) override;
    void PopClip() override;

  private:
    platform::PaintDC& dc_;
};

}  // namespace mxbeacon
