/*
 * Implements the drop-down row. The entries, the data of each entry, the selection and the value
 * text stay in the item. Control(true) makes the combo editor through the tree only when an edit
 * opens after CreateList, fills it from those fields and hides it. Every other call uses Control()
 * without creating, so it only updates a control that already exists. An edit runs OpenEditor to
 * place, focus and drop the list. OnSelChange, OnAcceptKey or OnKillFocus then reach EndEdit,
 * whose AcceptEditor reads the text back and matches it to an entry.
 */
#include "settings/proptree/prop_tree_item_combo.h"

#include <algorithm>

#include "platform/ui/ui_messages.h"
#include "settings/proptree/prop_tree_editor.h"
#include "settings/proptree/prop_tree_model.h"

namespace mxbeacon {

using platform::DT_RIGHT;
using platform::DT_SINGLELINE;
using platform::DT_VCENTER;

CPropTreeItemCombo::CPropTreeItemCombo() = default;
CPropTreeItemCombo::~CPropTreeItemCombo() = default;

PropTreeComboEditor* CPropTreeItemCombo::Control(bool create) {
    // No control can be made before CreateList has run or without a tree; null is returned then.
    if (editor_ == nullptr && create && listMade_ && tree != nullptr) {
        if (auto made = tree->CreateComboEditor(this, freeText != 0)) {
            // The new control is filled from the item and hidden, so it shows the stored value
            // when opened.
            made->SetEntries(entries_, entryData_);
            made->SetCurrent(selection_);
            made->SetText(valueText);
            made->Hide();
            editor_ = std::move(made);
        }
    }
    return static_cast<PropTreeComboEditor*>(editor_.get());
}

int CPropTreeItemCombo::CreateList(const QStringList& entries, bool free) {
    // The old control is dropped so that the next edit makes one with the new entries and
    // free-text mode.
    editor_.reset();
    freeText = free ? 1 : 0;
    entries_ = entries;
    entryData_.clear();
    entryData_.reserve(static_cast<std::size_t>(entries.size()));
    for (qsizetype i = 0; i < entries.size(); ++i) {
        // Free entries "9600 baud" and "19200" get data 9600 and 19200; a fixed list gets 0 and 1.
        entryData_.push_back(free ? ReadLeadingInt(entries[i]) : static_cast<std::intptr_t>(i));
    }
    selection_ = -1;
    listMade_ = true;
    return 1;
}

void CPropTreeItemCombo::ReloadList(const QStringList& entries) {
    entries_ = entries;
    entryData_.clear();
    // Unlike CreateList, this keeps freeText and the existing control, and always uses indices as
    // data, even for a free-text list.
    for (qsizetype i = 0; i < entries.size(); ++i) entryData_.push_back(i);
    selection_ = -1;
    if (auto* control = Control()) control->SetEntries(entries_, entryData_);
}

std::intptr_t CPropTreeItemCombo::EntryData(int index) const {
    // An index outside the list answers -1.
    if (index < 0 || index >= static_cast<int>(entryData_.size())) return -1;
    return entryData_[static_cast<std::size_t>(index)];
}

void CPropTreeItemCombo::SetValueText(const QString& text) {
    valueText = text;
    ShowValue();
}

void CPropTreeItemCombo::SetValue(const ItemValue& value) {
    const int* index = std::get_if<int>(&value);
    if (index == nullptr) return;
    // With three entries, index 5 leaves no selection and an empty text; an index that is not an
    // int changes nothing.
    const bool inRange = *index >= 0 && *index < entries_.size();
    selection_ = inRange ? *index : -1;
    valueText = inRange ? entries_[*index] : QString();
    if (auto* control = Control()) control->SetCurrent(selection_);
    ShowValue();
}

void CPropTreeItemCombo::PlaceEditor() {
    auto* control = Control();
    if (control != nullptr && control->IsVisible())
        control->Move(valueRect.adjusted(0, 0, 1, 0), true);
}

void CPropTreeItemCombo::ShowValue() {
    if (auto* control = Control()) control->SetText(valueText);
}

void CPropTreeItemCombo::AcceptEditor() {
    auto* control = Control();
    if (control == nullptr) return;
    control->Hide();
    valueText = control->Text();
    const int current = control->Current();
    // The control's current entry is kept if its text matches the typed text. Otherwise the
    // entries are searched, so free text that matches none gives -1.
    selection_ = current >= 0 && current < entries_.size() && entries_[current] == valueText
                     ? current
                     : static_cast<int>(entries_.indexOf(valueText));
}

void CPropTreeItemCombo::OpenEditor() {
    auto* control = Control(true);
    if (control == nullptr) return;
    // PlaceRow refreshes valueRect from the current divider and scroll before the control moves.
    if (tree != nullptr) PlaceRow();
    control->Move(valueRect.adjusted(0, 0, 1, 0), true);
    control->Focus();
    // The list drops only when there are entries to show.
    if (!entries_.isEmpty()) control->ShowDropDown(true);
}

void CPropTreeItemCombo::OnSelChange(int index) {
    SetValue(index);
    // EndEdit's AcceptEditor then reads the control's text and selection back into the item.
    EndEdit();
}

void CPropTreeItemCombo::OnAcceptKey() {
    if (auto* control = Control()) control->ShowDropDown(false);
    EndEdit();
}

std::optional<FilteredText> CPropTreeItemCombo::FilterTyped(const QString& text,
                                                            int selectionStart) const {
    // Edit kind 0 leaves typed text alone.
    if (editKind == 0) return std::nullopt;
    FilteredText kept;
    kept.text.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const bool digit = c >= u'0' && c <= u'9';
        // The sign is kept only as the text's first character and only when the minimum is
        // negative. "-12a" gives "-12" with minimum -5 and "12" with minimum 0.
        const bool sign = c == u'-' && i == 0 && minimum < 0;
        if (digit || sign) kept.text.append(c);
    }
    // The caret is clamped into the kept text.
    kept.caret = std::clamp(selectionStart, 0, static_cast<int>(kept.text.size()));
    return kept;
}

void CPropTreeItemCombo::PaintValue(PropTreeCanvas& dc, const QRect& r) {
    // Nothing is drawn before CreateList.
    if (!listMade_) return;
    const TreeFont font = IsDisabled() ? TreeFont::Normal : TreeFont::Bold;
    // Enabled rows draw in bold; the arrow is right-aligned in the same rectangle as the text.
    dc.DrawText(valueText, r, DT_SINGLELINE | DT_VCENTER, font, SysColor::WindowText);
    dc.DrawText(QStringLiteral("\u25BC"), r, DT_SINGLELINE | DT_VCENTER | DT_RIGHT, font,
                SysColor::WindowText);
}

}  // namespace mxbeacon
