#pragma once
// The item side of the property tree: the invisible root and its items, ids, focus, divider,
// scroll position, the row layout and everything that is answered from it (hit tests, focus moves,
// scrolling to an item). CPropTree adds the windows on top; without them the model still builds,
// walks, lays out and hit-tests a tree, so the General page's logic, the rule engine, fuzz targets
// and benchmarks run on it headless.
//
// The layout (which rows are shown, in what order, at what y) is kept apart from painting. It is
// marked stale when rows are added, removed, opened or closed, and rebuilt once on the next
// question, so building a tree of n rows costs O(n) and a paint or a hit test costs O(log n) plus
// the rows it touches.

#include <QPoint>
#include <QRect>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "settings/proptree/prop_tree_item.h"

namespace mxbeacon {

class PropTreeComboEditor;
class PropTreeLineEditor;

// Notification codes (WM_NOTIFY to the tree's parent).
inline constexpr int TREE_NOTIFY_INSERTED = -1101;
inline constexpr int TREE_NOTIFY_DELETING = -1102;  // refusable: the subtree stays
inline constexpr int TREE_NOTIFY_CHANGED = -1105;
inline constexpr int TREE_NOTIFY_FOCUS = -1107;
inline constexpr int TREE_NOTIFY_EXPANDING = -1108;  // refusable: no change
inline constexpr int TREE_NOTIFY_DIVIDER = -1109;    // refusable: no drag
inline constexpr int TREE_NOTIFY_EDITING = -1110;    // refusable: no editor
inline constexpr int TREE_NOTIFY_CHECKED = -1112;
inline constexpr int TREE_NOTIFY_HEADER_DBLCLK = -1113;

// HitTestPoint results.
inline constexpr int HIT_NOWHERE = 1;
inline constexpr int HIT_LABEL = 50;
inline constexpr int HIT_DIVIDER = 51;
inline constexpr int HIT_EXPAND = 52;
inline constexpr int HIT_VALUE = 53;
inline constexpr int HIT_CHECKBOX = 54;

// Width of the gutter left of the rows, and the divider's grab distance.
inline constexpr int kGutter = 16;
inline constexpr int kDividerSlop = 5;

class PropTreeModel {
  public:
    PropTreeModel();
    virtual ~PropTreeModel();
    PropTreeModel(const PropTreeModel&) = delete;
    PropTreeModel& operator=(const PropTreeModel&) = delete;

    // The invisible root; its children are the top-level rows. It starts expanded.
    CPropTreeItem& Root() { return root_; }
    const CPropTreeItem& Root() const { return root_; }
    // The first row of the shown chain (every top-level row and the children of open rows, in
    // drawing order, linked through nextShown).
    CPropTreeItem* FirstShown();
    CPropTreeItem* GetFocus() const { return focus_; }
    int GetDividerPos() const { return divider_; }
    int GetScrollPos() const { return scrollPos_; }
    // The id the next added item gets; the owner sets it back to 1 after emptying the tree.
    int nextId = 1;

    // The item becomes the last child of `parent` (null: the root) and gets the tree and the next
    // id; TREE_NOTIFY_INSERTED follows. Null gives null.
    CPropTreeItem* AddItem(CPropTreeItem* item, CPropTreeItem* parent = nullptr);
    // Removes and frees the item's subtree (null: every row; the root stays). A parent that
    // refuses TREE_NOTIFY_DELETING keeps that item and its whole subtree.
    void RemoveItem(CPropTreeItem* item);
    // Makes the item the focus and scrolls it into view; sets no flag and sends nothing.
    void SelectItem(CPropTreeItem* item);
    // Opens the item's ancestors when it is hidden and scrolls its row into the list.
    void ScrollToItem(CPropTreeItem* item);
    // The divider is held at least 16 and, while the tree has a width, at most width - 16.
    void SetDividerPos(int x);
    int HitTestPoint(QPoint listPoint);
    // The shown row at the point's height (x is not looked at), or null.
    CPropTreeItem* ItemAtPoint(QPoint listPoint);
    using WalkProc = int (*)(PropTreeModel* tree, CPropTreeItem* item, void* parameter);
    // Pre-order walk of the item's subtree without the root itself; stops when `proc` answers 0.
    // Answers 1, or 0 when stopped or without an item or a procedure.
    int WalkItems(CPropTreeItem* item, WalkProc proc, void* parameter);
    void ClearSelection();
    // Focus moves over the shown rows; they answer the new focus or null, select it, scroll it
    // into view and report TREE_NOTIFY_FOCUS when the focus changed.
    CPropTreeItem* FocusFirst();
    CPropTreeItem* FocusLast();
    CPropTreeItem* FocusPrev();
    CPropTreeItem* FocusNext();
    // ShowValue for every item of the subtree (null: all), then a repaint.
    void RefreshItems(CPropTreeItem* item = nullptr);
    // Drops the focus when its row is no longer shown (its group was closed).
    void CheckFocusShown();
    // Sets the scroll range from the shown rows (one row more than they take, so the content
    // scrolls a little beyond the last row), resets the position when everything fits and clamps
    // the divider to the width.
    void UpdateScrollRange();
    // Whether the row is in the shown chain: every ancestor up to the root is open.
    bool IsShown(const CPropTreeItem* item) const;

    // Sends a notification to the parent window and answers its result; 0 without a window, without
    // the notify style, and for codes the tree never sends.
    virtual std::intptr_t NotifyParent(int code, CPropTreeItem* item);

    // Vertical scroll range: 0 to `ScrollMax()`, with a page of client height + 1.
    int ScrollMax();
    int ScrollPage() const { return clientHeight_ + 1; }
    // Scroll position after the clamp: never above max - page, never below 0.
    void SetScrollPos(int position);
    // The list's client size (the window sets it; headless callers may too).
    void SetClientSize(QSize size);
    QSize ClientSize() const { return {clientWidth_, clientHeight_}; }
    // The tree window's width (the divider clamp); 0 while it has no client area.
    void SetTreeWidth(int width) { treeWidth_ = width; }

    // Shown rows in drawing order (rebuilt when stale).
    const std::vector<CPropTreeItem*>& ShownRows();
    // The index of the first shown row that reaches below content y, or ShownRows().size().
    std::size_t FirstRowBelow(int contentY);
    // Total height of the shown rows.
    int ContentHeight();

    // Marks the layout stale (rows added, removed, opened or closed).
    void InvalidateLayout();

    // What the windows provide; headless they do nothing.
    virtual bool IsTreeEnabled() const { return true; }
    // True while the tree and its list window exist.
    virtual bool HasWindows() const { return false; }
    // Invalidates the tree and the list and updates the scroll range.
    virtual void Repaint() {}
    // Invalidates the tree window (the information pane follows the focus).
    virtual void InvalidateTree() {}
    // Invalidates the list window.
    virtual void InvalidateList() {}
    // Paints now what is invalid.
    virtual void UpdateNow() {}
    virtual void SetListFocus() {}
    // Makes an item's editor control; null without a list window.
    virtual std::unique_ptr<PropTreeComboEditor> CreateComboEditor(CPropTreeItem* item,
                                                                   bool freeText);
    virtual std::unique_ptr<PropTreeLineEditor> CreateLineEditor(CPropTreeItem* item);
    // The scroll bar follows the range and the position.
    virtual void ScrollRangeChanged() {}

  protected:
    // Focus moves of the list: the new focus replaces the old, is selected and scrolled to.
    CPropTreeItem* MoveFocus(CPropTreeItem* to);
    void SetFocusItem(CPropTreeItem* item) { focus_ = item; }

  private:
    void EnsureLayout();
    void LayOut(CPropTreeItem* item, int x);
    void Unlink(CPropTreeItem* item);

    CPropTreeItem root_;
    CPropTreeItem* focus_ = nullptr;
    int divider_ = 200;
    int scrollPos_ = 0;
    int clientWidth_ = 0;
    int clientHeight_ = 0;
    int treeWidth_ = 0;

    bool layoutStale_ = true;
    std::vector<CPropTreeItem*> shown_;
    std::vector<int> tops_;  // row tops of shown_, ascending
    int contentHeight_ = 0;
    int layoutY_ = 0;
    // The last child of each parent that got children: adding after it needs no walk along the
    // siblings. Removal keeps it true.
    std::unordered_map<const CPropTreeItem*, CPropTreeItem*> lastChild_;
};

}  // namespace mxbeacon
