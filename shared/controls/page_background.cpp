#include "shared/controls/page_background.h"

#include <QPainter>

namespace mxbeacon {

void PaintPageBackground(QWidget* page) {
    // The widget's backing store already keeps the page from flickering; the painter is clipped
    // to the region being painted.
    QPainter painter(page);
    painter.fillRect(page->rect(), kPageBackground);
}

}  // namespace mxbeacon
