#pragma once
// What the access-point and channel lists share: the dialog's copies of the scan records shown
// in rows of one height below a status text while the scan runs, a vertical scroll bar, the
// selection by click, and the wheel. The derived lists paint the rows.

#include <QFont>
#include <QString>
#include <memory>
#include <vector>

#include "platform/ui/message_target.h"
#include "platform/ui/paint_dc.h"
#include "platform/ui/scroll_bar.h"
#include "vexorlib.h"

namespace mxbeacon {

using ScanItems = std::vector<ScanItemInfo>;

class CWndScanList : public platform::Window<QWidget> {
  public:
    static constexpr int kBorder = 1;
    // Selected rows: white text on this blue.
    static inline const QColor kSelectedFill{33, 143, 255};

    CWndScanList(int rowHeight, const QString& accessibleName);
    ~CWndScanList() override;

    // The status text while the scan runs (rows hidden).
    void ShowStatus(const QString& status);
    // The rows of `items` (the dialog's copies, which outlive the window's use of them).
    void ShowRows(const ScanItems* items);
    // Scroll range 0 to `max`, one client height a page; back to the top.
    void SetScrollRange(int max);
    // A new scan: nothing selected.
    void ClearSelection() { m_nSelected = -1; }
    void SelectRow(int row) {
        m_nSelected = row;
        update();
    }

    int SelectedRow() const { return m_nSelected; }
    bool ShowsRows() const { return m_bShowRows != 0; }
    const QString& Status() const { return m_strStatus; }
    int RowHeight() const { return m_nRowHeight; }
    int ScrollPos() const { return m_bar->GetScrollInfo().nPos; }
    platform::ScrollInfo GetScrollInfo() const { return m_bar->GetScrollInfo(); }
    // The area rows are drawn in, in the window's coordinates: inside the border, left of the
    // scroll bar.
    QRect ClientRect() const;

  protected:
    platform::LRESULT WindowProc(platform::UINT msg, platform::WPARAM wParam,
                                 platform::LPARAM lParam) override;
    // The rows' texts, one a line, for screen readers.
    virtual QString DescribeRows() const = 0;
    // Draws the rows on a white client area whose top left is (0, 0).
    virtual void PaintRows(platform::PaintDC& dc, const QRect& client) = 0;
    // The status line at the top left.
    void PaintStatus(platform::PaintDC& dc, const QRect& client);
    // Fills a row's rectangle for its selection state and sets the text colour.
    void PaintRowBackground(platform::PaintDC& dc, const QRect& row, int index);

    int m_bShowRows = 0;
    int m_nRowHeight;
    int m_nSelected = -1;
    QFont m_font;
    QString m_strStatus;
    const ScanItems* m_pItems = nullptr;

  private:
    void OnPaint();
    void OnLButtonDown(const QPoint& at);
    void OnVScroll(unsigned code);
    std::unique_ptr<platform::VScrollBar> m_bar;
};

// The list font: Arial, 12 pixels high.
QFont ScanListFont(bool bold = false);
// The SSID of a record: its 32 bytes as UTF-8, up to the first zero byte.
QString ScanItemSSID(const ScanItemInfo& item);

}  // namespace mxbeacon
