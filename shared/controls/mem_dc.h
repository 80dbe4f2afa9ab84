#pragma once
// A drawing surface that collects a window's painting off screen and copies it to the target in
// one step when it goes out of scope. On a printing device it draws straight into the target.

#include <QPixmap>
#include <memory>

#include "platform/ui/paint_dc.h"

namespace mxbeacon {

class CMemdc : public platform::PaintDC {
  public:
    // `rect` is the area to draw, in the target's coordinates; without it, the target's clip
    // box (or its whole device). The area is filled with the target's background colour.
    explicit CMemdc(QPainter* target, const QRect* rect = nullptr);
    ~CMemdc() override;

    bool IsMemoryMode() const { return memory_; }
    const QRect& Rect() const { return rect_; }

  private:
    QPainter* target_;
    QRect rect_;
    bool memory_;
    QPixmap bitmap_;
    std::unique_ptr<QPainter> painter_;
};

}  // namespace mxbeacon
