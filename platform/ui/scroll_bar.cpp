/*
 * Shows a window-style scroll state on a QScrollBar that is a child of the owner's widget. The
 * window sets range, page and position through SetScrollInfo or SetScrollPos, and Show copies them
 * into the bar, hiding it while the page covers the range. User actions on the bar go back to the
 * owner as WM_VSCROLL messages. After each message the bar is put back to the position the window
 * then holds.
 */
#include "platform/ui/scroll_bar.h"

#include <algorithm>

namespace platform {

VScrollBar::VScrollBar(MessageTarget* owner) : owner_(owner) {
    bar_ = new QScrollBar(Qt::Vertical, owner->Widget());
    bar_->setFocusPolicy(Qt::NoFocus);
    bar_->hide();
    // The bar is the connection's context, so the connection ends when the bar is destroyed.
    QObject::connect(bar_, &QAbstractSlider::actionTriggered, bar_,
                     [this](int action) { OnAction(action); });
    // Releasing a dragged thumb ends the scroll: the owner gets SB_ENDSCROLL with a position of 0.
    QObject::connect(bar_, &QAbstractSlider::sliderReleased, bar_,
                     [this] { owner_->SendMessage(WM_VSCROLL, MakeWParam(SB_ENDSCROLL, 0), 0); });
}

VScrollBar::~VScrollBar() {
    // If the parent widget has already deleted the bar, the QPointer is null and this delete does
    // nothing.
    delete bar_.data();
}

void VScrollBar::SetScrollInfo(const ScrollInfo& info) {
    info_ = info;
    info_.nPage = std::max(0, info_.nPage);
    // The position is clamped to [min, max - page + 1], with a page of 0 counted as 1: min 0, max
    // 99, page 10 allows 0 to 90.
    info_.nPos = std::clamp(info_.nPos, info_.nMin,
                            std::max(info_.nMin, info_.nMax - std::max(info_.nPage, 1) + 1));
    Show();
}

void VScrollBar::SetScrollPos(int position) {
    info_.nPos = position;
    Show();
}

int VScrollBar::Width() const {
    return bar_ != nullptr && !bar_->isHidden() ? bar_->sizeHint().width() : 0;
}

void VScrollBar::Place() {
    if (bar_ == nullptr) return;
    const QWidget* w = owner_->Widget();
    const int width = bar_->sizeHint().width();
    bar_->setGeometry(w->width() - width, 0, width, w->height());
}

void VScrollBar::Show() {
    if (bar_ == nullptr) return;
    applying_ = true;
    // The bar's positions run from min to max - page + 1, as a window's do.
    const int page = std::max(info_.nPage, 1);
    bar_->setRange(info_.nMin, std::max(info_.nMin, info_.nMax - page + 1));
    bar_->setPageStep(page);
    bar_->setSingleStep(1);
    bar_->setValue(info_.nPos);
    applying_ = false;
    // Needed only while the range is longer than the page: min 0, max 99, page 100 gives 100 <=
    // 99, false, so the bar hides.
    const bool needed = info_.nPage <= info_.nMax - info_.nMin;
    // Place runs only when visibility changes, because the width the bar takes from the window
    // changes only then.
    if (needed == bar_->isHidden()) {
        bar_->setVisible(needed);
        Place();
    }
}

void VScrollBar::OnAction(int action) {
    if (applying_) return;
    unsigned code = SB_ENDSCROLL;
    switch (action) {
        case QAbstractSlider::SliderSingleStepSub:
            code = SB_LINEUP;
            break;
        case QAbstractSlider::SliderSingleStepAdd:
            code = SB_LINEDOWN;
            break;
        case QAbstractSlider::SliderPageStepSub:
            code = SB_PAGEUP;
            break;
        case QAbstractSlider::SliderPageStepAdd:
            code = SB_PAGEDOWN;
            break;
        case QAbstractSlider::SliderMove:
            code = SB_THUMBTRACK;
            break;
        case QAbstractSlider::SliderToMinimum:
            code = SB_TOP;
            break;
        case QAbstractSlider::SliderToMaximum:
            code = SB_BOTTOM;
            break;
        default:
            return;
    }
    // Qt has already moved the slider position for the action when the signal fires, so this is
    // the target position; MakeWParam keeps only its low 16 bits.
    info_.nTrackPos = bar_->sliderPosition();
    owner_->SendMessage(WM_VSCROLL, MakeWParam(code, static_cast<unsigned>(info_.nTrackPos)), 0);
    // The window decided where the content is; the bar shows that, not its own step.
    if (bar_ != nullptr) bar_->setSliderPosition(info_.nPos);
}

}  // namespace platform
