#pragma once
// A small drawing facade for owner-drawn windows: fills, text with drawing flags, lines, frame
// controls, images and inverted rectangles, on a widget or on an off-screen image.

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QRect>
#include <memory>

namespace platform {

enum class FrameControl { Button, CheckBox, CheckBoxChecked, ComboArrow };

class PaintDC {
  public:
    // Draws on a device (a widget inside its paint handler, an image, a pixmap).
    explicit PaintDC(QPaintDevice* device);
    // Draws with a painter that someone else owns.
    explicit PaintDC(QPainter* borrowed);
    virtual ~PaintDC();
    PaintDC(const PaintDC&) = delete;
    PaintDC& operator=(const PaintDC&) = delete;

    QPainter& Painter() { return *painter_; }
    QPaintDevice* Device() const { return painter_->device(); }

    void FillSolidRect(const QRect& rect, const QColor& color);
    void SetTextColor(const QColor& color) { textColor_ = color; }
    void SetBkColor(const QColor& color);
    QColor GetBkColor() const;
    // DT_* flags: alignment, single line, word break, end and path ellipsis.
    void DrawText(const QString& text, const QRect& rect, unsigned flags);
    void MoveTo(int x, int y) { pen_ = QPoint(x, y); }
    void LineTo(int x, int y);
    void SetPen(const QColor& color, int width = 1);
    void SetBrush(const QColor& color) { brush_ = color; }
    // The outline in the pen over the inside in the brush, both within `rect`.
    void Rectangle(const QRect& rect);
    void DrawFrameControl(const QRect& rect, FrameControl kind, bool enabled = true);
    void DrawImage(const QPoint& at, const QImage& image);
    void DrawImage(const QRect& target, const QImage& image);
    // Inverts the pixels of a rectangle (drawing it twice restores them).
    void InvertRect(const QRect& rect);

  protected:
    PaintDC() = default;
    void Attach(QPainter* painter, bool owned);

  private:
    std::unique_ptr<QPainter> owned_;
    QPainter* painter_ = nullptr;
    QColor textColor_ = Qt::black;
    QPoint pen_;
    QColor brush_ = Qt::white;
};

}  // namespace platform
