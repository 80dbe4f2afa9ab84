/*
 * Double-buffers one paint pass. The constructor picks the area, points the inherited PaintDC
 * drawing calls at either a private pixmap or the target itself, and fills the area with the
 * target's background colour. The destructor copies the pixmap onto the target. Printers and other
 * paged devices skip the pixmap and are drawn on directly.
 */
#include "shared/controls/mem_dc.h"

#include <QPagedPaintDevice>
#include <QPaintDevice>

namespace mxbeacon {
namespace {

// A paged device such as a PDF writer counts as printing even when its device type is not Printer.
bool IsPrinting(const QPainter* painter) {
    const QPaintDevice* device = painter->device();
    return device != nullptr && (device->devType() == QInternal::Printer ||
                                 dynamic_cast<const QPagedPaintDevice*>(device) != nullptr);
}

}  // namespace

CMemdc::CMemdc(QPainter* target, const QRect* rect)
    : target_(target), memory_(!IsPrinting(target)) {
    if (rect != nullptr) {
        rect_ = *rect;
    } else if (target->hasClipping()) {
        rect_ = target->clipBoundingRect().toAlignedRect();
    } else {
        const QPaintDevice* device = target->device();
        rect_ = QRect(0, 0, device->width(), device->height());
    }
    // The colour is read from the target before anything is attached, so the final fill uses the
    // target's background in both modes.
    const QColor background = target->background().color();
    if (memory_) {
        const qreal ratio = target->device()->devicePixelRatioF();
        // The pixmap is sized in device pixels, so a 100×50 area at ratio 2 gets a 200×100 pixmap
        // that still measures 100×50 logical units. The translation puts the area's corner, say
        // (10, 20), at the pixmap's (0, 0).
        bitmap_ = QPixmap(rect_.size() * ratio);
        bitmap_.setDevicePixelRatio(ratio);
        painter_ = std::make_unique<QPainter>(&bitmap_);
        painter_->setFont(target->font());
        painter_->setPen(target->pen());
        painter_->setBackground(target->background());
        painter_->translate(-rect_.topLeft());
        Attach(painter_.get(), false);
    } else {
        Attach(target, false);
    }
    FillSolidRect(rect_, background);
}

CMemdc::~CMemdc() {
    if (!memory_) return;
    // The painter ends before the copy, so every drawing into the pixmap is finished.
    painter_->end();
    target_->drawPixmap(rect_.topLeft(), bitmap_);
}

}  // namespace mxbeacon
