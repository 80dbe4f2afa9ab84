#pragma once
// A row whose value is typed into a single-line edit: a text, an integer, a float or hexadecimal
// digits, with a text limit, an optional password mask and an input filter by kind. The value text
// lives in the item; the edit control is made at the first OpenEditor and hidden between edits.

#include <optional>

#include "settings/proptree/prop_tree_item.h"

namespace mxbeacon {

class PropTreeLineEditor;

// Edit kinds.
inline constexpr int kEditText = 0;
inline constexpr int kEditInteger = 1;
inline constexpr int kEditFloat = 2;
inline constexpr int kEditHex = 3;

class CPropTreeItemEdit : public CPropTreeItem {
  public:
    CPropTreeItemEdit();
    ~CPropTreeItemEdit() override;

    // The value text, or one '*' per character with the password mask.
    void PaintValue(PropTreeCanvas& dc, const QRect& valueRect) override;
    // Kind 1: the integer the text starts with (saturating); kind 2: the text read as a float into
    // the float value (kept when the text is no number), answered as that float; others: the text.
    ItemValue GetValue() override;
    // Kind 1 takes an int, kind 2 a float (both written into the value text), the other kinds a
    // text; anything else changes nothing.
    void SetValue(const ItemValue& value) override;
    void PlaceEditor() override;
    void ShowValue() override;
    void AcceptEditor() override;
    void OpenEditor() override;

    // The input filter on text the control got (typed or set), with the selection end: nullopt
    // when nothing is dropped (or the selection ends before 1); otherwise the kept text with the
    // caret at end - 1.
    std::optional<FilteredText> FilterInput(const QString& text, int selectionEnd) const;

    // Enter in the control, or the focus leaving it for good.
    void OnAccept() { EndEdit(); }

    QString valueText;
    float floatValue = 0.0f;
    int editKind = kEditText;  // kEditText, kEditInteger, kEditFloat, kEditHex
    int passwordMask = 0;      // 1: shown as '*'
    int textLimit = 32;        // characters; below 1 takes none

  private:
    PropTreeLineEditor* Control(bool create);
};

}  // namespace mxbeacon
