/*
 * Draws the tree's rows through the layer's paint DC: each PropTreeCanvas call maps its SysColor
 * to a system colour with TreeColor and forwards to one or a few DC calls. Text is set in the
 * fonts CPropTree shares, which NormalFont and BoldFont make on demand even when no tree exists.
 * Clips nest by saving the DC's clip before intersecting, so each PushClip needs exactly one
 * PopClip after it.
 */
#include "settings/proptree/prop_tree_canvas_dc.h"

#include <QApplication>
#include <QPolygon>
#include <QStyle>
#include <algorithm>

#include "settings/proptree/prop_tree.h"

namespace mxbeacon {

QColor TreeColor(SysColor color) {
    switch (color) {
        case SysColor::BtnFace:
            return platform::GetSysColor(platform::COLOR_BTNFACE);
        case SysColor::BtnShadow:
            return platform::GetSysColor(platform::COLOR_BTNSHADOW);
        case SysColor::BtnText:
            return platform::GetSysColor(platform::COLOR_BTNTEXT);
        case SysColor::BtnHighlight:
            return platform::GetSysColor(platform::COLOR_BTNHIGHLIGHT);
        case SysColor::GrayText:
            return platform::GetSysColor(platform::COLOR_GRAYTEXT);
        case SysColor::Highlight:
            return platform::GetSysColor(platform::COLOR_HIGHLIGHT);
        case SysColor::Window:
            return platform::GetSysColor(platform::COLOR_WINDOW);
        case SysColor::WindowText:
            return platform::GetSysColor(platform::COLOR_WINDOWTEXT);
    }
    // Reached only for a value outside the enumerators.
    return Qt::black;
}

void PaintDCCanvas::FillRect(const QRect& rect, SysColor color) {
    dc_.FillSolidRect(rect, TreeColor(color));
}

void PaintDCCanvas::OutlineRect(const QRect& rect, SysColor pen, bool whiteFill) {
    dc_.Rectangle(rect, TreeColor(pen),
                  whiteFill ? std::optional<QColor>(TreeColor(SysColor::Window)) : std::nullopt);
}

void PaintDCCanvas::Line(QPoint from, QPoint to, SysColor color) {
    // Axis-parallel, without the end point.
    const QColor c = TreeColor(color);
    // Horizontal when the y values match, otherwise vertical at from.x(). Example: (5,y) to (10,y)
    // fills columns 5 to 9, and (10,y) to (5,y) fills 6 to 10, so the end point is left out either
    // way; equal points still fill one pixel.
    if (from.y() == to.y()) {
        const int left = std::min(from.x(), to.x() + 1);
        const int right = std::max(from.x() + 1, to.x());
        dc_.FillSolidRect(QRect(left, from.y(), right - left, 1), c);
    } else {
        const int top = std::min(from.y(), to.y() + 1);
        const int bottom = std::max(from.y() + 1, to.y());
        dc_.FillSolidRect(QRect(from.x(), top, 1, bottom - top), c);
    }
}

void PaintDCCanvas::SetPixel(QPoint at, SysColor color) {
    dc_.SetPixel(at, TreeColor(color));
}

void PaintDCCanvas::Dots(QPoint from, int count, SysColor color) {
    if (count <= 0) return;
    // One call for the whole row of dots.
    QPolygon points(count);
    for (int i = 0; i < count; ++i) points.setPoint(i, from.x() + 2 * i, from.y());
    QPainter& p = dc_.Painter();
    p.save();
    // A cosmetic pen with antialiasing off makes each point one pixel; save and restore leave the
    // painter as later calls expect.
    p.setPen(QPen(TreeColor(color), 0));
    p.setRenderHint(QPainter::Antialiasing, false);
    p.drawPoints(points);
    p.restore();
}

QRect PaintDCCanvas::MeasureText(const QString& text, const QRect& rect, unsigned flags,
                                 TreeFont font) {
    dc_.SelectFont(font == TreeFont::Bold ? CPropTree::BoldFont() : CPropTree::NormalFont());
    return dc_.CalcTextRect(text, rect, flags);
}

void PaintDCCanvas::DrawText(const QString& text, const QRect& rect, unsigned flags, TreeFont font,
                             SysColor color) {
    dc_.SelectFont(font == TreeFont::Bold ? CPropTree::BoldFont() : CPropTree::NormalFont());
    dc_.SetBkMode(platform::TRANSPARENT);
    dc_.SetTextColor(TreeColor(color));
    // DT_NOPREFIX makes an ampersand in a label print as itself.
    dc_.DrawText(text, rect, flags | platform::DT_NOPREFIX);
}

void PaintDCCanvas::DrawCheckBox(const QRect& rect, bool checked, bool enabled) {
    // The style's indicator at its own size, centred in the box's rectangle.
    const int side = std::min({rect.width(), rect.height(),
                               QApplication::style()->pixelMetric(QStyle::PM_IndicatorWidth)});
    const QRect box(rect.left() + (rect.width() - side) / 2,
                    rect.top() + (rect.height() - side) / 2, side, side);
    dc_.DrawFrameControl(
        box, checked ? platform::FrameControl::CheckBoxChecked : platform::FrameControl::CheckBox,
        enabled);
}

void PaintDCCanvas::PushClip(const QRect& rect) {
    dc_.SaveClip();
    dc_.IntersectClipRect(rect);
}

void PaintDCCanvas::PopClip() {
    dc_.RestoreClip();
}

}  // namespace mxbeacon
