#pragma once
// The row window of the property tree: paints the rows that meet the invalid area, scrolls,
// drags the divider and takes the mouse and the keyboard (Enter, Escape, arrows and characters
// stay with it; Tab still leaves it).

#include <QWidget>
#include <memory>

#include "platform/ui/message_target.h"
#include "platform/ui/scroll_bar.h"

namespace mxbeacon {

class CPropTree;
class CPropTreeItem;

class CPropTreeList : public platform::Window<QWidget> {
  public:
    explicit CPropTreeList(CPropTree* tree);
    ~CPropTreeList() override;

    // The scroll bar's range and page from the shown rows.
    void UpdateScrollRange();
    // The area the rows are drawn in (the window without its scroll bar).
    QRect ClientRect() const;
    bool IsDragging() const { return dragging_; }
    int DragX() const { return dragX_; }
    platform::VScrollBar& ScrollBar() { return *bar_; }

  protected:
    platform::LRESULT WindowProc(platform::UINT msg, platform::WPARAM wParam,
                                 platform::LPARAM lParam) override;

  private:
    void OnSize();
    void OnPaint();
    void OnLButtonDown(QPoint at);
    void OnLButtonDblClk(QPoint at);
    void OnKeyDown(unsigned vk);
    void OnVScroll(unsigned code, int thumb);
    bool OnSetCursor();
    // Focus and selection as a press on the item gives them; -1107 when the focus changed.
    void PressFocus(CPropTreeItem* item);
    // Opens or closes an item after its -1108 was answered.
    void Toggle(CPropTreeItem* item);
    // Left and Right: -1108, then open or close, or move up or down.
    void OpenOrMove(bool open);
    void ScrollTo(int position);

    CPropTree* tree_;
    std::unique_ptr<platform::VScrollBar> bar_;
    bool dragging_ = false;
    int dragX_ = 0;
};

// The information pane: the focused row's label in bold and its description below.
class CPropTreeInfo : public platform::Window<QWidget> {
  public:
    explicit CPropTreeInfo(CPropTree* tree);

  protected:
    platform::LRESULT WindowProc(platform::UINT msg, platform::WPARAM wParam,
                                 platform::LPARAM lParam) override;

  private:
    CPropTree* tree_;
};

}  // namespace mxbeacon
