#include "platform/ui/paint_dc.h"

#include <QApplication>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>

#include "platform/ui/ui_messages.h"

namespace platform {

PaintDC::PaintDC(QPaintDevice* device) {
    Attach(new QPainter(device), true);
}
PaintDC::PaintDC(QPainter* borrowed) {
    Attach(borrowed, false);
}
PaintDC::~PaintDC() = default;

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

void PaintDC::DrawText(const QString& text, const QRect& rect, unsigned flags) {
    int align = (flags & DT_CENTER)  ? Qt::AlignHCenter
                : (flags & DT_RIGHT) ? Qt::AlignRight
                                     : Qt::AlignLeft;
    if (flags & DT_SINGLELINE) {
        align |= (flags & DT_VCENTER)  ? Qt::AlignVCenter
                 : (flags & DT_BOTTOM) ? Qt::AlignBottom
                                       : Qt::AlignTop;
    } else {
        align |= Qt::AlignTop;
    }
    if (flags & DT_WORDBREAK) align |= Qt::TextWordWrap;
    QString shown = text;
    if (flags & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS)) {
        const Qt::TextElideMode mode =
            (flags & DT_PATH_ELLIPSIS) ? Qt::ElideMiddle : Qt::ElideRight;
        shown = painter_->fontMetrics().elidedText(text, mode, rect.width());
    }
    painter_->save();
    painter_->setPen(textColor_);
    painter_->drawText(rect, align, shown);
    painter_->restore();
}

void PaintDC::LineTo(int x, int y) {
    painter_->drawLine(pen_, QPoint(x, y));
    pen_ = QPoint(x, y);
}

void PaintDC::SetPen(const QColor& color, int width) {
    painter_->setPen(QPen(color, width));
}

void PaintDC::Rectangle(const QRect& rect) {
    painter_->save();
    painter_->setBrush(brush_);
    // A stroked rectangle grows by the pen's width; keep the outline inside `rect`.
    const int w = painter_->pen().width();
    painter_->drawRect(rect.adjusted(w / 2, w / 2, -(w + 1) / 2, -(w + 1) / 2));
    painter_->restore();
}

void PaintDC::DrawFrameControl(const QRect& rect, FrameControl kind, bool enabled) {
    QStyle* style = QApplication::style();
    QWidget* widget = dynamic_cast<QWidget*>(painter_->device());
    QStyle::State state = enabled ? QStyle::State_Enabled : QStyle::State_None;
    switch (kind) {
        case FrameControl::Button: {
            QStyleOptionButton option;
            option.rect = rect;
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

void PaintDC::InvertRect(const QRect& rect) {
    painter_->save();
    painter_->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter_->fillRect(rect, Qt::white);
    painter_->restore();
}

}  // namespace platform
