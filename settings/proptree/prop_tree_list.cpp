/*
 * CPropTreeList is the scrolling window that shows the tree's rows, and CPropTreeInfo is the pane
 * that shows the focused row's label and description. The list gets platform messages in
 * WindowProc and routes them. Size and scroll messages update the tree's client size and scroll
 * position and move open editors through WalkItems; painting draws only the shown rows that meet
 * the dirty area. Mouse and key input go through HitTestPoint and ItemAtPoint to focus, toggle,
 * check or edit rows. Divider drags, expanding and edits first ask the parent through
 * NotifyParent, and a non-zero answer cancels them. A divider drag lives in dragging_ and dragX_
 * and reaches the tree only when the button is released.
 */
#include "settings/proptree/prop_tree_list.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <algorithm>

#include "platform/ui/paint_dc.h"
#include "platform/ui/resources.h"
#include "settings/proptree/prop_tree.h"
#include "settings/proptree/prop_tree_canvas_dc.h"

namespace mxbeacon {

using platform::LPARAM;
using platform::LRESULT;
using platform::UINT;
using platform::WPARAM;

namespace {

// The WalkItems callback moves each item's open editor to its current value rectangle.
int PlaceEditorOf(PropTreeModel*, CPropTreeItem* item, void*) {
    item->PlaceEditor();
    return 1;
}

}  // namespace

CPropTreeList::CPropTreeList(CPropTree* tree) : Window<QWidget>(tree), tree_(tree) {
    // StrongFocus lets keys reach OnKeyDown. The paint is opaque because OnPaint fills the whole
    // client area.
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAccessibleName(platform::ResourceString(CPropTree::kStrPropertiesName));
    WantMessages(kWantWheel | kWantSetCursor);
    bar_ = std::make_unique<platform::VScrollBar>(this);
}

CPropTreeList::~CPropTreeList() = default;

QRect CPropTreeList::ClientRect() const {
    // The client area leaves out the scroll bar's width and never goes below 0 wide.
    return QRect(0, 0, std::max(0, width() - bar_->Width()), height());
}

void CPropTreeList::UpdateScrollRange() {
    // The size is set first so that the range is worked out for the current width.
    tree_->SetClientSize(ClientRect().size());
    tree_->UpdateScrollRange();
    // The bar came or went: the rows got or lost its width.
    if (tree_->ClientSize() != ClientRect().size()) {
        // The size is set again because the bar's change altered the width, and editors are moved
        // to the narrower or wider value column.
        tree_->SetClientSize(ClientRect().size());
        tree_->WalkItems(&tree_->Root(), PlaceEditorOf, nullptr);
    }
    update();
}

LRESULT CPropTreeList::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    // Decoded for every message but used only by the mouse cases.
    const QPoint at(platform::XFromLParam(lParam), platform::YFromLParam(lParam));
    switch (msg) {
        case platform::WM_SIZE:
            OnSize();
            return 0;
        case platform::WM_PAINT:
            OnPaint();
            return 0;
        case platform::WM_SETCURSOR:
            return OnSetCursor() ? 1 : DefWindowProc(msg, wParam, lParam);
        case platform::WM_LBUTTONDOWN:
            OnLButtonDown(at);
            return 0;
        case platform::WM_MOUSEMOVE:
            // Moves only redraw the inverted bar, and only during a drag.
            if (dragging_) {
                dragX_ = at.x();
                update();
            }
            return 0;
        case platform::WM_LBUTTONUP:
            if (dragging_) {
                dragging_ = false;
                // The divider takes the release x, and editors follow to the new value column.
                tree_->SetDividerPos(at.x());
                tree_->WalkItems(&tree_->Root(), PlaceEditorOf, nullptr);
                update();
            }
            return 0;
        case platform::WM_LBUTTONDBLCLK:
            OnLButtonDblClk(at);
            return 0;
        case platform::WM_MOUSEWHEEL: {
            // The signed high word divided by WHEEL_DELTA gives one notch up as +1, which scrolls
            // back 21 pixels; a partial delta gives 0. Scrolling happens only when the content
            // reaches the client height, and 1 is returned either way.
            const int notches =
                static_cast<std::int16_t>(platform::HighWord(wParam)) / platform::WHEEL_DELTA;
            if (tree_->ScrollMax() >= ClientRect().height()) {
                setFocus(Qt::OtherFocusReason);
                ScrollTo(tree_->GetScrollPos() - notches * kRowHeight);
            }
            return 1;
        }
        case platform::WM_KEYDOWN:
            OnKeyDown(static_cast<unsigned>(wParam));
            return 0;
        case platform::WM_GETDLGCODE:
            // Asking for all keys keeps arrows and Enter from being used for dialog navigation.
            return platform::DLGC_WANTARROWS | platform::DLGC_WANTALLKEYS |
                   platform::DLGC_WANTCHARS;
        case platform::WM_VSCROLL:
            OnVScroll(platform::LowWord(wParam), static_cast<int>(platform::HighWord(wParam)));
            return 0;
        default:
            return Window<QWidget>::WindowProc(msg, wParam, lParam);
    }
}

void CPropTreeList::OnSize() {
    // The bar is placed first so that ClientRect already reflects its width.
    bar_->Place();
    tree_->SetClientSize(ClientRect().size());
    UpdateScrollRange();
    tree_->WalkItems(&tree_->Root(), PlaceEditorOf, nullptr);
}

void CPropTreeList::OnPaint() {
    const QRect client = ClientRect();
    const auto* paint = static_cast<const QPaintEvent*>(CurrentEvent());
    // The dirty area is the paint event's rectangle clipped to the client, or the whole client
    // without an event.
    const QRect dirty = paint != nullptr ? paint->rect() & client : client;
    platform::PaintDC dc(this);
    dc.Painter().setClipRect(dirty);
    PaintDCCanvas canvas(dc);
    const bool enabled = tree_->IsTreeEnabled();

    // BtnFace frame, an interior in Window colour or in BtnFace when disabled, the gutter band,
    // and a sunken edge.
    dc.FillSolidRect(client, TreeColor(SysColor::BtnFace));
    const QRect inner = client.adjusted(2, 2, -2, -2);
    dc.FillSolidRect(inner, TreeColor(enabled ? SysColor::Window : SysColor::BtnFace));
    dc.FillSolidRect(QRect(0, 0, kGutter, client.height()), TreeColor(SysColor::BtnFace));
    dc.DrawEdge(client, platform::BDR_SUNKENOUTER, platform::BF_RECT);

    // Only the rows that meet the invalid area.
    dc.SaveClip();
    dc.IntersectClipRect(inner);
    const int scroll = tree_->GetScrollPos();
    const std::vector<CPropTreeItem*>& rows = tree_->ShownRows();
    // The search starts from the dirty top in content coordinates; the break below relies on
    // ShownRows being ordered top to bottom.
    for (std::size_t i = tree_->FirstRowBelow(dirty.top() + scroll); i < rows.size(); ++i) {
        CPropTreeItem* row = rows[i];
        if (row->position.y() - scroll > dirty.bottom()) break;
        row->PaintRow(canvas, inner);
    }
    dc.RestoreClip();

    // The divider being dragged: a bar of inverted pixels that follows the mouse unclamped.
    if (dragging_) dc.InvertRect(QRect(dragX_ - 1, 0, 2, client.height()));
}

bool CPropTreeList::OnSetCursor() {
    const auto* move = dynamic_cast<const QMouseEvent*>(CurrentEvent());
    // The position comes from the mouse event when one is current, otherwise from the cursor
    // mapped into the list.
    const QPoint at = move != nullptr ? move->position().toPoint() : mapFromGlobal(QCursor::pos());
    switch (tree_->HitTestPoint(at)) {
        case HIT_DIVIDER:
            setCursor(Qt::SizeHorCursor);
            return true;
        case HIT_EXPAND:
        case HIT_CHECKBOX:
            setCursor(Qt::ArrowCursor);
            return true;
        default:
            // Other areas fall through to DefWindowProc for the default cursor.
            return false;
    }
}

void CPropTreeList::PressFocus(CPropTreeItem* item) {
    CPropTreeItem* old = tree_->GetFocus();
    // The selection is cleared, then the item is selected and flagged. The parent hears about
    // focus only when it moved.
    tree_->ClearSelection();
    tree_->SelectItem(item);
    item->flags |= PIF_SELECTED;
    update();
    if (old != item) tree_->NotifyParent(TREE_NOTIFY_FOCUS, item);
}

void CPropTreeList::Toggle(CPropTreeItem* item) {
    // The new layout is drawn at once, and the focused row is brought back into view.
    item->SetExpanded(!item->IsExpanded());
    tree_->Repaint();
    tree_->UpdateNow();
    tree_->CheckFocusShown();
}

void CPropTreeList::OnLButtonDown(QPoint at) {
    // A disabled tree ignores clicks, and a click focuses the list.
    if (!tree_->IsTreeEnabled()) return;
    setFocus(Qt::MouseFocusReason);
    const int hit = tree_->HitTestPoint(at);
    CPropTreeItem* item = tree_->ItemAtPoint(at);
    if (hit == HIT_DIVIDER) {
        // The parent can veto the drag; it starts from the current divider, not from the click.
        if (tree_->NotifyParent(TREE_NOTIFY_DIVIDER, nullptr) != 0) return;
        dragging_ = true;
        dragX_ = tree_->GetDividerPos();
        update();
        return;
    }
    if (hit == HIT_EXPAND) {
        // Header rows and leaves never toggle from here.
        if (item == nullptr || item->IsTopLevel() || !item->HasChildren()) return;
        if (tree_->NotifyParent(TREE_NOTIFY_EXPANDING, item) != 0) return;
        Toggle(item);
        return;
    }
    if (hit == HIT_CHECKBOX) {
        // A check click cannot be vetoed; the notification's answer is ignored.
        item->SetChecked(!item->IsChecked());
        tree_->NotifyParent(TREE_NOTIFY_CHECKED, item);
        update();
        return;
    }
    // A click below the rows clears the focus and reports null.
    if (item == nullptr) {
        tree_->ClearSelection();
        tree_->SelectItem(nullptr);
        tree_->NotifyParent(TREE_NOTIFY_FOCUS, nullptr);
        update();
        return;
    }
    PressFocus(item);
    // Only a click in the value column of a non-header row goes on to an edit; a label click only
    // focuses.
    if (hit != HIT_VALUE || item->IsTopLevel()) return;
    tree_->Repaint();
    tree_->UpdateNow();
    tree_->CheckFocusShown();
    // The parent may veto the edit, and disabled rows never edit.
    if (tree_->NotifyParent(TREE_NOTIFY_EDITING, item) != 0) return;
    if (!item->IsDisabled()) item->BeginEdit();
}

void CPropTreeList::OnLButtonDblClk(QPoint at) {
    if (!tree_->IsTreeEnabled()) return;
    CPropTreeItem* item = tree_->ItemAtPoint(at);
    // Only rows with children react; a header reports its double-click instead of toggling.
    if (item == nullptr || !item->HasChildren()) return;
    if (item->IsTopLevel()) {
        tree_->NotifyParent(TREE_NOTIFY_HEADER_DBLCLK, item);
        return;
    }
    switch (tree_->HitTestPoint(at)) {
        case HIT_DIVIDER:
        case HIT_VALUE:
            return;
        case HIT_CHECKBOX:
            item->SetChecked(!item->IsChecked());
            tree_->NotifyParent(TREE_NOTIFY_CHECKED, item);
            update();
            return;
        case HIT_EXPAND:
            break;
        // A double-click in the label area focuses and then toggles; one on the expand box toggles
        // without focusing.
        default:
            PressFocus(item);
            break;
    }
    if (tree_->NotifyParent(TREE_NOTIFY_EXPANDING, item) != 0) return;
    Toggle(item);
}

void CPropTreeList::OpenOrMove(bool open) {
    CPropTreeItem* focus = tree_->GetFocus();
    // The parent is asked for any focused row, even a leaf, and a non-zero answer turns the key
    // into a move. Right on a closed group opens it; on an open group or a leaf it moves to the
    // next row.
    if (focus != nullptr && tree_->NotifyParent(TREE_NOTIFY_EXPANDING, focus) == 0 &&
        focus->HasChildren() && focus->IsExpanded() != open) {
        Toggle(focus);
        return;
    }
    if ((open ? tree_->FocusNext() : tree_->FocusPrev()) != nullptr) update();
}

void CPropTreeList::OnKeyDown(unsigned vk) {
    if (!tree_->IsTreeEnabled()) return;
    switch (vk) {
        case platform::VK_RETURN:
            // Enter edits the focused row unless it is a header or disabled.
            if (CPropTreeItem* focus = tree_->GetFocus();
                focus != nullptr && !focus->IsTopLevel() && !focus->IsDisabled()) {
                focus->BeginEdit();
            }
            break;
        case platform::VK_HOME:
            if (tree_->FocusFirst() != nullptr) update();
            break;
        case platform::VK_END:
            if (tree_->FocusLast() != nullptr) update();
            break;
        case platform::VK_UP:
            if (tree_->FocusPrev() != nullptr) update();
            break;
        case platform::VK_DOWN:
            if (tree_->FocusNext() != nullptr) update();
            break;
        case platform::VK_LEFT:
            OpenOrMove(false);
            break;
        case platform::VK_RIGHT:
            OpenOrMove(true);
            break;
        default:
            break;
    }
}

void CPropTreeList::ScrollTo(int position) {
    tree_->SetScrollPos(position);
    // The bar takes the position read back from the tree rather than the one requested.
    bar_->SetScrollPos(tree_->GetScrollPos());
    update();
}

void CPropTreeList::OnVScroll(unsigned code, int thumb) {
    setFocus(Qt::OtherFocusReason);
    const int page = tree_->ScrollPage();
    int offset = tree_->GetScrollPos();
    switch (code) {
        case platform::SB_LINEUP:
            offset -= kRowHeight;
            break;
        case platform::SB_LINEDOWN:
            offset += kRowHeight;
            break;
        case platform::SB_PAGEUP:
            offset -= page;
            break;
        case platform::SB_PAGEDOWN:
            offset += page;
            break;
        case platform::SB_THUMBTRACK:
            // The thumb gives the offset directly; codes not listed keep the offset but still pass
            // through ScrollTo.
            offset = thumb;
            break;
        default:
            break;
    }
    ScrollTo(offset);
}

CPropTreeInfo::CPropTreeInfo(CPropTree* tree) : Window<QWidget>(tree), tree_(tree) {
    setAccessibleName(platform::ResourceString(CPropTree::kStrDescriptionName));
}

LRESULT CPropTreeInfo::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    // Only painting is handled here; everything else goes to the base.
    if (msg != platform::WM_PAINT) return Window<QWidget>::WindowProc(msg, wParam, lParam);
    platform::PaintDC dc(this);
    QRect r = rect();
    dc.FillSolidRect(r, TreeColor(SysColor::BtnFace));
    dc.DrawEdge(r, platform::BDR_SUNKENOUTER, platform::BF_RECT);
    r.adjust(4, 4, -4, -4);
    dc.SetTextColor(TreeColor(tree_->IsTreeEnabled() ? SysColor::BtnText : SysColor::GrayText));
    dc.SetBkMode(platform::TRANSPARENT);
    const CPropTreeItem* focus = tree_->GetFocus();
    // Without a focused row the label is empty; it is drawn bold on a single line.
    const QString label = focus != nullptr ? focus->label : QString();
    dc.SelectFont(CPropTree::BoldFont());
    const QRect labelRect = dc.CalcTextRect(label, r, platform::DT_SINGLELINE);
    dc.DrawText(label, labelRect, platform::DT_SINGLELINE | platform::DT_NOPREFIX);
    if (focus != nullptr && !focus->description.isEmpty()) {
        dc.SelectFont(CPropTree::NormalFont());
        // The description wraps into the area from below the label down to the inner bottom.
        const QRect below(r.left(), labelRect.top() + labelRect.height(), r.width(),
                          r.bottom() - labelRect.bottom());
        dc.DrawText(focus->description, below, platform::DT_WORDBREAK | platform::DT_NOPREFIX);
    }
    return 0;
}

}  // namespace mxbeacon
