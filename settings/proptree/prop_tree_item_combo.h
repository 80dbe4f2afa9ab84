#pragma once
// A row whose value is chosen from a drop-down list, fixed or also taking typed text. The value
// text, the entries and the selection live in the item; the drop-down control (made through the
// tree as a child of its list window when the row is first edited, hidden outside an edit) only
// shows them while editing. A page of many such rows is filled without making a control each.

#include <QStringList>
#include <optional>
#include <vector>

#include "settings/proptree/prop_tree_item.h"

namespace mxbeacon {

class PropTreeComboEditor;

class CPropTreeItemCombo : public CPropTreeItem {
  public:
    CPropTreeItemCombo();
    ~CPropTreeItemCombo() override;

    // The value text.
    void PaintValue(PropTreeCanvas& dc, const QRect& valueRect) override;
    ItemValue GetValue() override { return valueText; }
    // An entry index (int): selects it and takes its text; an index outside the entries leaves no
    // selection and an empty text.
    void SetValue(const ItemValue& value) override;
    void PlaceEditor() override;
    void ShowValue() override;
    void AcceptEditor() override;
    void OpenEditor() override;

    // Replaces the entries; a control made for them before goes. With `freeText` the control also
    // takes typed text and each entry's item data is the integer its text starts with; otherwise
    // the data is the entry's index. Answers 1.
    int CreateList(const QStringList& entries, bool freeText);
    // Replaces the entries, each with its index as data; the selection goes.
    void ReloadList(const QStringList& entries);
    void SetValueText(const QString& text);

    const QStringList& Entries() const { return entries_; }
    std::intptr_t EntryData(int index) const;
    // The selected entry, or -1.
    int Selection() const { return selection_; }

    // Typed text of a combo whose edit kind is not 0 keeps its decimal digits, and a '-' in the
    // first place when the row's minimum is below 0; the caret goes to the old selection start.
    // No filter (nullopt) for edit kind 0.
    std::optional<FilteredText> FilterTyped(const QString& text, int selectionStart) const;

    // The control's answers, for the list window's editor classes.
    void OnSelChange(int index);
    void OnKillFocus() { EndEdit(); }
    // Enter or Escape while editing: closes the list and accepts.
    void OnAcceptKey();

    QString valueText;
    int dropHeight = 100;
    int editKind = 0;  // not 0: typed text keeps only its digits
    int freeText = 0;  // 1: the control takes typed text

  private:
    // The control, made (from the item's entries, selection and text) only when `create`.
    PropTreeComboEditor* Control(bool create = false);

    QStringList entries_;
    std::vector<std::intptr_t> entryData_;
    int selection_ = -1;
    bool listMade_ = false;
};

}  // namespace mxbeacon
