#pragma once
#include <QColor>
#include <QWidget>

namespace mxbeacon {

inline const QColor kPageBackground(240, 240, 240);

// The paint handler of the tab pages: the client area in the page colour. Call it from the
// page's WM_PAINT.
void PaintPageBackground(QWidget* page);

}  // namespace mxbeacon
