/*
 * Keeps the property tree's items as a first-child, next-sibling tree under an invisible root, and
 * derives from it a cached flat layout. shown_ lists the visible rows in pre-order with their tops
 * in tops_, and EnsureLayout rebuilds it only after InvalidateLayout marked it stale. Hit tests,
 * focus moves and scrolling look rows up in that layout by binary search over tops_. Changes go
 * out through the virtual hooks (NotifyParent, Repaint, the Invalidate calls), which here do
 * nothing or answer 0, so without a window every refusable notification is accepted.
 */
#include "settings/proptree/prop_tree_model.h"

#include <algorithm>

#include "settings/proptree/prop_tree_editor.h"

namespace mxbeacon {

PropTreeModel::PropTreeModel() {
    root_.flags = PIF_EXPANDED;
}

// The windows are gone by now (a derived class empties the tree while it still has them); what
// is left is freed without notifications.
PropTreeModel::~PropTreeModel() {
    // Frees the tree without recursion: each node's children are pushed in front of the pending
    // chain before the node itself is deleted. For a node with children A and B and pending N, the
    // chain becomes B, A, N.
    CPropTreeItem* c = root_.child;
    root_.child = nullptr;
    while (c != nullptr) {
        CPropTreeItem* next = c->sibling;
        c->tree = nullptr;
        // Children first, iteratively by depth through the child links.
        while (c->child != nullptr) {
            CPropTreeItem* grand = c->child;
            c->child = grand->sibling;
            grand->sibling = next;
            next = grand;
        }
        // The item's child link is null by now; its detached children wait in the chain.
        delete c;
        c = next;
    }
}

CPropTreeItem* PropTreeModel::FirstShown() {
    EnsureLayout();
    return shown_.empty() ? nullptr : shown_.front();
}

CPropTreeItem* PropTreeModel::AddItem(CPropTreeItem* item, CPropTreeItem* parent) {
    if (item == nullptr) return nullptr;
    if (parent == nullptr) parent = &root_;
    item->tree = this;
    item->parent = parent;
    item->sibling = nullptr;
    if (parent->child == nullptr) {
        parent->child = item;
    } else {
        // The cached last child is only a starting point, and the walk on from it still reaches
        // the true end; without a cache entry the walk starts at the first child.
        const auto cached = lastChild_.find(parent);
        CPropTreeItem* last = cached != lastChild_.end() ? cached->second : parent->child;
        while (last->sibling != nullptr) last = last->sibling;
        last->sibling = item;
    }
    lastChild_[parent] = item;
    item->id = nextId++;
    InvalidateLayout();
    // The parent hears of the item only after it is linked, has its id and the layout is marked
    // stale.
    NotifyParent(TREE_NOTIFY_INSERTED, item);
    Repaint();
    return item;
}

// Leaves the item's own parent and sibling links as they are. For a first child this takes one
// step, otherwise a walk along the siblings; an item that is not found leaves the list unchanged.
void PropTreeModel::Unlink(CPropTreeItem* item) {
    CPropTreeItem* parent = item->parent;
    if (parent == nullptr) return;
    if (parent->child == item) {
        parent->child = item->sibling;
        return;
    }
    for (CPropTreeItem* c = parent->child; c != nullptr; c = c->sibling) {
        if (c->sibling == item) {
            c->sibling = item->sibling;
            return;
        }
    }
}

void PropTreeModel::RemoveItem(CPropTreeItem* item) {
    // Null means the root: every row is removed, but the root itself is neither unlinked nor
    // freed.
    if (item == nullptr) item = &root_;
    InvalidateLayout();
    // A refusal returns before any child is touched, so the item's whole subtree stays; the layout
    // is already marked stale, which only costs a rebuild.
    if (item != &root_ && NotifyParent(TREE_NOTIFY_DELETING, item) != 0) return;
    // Children go depth first, each finished before the next; the sibling is read first because
    // removing the child frees it.
    for (CPropTreeItem* c = item->child; c != nullptr;) {
        CPropTreeItem* next = c->sibling;
        RemoveItem(c);
        Repaint();
        c = next;
    }
    if (item == &root_) return;
    // The parent's children are removed first to last, so the removed item is usually the first.
    Unlink(item);
    // Focus on a removed item is dropped without TREE_NOTIFY_FOCUS.
    if (focus_ == item) {
        focus_ = nullptr;
        InvalidateTree();
    }
    // The item's own entry as a parent goes, and so does its parent's entry when it names this
    // item; AddItem then walks from the first child instead.
    lastChild_.erase(item);
    if (const auto cached = lastChild_.find(item->parent);
        cached != lastChild_.end() && cached->second == item) {
        lastChild_.erase(cached);
    }
    delete item;
}

void PropTreeModel::SelectItem(CPropTreeItem* item) {
    focus_ = item;
    ScrollToItem(item);
    InvalidateTree();
}

bool PropTreeModel::IsShown(const CPropTreeItem* item) const {
    // Null, the root and any item whose parent chain never reaches the root are not shown.
    if (item == nullptr || item == &root_) return false;
    for (const CPropTreeItem* p = item->parent; p != nullptr; p = p->parent) {
        if (p == &root_) return true;  // the top level is drawn whether the root is open or not
        if (!p->IsExpanded()) return false;
    }
    return false;
}

void PropTreeModel::ScrollToItem(CPropTreeItem* item) {
    // Items of another tree or of none are ignored.
    if (item == nullptr || item->tree != this) return;
    if (!IsShown(item)) {
        // Every ancestor is opened, the root included, and the layout is rebuilt and painted
        // before the row's position is read.
        for (CPropTreeItem* p = item->parent; p != nullptr; p = p->parent) {
            p->flags |= PIF_EXPANDED;
        }
        InvalidateLayout();
        Repaint();
        UpdateNow();
    }
    EnsureLayout();
    const int h = item->GetRowHeight();
    // The band of row tops for which the whole row fits in the client height at the current scroll
    // position.
    const QRect visible = EdgeRect(0, scrollPos_, clientWidth_, scrollPos_ + clientHeight_ - h);
    if (visible.contains(item->position)) return;
    const int y = item->position.y();
    // Above the band the row becomes the top row; below it the view scrolls so one row height
    // stays free under it. With h = 20, a client height of 200 and y = 300, the target is 140,
    // which puts the row at 160 to 180 in the window.
    const int target = y < visible.top() ? y : y + 2 * h - clientHeight_;
    SetListFocus();
    // The target is still clamped, so a row near the end may stop short of this placement.
    SetScrollPos(target);
    ScrollRangeChanged();
    InvalidateList();
}

void PropTreeModel::SetScrollPos(int position) {
    // With a maximum of 150 and a page of 201 the upper bound is -51, and the max with 0 gives 0.
    const int highest = ScrollMax() - ScrollPage();
    // The upper bound first: with little content it lies below 0, and the position stays at 0.
    scrollPos_ = std::max(std::min(position, highest), 0);
}

int PropTreeModel::ScrollMax() {
    // The root's own row height is added to the shown rows, which lets the content scroll one row
    // past the last row; while the root is not expanded only that height counts.
    return root_.GetRowHeight() + (root_.IsExpanded() ? ContentHeight() : 0);
}

void PropTreeModel::UpdateScrollRange() {
    // When the page exceeds the range the position goes back to 0; otherwise it is kept.
    if (ScrollMax() < ScrollPage()) scrollPos_ = 0;
    ScrollRangeChanged();
    // The divider is clamped again against the current tree width.
    SetDividerPos(divider_);
}

void PropTreeModel::SetClientSize(QSize size) {
    clientWidth_ = std::max(0, size.width());
    clientHeight_ = std::max(0, size.height());
}

void PropTreeModel::SetDividerPos(int x) {
    // The lower bound is applied last and wins. With a tree width of 300, a request of 400 becomes
    // 284 and one of 5 becomes 16; with a width under 32 the divider is 16.
    if (treeWidth_ > 0) x = std::min(x, treeWidth_ - kGutter);
    divider_ = std::max(x, kGutter);
    InvalidateTree();
}

CPropTreeItem* PropTreeModel::ItemAtPoint(QPoint listPoint) {
    // Adding the scroll position turns the list point into content y.
    const int y = listPoint.y() + scrollPos_;
    const std::size_t i = FirstRowBelow(y);
    // FirstRowBelow answers 0 for a y above the first row, so a top below y means no row; past the
    // end it answers the row count.
    if (i >= shown_.size() || tops_[i] > y) return nullptr;
    return shown_[i];
}

int PropTreeModel::HitTestPoint(QPoint p) {
    CPropTreeItem* item = ItemAtPoint(p);
    if (item == nullptr) return HIT_NOWHERE;
    // The row is placed before its expand and check rectangles are tested.
    item->PlaceRow();
    // The divider zone spans kDividerSlop on either side of the divider. Top-level rows have no
    // zone, and on them a point in it falls to the left-hand tests.
    if (!item->IsTopLevel() && p.x() >= divider_ - kDividerSlop &&
        p.x() <= divider_ + kDividerSlop) {
        return HIT_DIVIDER;
    }
    // The rectangles are in content coordinates, so only y is shifted.
    const QPoint content(p.x(), p.y() + scrollPos_);
    // Right of the zone, a point is the value, or the check box when the item has one and the
    // point lies in it.
    if (p.x() > divider_ + kDividerSlop) {
        return item->HasCheckBox() && item->checkRect.contains(content) ? HIT_CHECKBOX : HIT_VALUE;
    }
    if (item->expandRect.contains(content)) return HIT_EXPAND;
    if (item->checkRect.contains(content)) return HIT_CHECKBOX;
    return HIT_LABEL;
}

namespace {

// Pre-order over the subtree; false when the procedure stopped it.
bool Walk(PropTreeModel* tree, CPropTreeItem* item, bool visitSelf, PropTreeModel::WalkProc proc,
          void* parameter) {
    // A 0 from the procedure stops the whole walk, not just this subtree.
    if (visitSelf && proc(tree, item, parameter) == 0) return false;
    for (CPropTreeItem* c = item->child; c != nullptr;) {
        // The next sibling is read before the child's subtree is walked.
        CPropTreeItem* next = c->sibling;
        if (!Walk(tree, c, true, proc, parameter)) return false;
        c = next;
    }
    return true;
}

}  // namespace

int PropTreeModel::WalkItems(CPropTreeItem* item, WalkProc proc, void* parameter) {
    if (item == nullptr || proc == nullptr) return 0;
    // The root itself is never handed to the procedure; any other start item is visited first,
    // then its descendants.
    return Walk(this, item, item != &root_, proc, parameter) ? 1 : 0;
}

void PropTreeModel::ClearSelection() {
    WalkItems(
        &root_,
        [](PropTreeModel*, CPropTreeItem* item, void*) {
            // Clears the flag on every item below the root; the root's own flags are left as they
            // are.
            item->flags &= ~PIF_SELECTED;
            return 1;
        },
        nullptr);
}

CPropTreeItem* PropTreeModel::MoveFocus(CPropTreeItem* to) {
    CPropTreeItem* old = focus_;
    // The focus is set before ScrollToItem, which may open ancestors and repaint.
    focus_ = to;
    ScrollToItem(to);
    InvalidateTree();
    // A null target only drops the focus; the selection flags stay as they were.
    if (focus_ != nullptr) {
        ClearSelection();
        focus_->flags |= PIF_SELECTED;
    }
    // Sent only when the focus actually changed, after the new row is selected.
    if (old != focus_) NotifyParent(TREE_NOTIFY_FOCUS, focus_);
    return to;
}

CPropTreeItem* PropTreeModel::FocusFirst() {
    EnsureLayout();
    return MoveFocus(shown_.empty() ? nullptr : shown_.front());
}

CPropTreeItem* PropTreeModel::FocusLast() {
    EnsureLayout();
    return MoveFocus(shown_.empty() ? nullptr : shown_.back());
}

CPropTreeItem* PropTreeModel::FocusPrev() {
    EnsureLayout();
    // Without a focus, moving up starts at the last row.
    if (focus_ == nullptr) return MoveFocus(shown_.empty() ? nullptr : shown_.back());
    // A focus hidden in a closed group gives null and no move.
    if (!IsShown(focus_)) return nullptr;
    // A row's top maps to that row's own index, so i is the focus's index; at the first row there
    // is no previous row and null comes back.
    const std::size_t i = FirstRowBelow(focus_->position.y());
    if (i == 0 || i >= shown_.size() || shown_[i] != focus_) return nullptr;
    return MoveFocus(shown_[i - 1]);
}

CPropTreeItem* PropTreeModel::FocusNext() {
    EnsureLayout();
    if (focus_ == nullptr) return MoveFocus(shown_.empty() ? nullptr : shown_.front());
    if (!IsShown(focus_)) return nullptr;
    const std::size_t i = FirstRowBelow(focus_->position.y());
    // At the last row, i + 1 reaches the row count and null comes back without a move.
    if (i + 1 >= shown_.size() || shown_[i] != focus_) return nullptr;
    return MoveFocus(shown_[i + 1]);
}

void PropTreeModel::RefreshItems(CPropTreeItem* item) {
    WalkItems(
        item != nullptr ? item : &root_,
        [](PropTreeModel*, CPropTreeItem* it, void*) {
            it->ShowValue();
            return 1;
        },
        nullptr);
    Repaint();
}

void PropTreeModel::CheckFocusShown() {
    if (focus_ == nullptr || IsShown(focus_)) return;
    // The row is deselected, and the parent is told of a null focus.
    focus_->flags &= ~PIF_SELECTED;
    focus_ = nullptr;
    InvalidateTree();
    NotifyParent(TREE_NOTIFY_FOCUS, nullptr);
    InvalidateList();
}

std::intptr_t PropTreeModel::NotifyParent(int, CPropTreeItem*) {
    // Headless, every notification answers 0, so nothing refuses a deletion, an expansion, a
    // divider drag or an editor.
    return 0;
}

std::unique_ptr<PropTreeComboEditor> PropTreeModel::CreateComboEditor(CPropTreeItem*, bool) {
    // Without windows no editor is made.
    return nullptr;
}

std::unique_ptr<PropTreeLineEditor> PropTreeModel::CreateLineEditor(CPropTreeItem*) {
    return nullptr;
}

void PropTreeModel::InvalidateLayout() {
    layoutStale_ = true;
}

const std::vector<CPropTreeItem*>& PropTreeModel::ShownRows() {
    EnsureLayout();
    return shown_;
}

int PropTreeModel::ContentHeight() {
    EnsureLayout();
    return contentHeight_;
}

std::size_t PropTreeModel::FirstRowBelow(int contentY) {
    EnsureLayout();
    // The last row whose top is at or above y; it reaches below y unless y is past the end.
    auto it = std::upper_bound(tops_.begin(), tops_.end(), contentY);
    if (it == tops_.begin()) return 0;
    std::size_t i = static_cast<std::size_t>(it - tops_.begin()) - 1;
    // With tops 0, 20 and 40 and rows of 20: y = 25 gives 1, y = 60 gives 3 (the count), and y =
    // -3 gives 0.
    if (contentY >= tops_[i] + shown_[i]->GetRowHeight()) ++i;
    return i;
}

void PropTreeModel::EnsureLayout() {
    if (!layoutStale_) return;
    layoutStale_ = false;
    shown_.clear();
    tops_.clear();
    layoutY_ = 0;
    // Top-level rows are laid out whether the root is open or not, matching IsShown.
    for (CPropTreeItem* c = root_.child; c != nullptr; c = c->sibling) LayOut(c, 0);
    contentHeight_ = layoutY_;
    for (std::size_t i = 0; i < shown_.size(); ++i) {
        // The nextShown chain is relinked in the new order; the last row gets null.
        shown_[i]->nextShown = i + 1 < shown_.size() ? shown_[i + 1] : nullptr;
    }
}

void PropTreeModel::LayOut(CPropTreeItem* item, int x) {
    item->position = QPoint(x, layoutY_);
    shown_.push_back(item);
    tops_.push_back(layoutY_);
    // Each row adds its own height, so tops_ stays ascending and contentHeight_ ends as the sum of
    // the heights.
    layoutY_ += item->GetRowHeight();
    // A closed row contributes only itself; its subtree is skipped.
    if (!item->IsExpanded()) return;
    // Children of top-level rows keep their parent's x, and each deeper level indents by kGutter,
    // so a grandchild of a top-level row at 0 sits at 16.
    const int childX = item->parent == &root_ ? x : x + kGutter;
    for (CPropTreeItem* c = item->child; c != nullptr; c = c->sibling) LayOut(c, childX);
}

}  // namespace mxbeacon
