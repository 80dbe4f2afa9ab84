/*
 * Paints a splitter bar and turns a left-button drag into a line-shaped rubber band on the parent,
 * then into one WM_SPLITTER_MOVED at the release. While a drag moves, lastX_ and lastY_ hold the
 * last cursor position in the bar's own coordinates. They are reset to kNone after each reported
 * drag. The cursor shape shows the drag direction whenever the mouse hovers over the bar.
 */
#include "shared/controls/splitter.h"

#include "platform/ui/paint_dc.h"

namespace mxbeacon {

using namespace platform;

CSplitter::CSplitter(QWidget* parent) : Window<QWidget>(parent) {
    setMouseTracking(true);
}

void CSplitter::ShowDragBar(bool shown) {
    QWidget* parent = parentWidget();
    if (parent == nullptr) return;
    if (!shown) {
        if (band_) band_->hide();
        return;
    }
    // The band is a child of the parent, so it can be drawn outside the bar's own rectangle. It is
    // created on the first drag and reused after that.
    if (band_ == nullptr) band_ = new QRubberBand(QRubberBand::Line, parent);
    QRect r = geometry();
    // The geometry is in parent coordinates and the cursor in the bar's own. A cursor at x = 3 in
    // a bar at x = 200 therefore puts the band at x = 203.
    if (orientation_ == 0) r.translate(lastX_, 0);
    if (orientation_ == 1) r.translate(0, lastY_);
    band_->setGeometry(r);
    band_->show();
}

LRESULT CSplitter::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_PAINT: {
            PaintDC dc(this);
            dc.FillSolidRect(rect(), color_.value_or(palette().color(QPalette::Button)));
            return 0;
        }
        case WM_LBUTTONDOWN:
            dragging_ = true;
            return DefWindowProc(msg, wParam, lParam);
        case WM_MOUSEMOVE: {
            const QPoint p(XFromLParam(lParam), YFromLParam(lParam));
            if (dragging_) {
                lastX_ = p.x();
                lastY_ = p.y();
                // A bar with any other orientation hides the band instead of moving it.
                ShowDragBar(orientation_ == 0 || orientation_ == 1);
            } else if (rect().contains(p)) {
                if (orientation_ == 0)
                    setCursor(Qt::SizeHorCursor);
                else if (orientation_ == 1)
                    setCursor(Qt::SizeVerCursor);
            } else {
                unsetCursor();
            }
            return DefWindowProc(msg, wParam, lParam);
        }
        case WM_LBUTTONUP:
            dragging_ = false;
            // A press and release with no move in between leaves both at kNone, so no message is
            // sent.
            if (lastX_ != kNone && lastY_ != kNone) {
                ShowDragBar(false);
                if (MessageTarget* parent = MessageTarget::Owning(parentWidget())) {
                    parent->SendMessage(WM_SPLITTER_MOVED, reinterpret_cast<WPARAM>(this), 0);
                }
                lastX_ = kNone;
                lastY_ = kNone;
            }
            return DefWindowProc(msg, wParam, lParam);
        default:
            return Window<QWidget>::WindowProc(msg, wParam, lParam);
    }
}

}  // namespace mxbeacon
