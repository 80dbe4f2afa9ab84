/*
 * Implements the base row of the property tree: its flag setters, subtree height, the pairing of
 * edit start and end, its geometry and its drawing. Paint walks the open subtree depth-first,
 * stores each row's content position and adds up the heights. PaintRow then calls PlaceRow, which
 * works out the value, expand and check rectangles from that position, the divider and the scroll
 * offset, and passes the value column to the virtual PaintValue. BeginEdit and EndEdit wrap the
 * virtual OpenEditor and AcceptEditor so that each edit is accepted and reported once.
 * ReadLeadingInt parses the integer a text starts with and saturates at the int limits.
 */
#include "settings/proptree/prop_tree_item.h"

#include <limits>

#include "platform/ui/ui_messages.h"
#include "settings/proptree/prop_tree_editor.h"
#include "settings/proptree/prop_tree_model.h"

namespace mxbeacon {

using platform::DT_CALCRECT;
using platform::DT_END_ELLIPSIS;
using platform::DT_SINGLELINE;
using platform::DT_VCENTER;

CPropTreeItem::~CPropTreeItem() = default;

bool CPropTreeItem::IsTopLevel() const {
    // An item with no tree is never top-level; otherwise only a direct child of the invisible root
    // counts.
    return tree != nullptr && parent == &tree->Root();
}

void CPropTreeItem::SetExpanded(bool expanded) {
    const std::uint32_t before = flags;
    flags = expanded ? (flags | PIF_EXPANDED) : (flags & ~PIF_EXPANDED);
    // Only a real change invalidates the layout, because opening or closing changes the subtree
    // heights; setting the same state again does nothing more.
    if (flags != before && tree != nullptr) tree->InvalidateLayout();
}

void CPropTreeItem::SetChecked(bool checked) {
    // No layout invalidation here, because the check state never changes a height; callers such as
    // the list's click handler repaint themselves.
    flags = checked ? (flags | PIF_CHECKED) : (flags & ~PIF_CHECKED);
}

int CPropTreeItem::GetSubtreeHeight() const {
    // A closed row counts only itself, even if its children are open. An open row with two closed
    // leaf children gives 21 + 21 + 21 = 63.
    int height = GetRowHeight();
    if (IsExpanded()) {
        for (const CPropTreeItem* c = child; c != nullptr; c = c->sibling) {
            height += c->GetSubtreeHeight();
        }
    }
    return height;
}

void CPropTreeItem::BeginEdit() {
    editing = 1;
    // accepted is cleared before the editor opens so that the EndEdit that follows is not taken
    // for a repeat.
    accepted = 0;
    OpenEditor();
}

void CPropTreeItem::EndEdit() {
    editing = 0;
    // A second EndEdit, for example a focus loss after Enter, returns here. accepted is set before
    // AcceptEditor, so an EndEdit reached while AcceptEditor hides the control also returns here.
    if (accepted == 1) return;
    accepted = 1;
    AcceptEditor();
    if (tree != nullptr) {
        tree->NotifyParent(TREE_NOTIFY_CHANGED, this);
        tree->RefreshItems(this);
    }
}

void CPropTreeItem::PlaceRow() {
    const int h = GetRowHeight();
    const int y = position.y();
    // Without a tree, the divider falls back to 200, the scroll offset to 0 and the right edge to
    // 0.
    const int divider = tree != nullptr ? tree->GetDividerPos() : 200;
    const int scroll = tree != nullptr ? tree->GetScrollPos() : 0;
    const int innerRight = tree != nullptr ? tree->ClientSize().width() - 2 : 0;
    // The value rectangle is in list coordinates, so the scroll offset is taken off. With y 42, h
    // 21 and scroll 21 its edges run from 21 to 41.
    valueRect = EdgeRect(divider + kDividerSlop, y - scroll, innerRight, y + h - 1 - scroll);
    // The expand box sits at x 4 to 12, from mid-row minus 6 to mid-row plus 2. With y 42 and h 21
    // that is 46 to 54, in content coordinates.
    expandRect = child != nullptr ? EdgeRect(4, y + h / 2 - 6, 12, y + h / 2 + 2) : QRect();
    if (HasCheckBox()) {
        // A hidden-text row puts its check box in the label column, kGutter + 5 right of its
        // indent. Other rows put it at the value column's left edge.
        const int left = IsHiddenText() ? position.x() + kGutter + 5 : valueRect.left();
        checkRect = EdgeRect(left, y + h / 2 - 6, left + 14, y + h / 2 + 8);
    } else {
        checkRect = QRect();
    }
}

int CPropTreeItem::Paint(PropTreeCanvas& dc, const QRect& inner, int x, int y) {
    // The position must be stored before PaintRow, because PaintRow and PlaceRow read it.
    position = QPoint(x, y);
    PaintRow(dc, inner);
    int height = GetRowHeight();
    if (IsExpanded()) {
        // Children of top-level rows are not indented; each deeper level adds kGutter.
        const int childX = IsTopLevel() ? x : x + kGutter;
        for (CPropTreeItem* c = child; c != nullptr; c = c->sibling) {
            // Each child starts below everything drawn so far, so closed leaf children land at y +
            // 21, y + 42, and so on.
            height += c->Paint(dc, inner, childX, y + height);
        }
    }
    return height;
}

void CPropTreeItem::PaintRow(PropTreeCanvas& dc, const QRect& inner) {
    const bool topLevel = IsTopLevel();
    const int h = GetRowHeight();
    const int scroll = tree != nullptr ? tree->GetScrollPos() : 0;
    const int divider = tree != nullptr ? tree->GetDividerPos() : 200;
    const bool treeEnabled = tree == nullptr || tree->IsTreeEnabled();
    const int y = position.y();
    const int innerRight = inner.left() + inner.width();

    PlaceRow();
    // This overrides PlaceRow's right edge, which comes from the client width, with the interior's
    // right edge. inner.left() + inner.width() is one past the last column.
    valueRect.setRight(innerRight - 1);
    // Header rows span to the interior's right edge; other rows stop at the divider.
    const QRect row = EdgeRect(position.x() + kGutter, y - scroll, topLevel ? innerRight : divider,
                               y - scroll + h);
    if (topLevel) {
        dc.FillRect(EdgeRect(inner.left(), row.top(), innerRight + 1, row.bottom() + 1),
                    SysColor::BtnFace);
    }

    if (child != nullptr) {
        const int left = 4;
        const int top = y + h / 2 - 6 - scroll;
        // Drawn in list coordinates. The horizontal stroke is always drawn and the vertical one
        // only while the row is closed, so a closed row shows a plus and an open row a minus.
        dc.OutlineRect(EdgeRect(left, top, left + 9, top + 9), SysColor::BtnShadow, !topLevel);
        dc.Line({left + 2, top + 4}, {left + 7, top + 4}, SysColor::WindowText);
        if (!IsExpanded()) dc.Line({left + 4, top + 2}, {left + 4, top + 7}, SysColor::WindowText);
    }

    // Clipping keeps long labels of ordinary rows left of the divider.
    if (!topLevel) dc.PushClip(row);
    QRect labelRect = row.adjusted(5, 0, 0, 0);
    // Shifts the label 24 pixels right, past the check box that hidden-text rows draw in the label
    // column.
    if (IsHiddenText() && HasCheckBox()) labelRect.adjust(24, 0, 0, 0);
    if (!label.isEmpty()) {
        const TreeFont font = topLevel ? TreeFont::Bold : TreeFont::Normal;
        SysColor text = SysColor::BtnText;
        const QRect measured =
            dc.MeasureText(label, labelRect, DT_CALCRECT | DT_SINGLELINE | DT_VCENTER, font);
        // Selected, invalid or out-of-range rows get a band from the gutter with
        // highlight-coloured text. The band is grey when the row is invalid, out of range or
        // disabled.
        if ((flags & PIF_SELECTED) != 0 || invalid != 0 || rangeMark != 0) {
            const bool grey = invalid != 0 || rangeMark != 0 || IsDisabled();
            dc.FillRect(EdgeRect(kGutter, row.top(), row.left() + row.width(), row.bottom() + 1),
                        grey ? SysColor::GrayText : SysColor::Highlight);
            text = SysColor::BtnHighlight;
        } else if (!treeEnabled || IsDisabled()) {
            text = SysColor::GrayText;
        }
        // The measured width with the row's height keeps the label centred in its row.
        const QRect drawn = EdgeRect(labelRect.left(), row.top(),
                                     measured.left() + measured.width(), row.bottom() + 1);
        dc.DrawText(label, drawn, DT_SINGLELINE | DT_VCENTER, font, text);
    }
    // checkRect is in content coordinates, so it is moved up by the scroll offset.
    if (HasCheckBox()) dc.DrawCheckBox(checkRect.translated(0, -scroll), IsChecked(), treeEnabled);
    if (!topLevel) dc.PopClip();

    // The dotted line under the row is drawn only when the interior is wider than 15 pixels.
    if (innerRight > 15) {
        dc.Dots({kGutter, row.bottom()}, (innerRight - kGutter) / 2 + 1, SysColor::BtnShadow);
    }

    // Header rows have no value column; other rows get a two-tone divider and a value drawn
    // clipped to valueRect.
    if (!topLevel) {
        dc.Line({divider, row.top()}, {divider, row.bottom() + 1}, SysColor::BtnShadow);
        dc.Line({divider + 1, row.top()}, {divider + 1, row.bottom() + 1}, SysColor::BtnHighlight);
        dc.PushClip(valueRect);
        PaintValue(dc, valueRect);
        dc.PopClip();
    }
}

void CPropTreeItem::PaintValue(PropTreeCanvas& dc, const QRect& valueRect_) {
    QRect r = valueRect_;
    const bool treeEnabled = tree == nullptr || tree->IsTreeEnabled();
    // Hidden-text rows drew their box in PaintRow. Here the box takes the value row's height at
    // checkRect's left edge, which PlaceRow set to the value column's left, and the text moves 14
    // pixels right.
    if (HasCheckBox() && !IsHiddenText()) {
        dc.DrawCheckBox(EdgeRect(checkRect.left(), r.top(), checkRect.left() + checkRect.width(),
                                 r.bottom() + 1),
                        IsChecked(), treeEnabled);
        r.setLeft(r.left() + 14);
    }
    // The summary stands in for the children only while they are hidden.
    if (summary != 0 && !IsExpanded()) {
        dc.DrawText(summaryText, r, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS, TreeFont::Normal,
                    SysColor::BtnText);
    }
}

int ReadLeadingInt(const QString& text) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    auto blank = [](QChar c) {
        const char16_t u = c.unicode();
        // Blanks are the space and the characters from tab to carriage return.
        return u == ' ' || (u >= '\t' && u <= '\r');
    };
    while (i < n && blank(text[i])) ++i;
    bool negative = false;
    // Only one sign is taken, so "--5" stops at the second '-' and answers 0.
    if (i < n && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    // Accumulated towards the sign's side so that the int's lowest value is reachable.
    constexpr long long kMax = std::numeric_limits<int>::max();
    constexpr long long kMin = std::numeric_limits<int>::min();
    long long value = 0;
    for (; i < n && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        const int digit = text[i].unicode() - u'0';
        // "-2147483648" builds up to exactly the int minimum and is returned unchanged.
        value = value * 10 + (negative ? -digit : digit);
        // Checking after each digit keeps the long long far from its own limits. "99999999999"
        // returns the int maximum at the tenth digit, and the rest is not read.
        if (value > kMax) return static_cast<int>(kMax);
        if (value < kMin) return static_cast<int>(kMin);
    }
    // Text without digits, such as "abc" or "-", gives 0.
    return static_cast<int>(value);
}

}  // namespace mxbeacon
