/*
 * Paints a page's whole area in kPageBackground by filling a pixmap at the widget's pixel ratio
 * and drawing it at the origin.
 */
#include "app/controls/page_background.h"

#include <QPainter>
#include <QPixmap>

namespace mxbeacon {

void PaintPageBackground(QWidget* page) {
    QPixmap buffer(page->size() * page->devicePixelRatioF());
    buffer.setDevicePixelRatio(page->devicePixelRatioF());
    buffer.fill(kPageBackground);
    QPainter painter(page);
    painter.drawPixmap(0, 0, buffer);
}

}  // namespace mxbeacon
