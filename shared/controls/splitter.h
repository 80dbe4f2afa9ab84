#pragma once
// A bar between two halves of a window that the user drags sideways (orientation 0) or up and
// down (orientation 1); at the end of a drag its parent gets WM_SPLITTER_MOVED.

#include <QRubberBand>
#include <QWidget>
#include <optional>

#include "platform/ui/message_target.h"

namespace mxbeacon {

inline constexpr platform::UINT WM_SPLITTER_MOVED =
    platform::WM_USER + 1001;  // wParam: the splitter

class CSplitter : public platform::Window<QWidget> {
  public:
    explicit CSplitter(QWidget* parent = nullptr);

    void SetOrientation(int orientation) { orientation_ = orientation; }
    // No colour: the system's button face.
    void SetColor(std::optional<QColor> color) {
        color_ = color;
        update();
    }
    int Orientation() const { return orientation_; }
    bool IsDragging() const { return dragging_; }

  protected:
    platform::LRESULT WindowProc(platform::UINT msg, platform::WPARAM wParam,
                                 platform::LPARAM lParam) override;

  private:
    static constexpr int kNone = -8000;
    // Shows the bar's outline shifted by the drag so far; hidden when `shown` is false.
    void ShowDragBar(bool shown);

    int orientation_ = 1;
    std::optional<QColor> color_;
    int lastX_ = kNone;
    int lastY_ = kNone;
    bool dragging_ = false;
    QRubberBand* band_ = nullptr;
};

}  // namespace mxbeacon
