#pragma once
// A small drawing facade for owner-drawn windows: fills, text with drawing flags, lines, frame
// controls, images and inverted rectangles, on a widget or on an off-screen image.

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QRect>
#include <memory>
#include <optional>
#include <vector>

namespace platform {

enum class FrameControl { Button, CheckBox, CheckBoxChecked, ComboArrow };

// The classic system colours, mapped to the application palette's roles by GetSysColor.
inline constexpr int COLOR_WINDOW = 5;
inline constexpr int COLOR_WINDOWTEXT = 8;
inline constexpr int COLOR_HIGHLIGHT = 13;
inline constexpr int COLOR_HIGHLIGHTTEXT = 14;
inline constexpr int COLOR_BTNFACE = 15;
inline constexpr int COLOR_BTNSHADOW = 16;
inline constexpr int COLOR_GRAYTEXT = 17;
inline constexpr int COLOR_BTNTEXT = 18;
inline constexpr int COLOR_BTNHIGHLIGHT = 20;
QColor GetSysColor(int index);

// DrawEdge: edge kinds and sides.
inline constexpr unsigned BDR_RAISEDOUTER = 0x0001;
inline constexpr unsigned BDR_SUNKENOUTER = 0x0002;
inline constexpr unsigned BDR_RAISEDINNER = 0x0004;
inline constexpr unsigned BDR_SUNKENINNER = 0x0008;
inline constexpr unsigned BF_LEFT = 0x0001;
inline constexpr unsigned BF_TOP = 0x0002;
inline constexpr unsigned BF_RIGHT = 0x0004;
inline constexpr unsigned BF_BOTTOM = 0x0008;
inline constexpr unsigned BF_RECT = 0x000F;

// SetBkMode.
inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;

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

    // Clipping: SaveClip keeps the current clip, IntersectClipRect narrows it, RestoreClip goes
    // back to the one kept last.
    void SaveClip();
    void RestoreClip();
    void IntersectClipRect(const QRect& rect);
    // A 3-D edge round a rectangle: BDR_* kinds on the BF_* sides.
    void DrawEdge(const QRect& rect, unsigned edge, unsigned sides);
    void SetPixel(const QPoint& at, const QColor& color);
    // A 1-pixel outline on the rectangle's border pixels, filled with `fill` or left hollow.
    void Rectangle(const QRect& rect, const QColor& pen, std::optional<QColor> fill);
    void SelectFont(const QFont& font);
    const QFont& GetFont() const { return painter_->font(); }
    // What DT_CALCRECT answers: the rectangle the text takes from `rect`'s top left (single line:
    // one line high; with DT_WORDBREAK: wrapped at `rect`'s width).
    QRect CalcTextRect(const QString& text, const QRect& rect, unsigned flags) const;
    // TRANSPARENT or OPAQUE: an opaque text first fills its rectangle with the background colour.
    void SetBkMode(int mode) { bkMode_ = mode; }

  protected:
    PaintDC() = default;
    void Attach(QPainter* painter, bool owned);

  private:
    std::unique_ptr<QPainter> owned_;
    QPainter* painter_ = nullptr;
    QColor textColor_ = Qt::black;
    QPoint pen_;
    int bkMode_ = OPAQUE;
    std::vector<std::optional<QRegion>> clips_;  // nullopt: no clip was set
    QColor brush_ = Qt::white;
};

}  // namespace platform
