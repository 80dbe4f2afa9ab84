/*
 * Clips the tall frame primitives into horizontal bands of kBandRows rows and has the base style
 * paint the whole frame once per band. Other elements, frames no taller than a band, and painters
 * that scale or rotate go straight to the base. UseBandedFrameStyle installs the proxy on the
 * application once, over a freshly created style of the current style's name.
 */
#include "platform/ui/banded_frame_style.h"

#include <QApplication>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>
#include <algorithm>

namespace platform {
namespace {

bool IsTallFrame(QStyle::PrimitiveElement element) {
    switch (element) {
        case QStyle::PE_Frame:
        case QStyle::PE_FrameGroupBox:
        case QStyle::PE_FrameTabWidget:
            return true;
        default:
            return false;
    }
}

}  // namespace

BandedFrameStyle::BandedFrameStyle(QStyle* base) : QProxyStyle(base) {}

void BandedFrameStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                     QPainter* painter, const QWidget* widget) const {
    const QRect area = option != nullptr ? option->rect : QRect();
    // Under any scale, the screen's own (high-DPI) included, an antialiased line can straddle a
    // band's edge and come out different; such frames are drawn whole.
    if (!IsTallFrame(element) || painter == nullptr || area.height() <= kBandRows ||
        painter->deviceTransform().type() > QTransform::TxTranslate) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    // A 100-row frame with top 0 gets bands at tops 0, 40 and 80 that are 40, 40 and 20 rows tall;
    // the last height comes from area.bottom() - top + 1.
    for (int top = area.top(); top <= area.bottom(); top += kBandRows) {
        painter->save();
        // IntersectClip respects any clip the caller already set, and save/restore removes each
        // band's clip before the next band.
        painter->setClipRect(
            QRect(area.left(), top, area.width(), std::min(kBandRows, area.bottom() - top + 1)),
            Qt::IntersectClip);
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        painter->restore();
    }
}

void UseBandedFrameStyle() {
    // Already wrapped: a second call leaves the style alone.
    if (dynamic_cast<BandedFrameStyle*>(QApplication::style()) != nullptr) return;
    // The base is rebuilt by name, so the proxy does not wrap the style object that setStyle is
    // replacing.
    QApplication::setStyle(
        new BandedFrameStyle(QStyleFactory::create(QApplication::style()->name())));
}

}  // namespace platform
