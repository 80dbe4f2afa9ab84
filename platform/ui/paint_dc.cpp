/*
 * Wraps one QPainter in calls shaped after a device context. A constructor either owns a painter
 * made on a device or borrows one, and every method draws through it. Besides the painter's own
 * state, it keeps a text colour, a background mode, a brush colour, a current pen position and a
 * stack of saved clips, which DrawText, Rectangle, LineTo and the clip methods read. DT_*, BDR_*
 * and BF_* flags are turned into Qt alignment, elide modes and style options, and system colour
 * indices into roles of the application palette.
 */
#include "platform/ui/paint_dc.h"

#include <QApplication>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>

#include "platform/ui/ui_messages.h"

namespace platform {

// Owns the painter: it ends when owned_ is destroyed, which also ends painting on the device.
PaintDC::PaintDC(QPaintDevice* device) {
    Attach(new QPainter(device), true);
}
// The caller keeps ownership; the borrowed painter must outlive this object.
PaintDC::PaintDC(QPainter* borrowed) {
    Attach(borrowed, false);
}
PaintDC::~PaintDC() = default;

// Only an owned painter goes into owned_; painter_ points at the painter in use, whether owned or
// borrowed.
void PaintDC::Attach(QPainter* painter, bool owned) {
    if (owned) owned_.reset(painter);
    painter_ = painter;
}

void PaintDC::FillSolidRect(const QRect& rect, const QColor& color) {
    painter_->fillRect(rect, color);
}

void PaintDC::SetBkColor(const QColor& color) {
    painter_->setBackground(color);
}
QColor PaintDC::GetBkColor() const {
    return painter_->background().color();
}

// An index not listed here answers the palette's Window colour.
QColor GetSysColor(int index) {
    const QPalette palette = QApplication::palette();
    switch (index) {
        case COLOR_WINDOW:
            return palette.color(QPalette::Base);
        case COLOR_WINDOWTEXT:
            return palette.color(QPalette::Text);
        case COLOR_HIGHLIGHT:
            return palette.color(QPalette::Highlight);
        case COLOR_HIGHLIGHTTEXT:
            return palette.color(QPalette::HighlightedText);
        case COLOR_BTNFACE:
            return palette.color(QPalette::Button);
        case COLOR_BTNSHADOW:
            return palette.color(QPalette::Mid);
        case COLOR_GRAYTEXT:
            // Grey text comes from the disabled group's window text, not from a colour of the
            // active group.
            return palette.color(QPalette::Disabled, QPalette::WindowText);
        case COLOR_BTNTEXT:
            return palette.color(QPalette::ButtonText);
        case COLOR_BTNHIGHLIGHT:
            return palette.color(QPalette::Light);
        default:
            return palette.color(QPalette::Window);
    }
}

// Pushes nullopt when no clip is set, so RestoreClip can switch clipping off instead of restoring
// an empty region.
void PaintDC::SaveClip() {
    clips_.push_back(painter_->hasClipping() ? std::optional<QRegion>(painter_->clipRegion())
                                             : std::nullopt);
}

void PaintDC::RestoreClip() {
    // A RestoreClip with nothing saved leaves the clip as it is.
    if (clips_.empty()) return;
    const std::optional<QRegion> clip = clips_.back();
    clips_.pop_back();
    if (clip) {
        painter_->setClipRegion(*clip);
    } else {
        painter_->setClipping(false);
    }
}

void PaintDC::IntersectClipRect(const QRect& rect) {
    // Without a current clip the rectangle becomes the clip; with one, the clip narrows to its
    // intersection with the rectangle.
    painter_->setClipRect(rect, painter_->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
}

void PaintDC::DrawEdge(const QRect& rect, unsigned edge, unsigned sides) {
    // One ring of pixels per edge part: the outer ring on the rectangle's border, the inner one
    // inside it. Top and left take the first colour, bottom and right the second.
    auto ring = [this, sides](const QRect& r, const QColor& topLeft, const QColor& bottomRight) {
        if (sides & BF_TOP) painter_->fillRect(QRect(r.left(), r.top(), r.width(), 1), topLeft);
        if (sides & BF_LEFT) painter_->fillRect(QRect(r.left(), r.top(), 1, r.height()), topLeft);
        if (sides & BF_BOTTOM) {
            painter_->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), bottomRight);
        }
        if (sides & BF_RIGHT) {
            painter_->fillRect(QRect(r.right(), r.top(), 1, r.height()), bottomRight);
        }
    };
    // Shadow is the Mid role and light the Light role; dark is read straight from the Dark role,
    // since no system index maps to it.
    const QColor shadow = GetSysColor(COLOR_BTNSHADOW);
    const QColor light = GetSysColor(COLOR_BTNHIGHLIGHT);
    const QColor dark = QApplication::palette().color(QPalette::Dark);
    const QColor face = GetSysColor(COLOR_BTNFACE);
    // The outer ring lies on rect's own border pixels. When both the raised and the sunken bit are
    // set, the sunken ring is painted over the raised one.
    if (edge & BDR_RAISEDOUTER) ring(rect, light, dark);
    if (edge & BDR_SUNKENOUTER) ring(rect, shadow, light);
    // The inner ring is one pixel inside: for rect (0,0,10,10) it is (1,1,8,8).
    const QRect inner = rect.adjusted(1, 1, -1, -1);
    if (edge & BDR_RAISEDINNER) ring(inner, face, shadow);
    if (edge & BDR_SUNKENINNER) ring(inner, dark, face);
}

void PaintDC::SetPixel(const QPoint& at, const QColor& color) {
    painter_->fillRect(QRect(at, QSize(1, 1)), color);
}

void PaintDC::Rectangle(const QRect& rect, const QColor& pen, std::optional<QColor> fill) {
    // A zero or negative size draws nothing, fill included.
    if (rect.width() <= 0 || rect.height() <= 0) return;
    if (fill) painter_->fillRect(rect, *fill);
    // The four 1-pixel strips lie on the border pixels. QRect::bottom() and right() are the last
    // row and column, so a 10×10 rect at (0,0) gets its bottom edge on row 9.
    painter_->fillRect(QRect(rect.left(), rect.top(), rect.width(), 1), pen);
    painter_->fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), pen);
    painter_->fillRect(QRect(rect.left(), rect.top(), 1, rect.height()), pen);
    painter_->fillRect(QRect(rect.right(), rect.top(), 1, rect.height()), pen);
}

void PaintDC::SelectFont(const QFont& font) {
    painter_->setFont(font);
}

namespace {

// The words that fit, then "...": a text too wide is cut where a word ends; a first word too wide
// on its own is cut inside it.
QString WordElided(const QFontMetrics& metrics, const QString& text, int width) {
    // Text that fits is returned unchanged.
    if (metrics.horizontalAdvance(text) <= width) return text;
    static const QString kDots = QStringLiteral("...");
    // Tries each space from the last one backwards, so the longest head of whole words that fits
    // with the dots wins: for "Save all files" it tries "Save all..." before "Save...". A space at
    // index 0 ends the loop, because its head would be empty.
    for (qsizetype end = text.lastIndexOf(u' '); end > 0; end = text.lastIndexOf(u' ', end - 1)) {
        QString head = text.left(end);
        while (head.endsWith(u' ')) head.chop(1);
        if (!head.isEmpty() && metrics.horizontalAdvance(head + kDots) <= width)
            return head + kDots;
    }
    // When no word boundary gives a fit, or the text has no space, Qt elides character by
    // character instead.
    return metrics.elidedText(text, Qt::ElideRight, width);
}

}  // namespace

QRect PaintDC::CalcTextRect(const QString& text, const QRect& rect, unsigned flags) const {
    const QFontMetrics metrics(painter_->font());
    if (flags & DT_SINGLELINE) {
        // A single line is one line high and as wide as the whole text, whatever rect's size.
        return QRect(rect.topLeft(), QSize(metrics.horizontalAdvance(text), metrics.height()));
    }
    const int wrap = (flags & DT_WORDBREAK) ? Qt::TextWordWrap : 0;
    // The height bound 1 << 20 leaves wrapping limited by width only; a zero or negative width is
    // raised to 1 so boundingRect still gets a usable box.
    const QRect bounds =
        metrics.boundingRect(QRect(rect.topLeft(), QSize(std::max(1, rect.width()), 1 << 20)),
                             Qt::AlignLeft | Qt::AlignTop | wrap, text);
    return QRect(rect.topLeft(), bounds.size());
}

void PaintDC::DrawText(const QString& text, const QRect& rect, unsigned flags) {
    // DT_CENTER wins over DT_RIGHT; with neither set, text is left-aligned.
    int align = (flags & DT_CENTER)  ? Qt::AlignHCenter
                : (flags & DT_RIGHT) ? Qt::AlignRight
                                     : Qt::AlignLeft;
    if (flags & DT_SINGLELINE) {
        // Vertical flags count only on a single line; multi-line text always starts at the top.
        align |= (flags & DT_VCENTER)  ? Qt::AlignVCenter
                 : (flags & DT_BOTTOM) ? Qt::AlignBottom
                                       : Qt::AlignTop;
    } else {
        align |= Qt::AlignTop;
    }
    if (flags & DT_WORDBREAK) align |= Qt::TextWordWrap;
    // With DT_CALCRECT nothing is drawn; the measured rectangle comes from CalcTextRect.
    if (flags & DT_CALCRECT) return;
    QString shown = text;
    // Word ellipsis takes precedence over the other two. Path ellipsis elides in the middle and
    // end ellipsis at the right, both measured against rect's width.
    if (flags & DT_WORD_ELLIPSIS) {
        shown = WordElided(painter_->fontMetrics(), text, rect.width());
    } else if (flags & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS)) {
        const Qt::TextElideMode mode =
            (flags & DT_PATH_ELLIPSIS) ? Qt::ElideMiddle : Qt::ElideRight;
        shown = painter_->fontMetrics().elidedText(text, mode, rect.width());
    }
    // save and restore keep the text colour from replacing the pen that SetPen set for lines and
    // rectangles.
    painter_->save();
    // Opaque mode fills the whole rect, not just the text's extent, with the background colour set
    // by SetBkColor.
    if (bkMode_ == OPAQUE) painter_->fillRect(rect, painter_->background().color());
    painter_->setPen(textColor_);
    painter_->drawText(rect, align, shown);
    painter_->restore();
}

void PaintDC::LineTo(int x, int y) {
    // Draws from the position left by MoveTo or the previous LineTo, then moves that position to
    // the end point.
    painter_->drawLine(pen_, QPoint(x, y));
    pen_ = QPoint(x, y);
}

void PaintDC::SetPen(const QColor& color, int width) {
    painter_->setPen(QPen(color, width));
}

void PaintDC::Rectangle(const QRect& rect) {
    painter_->save();
    // brush_ only takes effect here; the other fills take their colour as an argument.
    painter_->setBrush(brush_);
    // A stroked rectangle grows by the pen's width; keep the outline inside `rect`.
    const int w = painter_->pen().width();
    // Pen width 1 gives adjusted(0,0,-1,-1), so a 10×10 rect is stroked as 9×9 and the outline
    // covers exactly its 10×10 pixels; width 3 gives adjusted(1,1,-2,-2).
    painter_->drawRect(rect.adjusted(w / 2, w / 2, -(w + 1) / 2, -(w + 1) / 2));
    painter_->restore();
}

void PaintDC::DrawFrameControl(const QRect& rect, FrameControl kind, bool enabled) {
    QStyle* style = QApplication::style();
    // This is null when drawing on an image or pixmap, and the style then draws without a widget.
    QWidget* widget = dynamic_cast<QWidget*>(painter_->device());
    QStyle::State state = enabled ? QStyle::State_Enabled : QStyle::State_None;
    switch (kind) {
        case FrameControl::Button: {
            QStyleOptionButton option;
            option.rect = rect;
            // Only the bevel is drawn, with no label.
            option.state = state | QStyle::State_Raised;
            style->drawControl(QStyle::CE_PushButtonBevel, &option, painter_, widget);
            break;
        }
        case FrameControl::CheckBox:
        case FrameControl::CheckBoxChecked: {
            QStyleOptionButton option;
            option.rect = rect;
            option.state = state | (kind == FrameControl::CheckBoxChecked ? QStyle::State_On
                                                                          : QStyle::State_Off);
            style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, painter_, widget);
            break;
        }
        case FrameControl::ComboArrow: {
            QStyleOption option;
            option.rect = rect;
            option.state = state;
            style->drawPrimitive(QStyle::PE_IndicatorArrowDown, &option, painter_, widget);
            break;
        }
    }
}

void PaintDC::DrawImage(const QPoint& at, const QImage& image) {
    painter_->drawImage(at, image);
}

void PaintDC::DrawImage(const QRect& target, const QImage& image) {
    painter_->drawImage(target, image);
}

// XOR with white flips every colour bit, so a second call on the same rect restores the pixels;
// restore puts the composition mode back.
void PaintDC::InvertRect(const QRect& rect) {
    painter_->save();
    painter_->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter_->fillRect(rect, Qt::white);
    painter_->restore();
}

}  // namespace platform
