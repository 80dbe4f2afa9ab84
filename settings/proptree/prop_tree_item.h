#pragma once
// The rows of the property tree. CPropTreeItem is a row without an editor (headers, groups,
// check-box rows); CPropTreeItemCombo and CPropTreeItemEdit add a value and an in-place editor.
//
// The item model needs Qt Core only: value texts, entries, selections, the input filters and the
// row drawing (through PropTreeCanvas) all work without a window. An item reaches its tree through
// PropTreeModel; in the program that is a CPropTree, which also provides the editor controls.
//
// Besides the generic fields every row carries the fields of the application setting it belongs
// to, which the General page and the rule engine set and read directly.

#include <QPoint>
#include <QRect>
#include <QString>
#include <cstdint>
#include <memory>
#include <variant>

#include "settings/proptree/prop_tree_canvas.h"
#include "settings/proptree/prop_tree_editor.h"

namespace mxbeacon {

class PropTreeModel;

// Item flags.
inline constexpr std::uint32_t PIF_SELECTED = 0x01;  // highlighted (the focused row)
inline constexpr std::uint32_t PIF_EXPANDED = 0x02;  // children shown
inline constexpr std::uint32_t PIF_CHECKBOX = 0x04;  // the row has a check box
inline constexpr std::uint32_t PIF_CHECKED = 0x08;   // the check box is checked
inline constexpr std::uint32_t PIF_DISABLED = 0x20;  // read-only: grey, no editor

// Setting types the rows treat specially.
inline constexpr std::uint8_t kSettingHiddenText = 0x9B;  // check box and label in the label column
inline constexpr std::uint8_t kSettingCommaList = 0xFB;   // text rows that take no ','

// The value GetValue answers and SetValue takes: nothing, an integer (an edit of kind 1, a combo's
// entry index), a float (an edit of kind 2) or a text.
using ItemValue = std::variant<std::monostate, int, float, QString>;

// What a filter leaves of typed text, and where the caret goes.
struct FilteredText {
    QString text;
    int caret = 0;
};

// Every row is 21 pixels high.
inline constexpr int kRowHeight = 21;

class CPropTreeItem {
  public:
    CPropTreeItem() = default;
    virtual ~CPropTreeItem();
    CPropTreeItem(const CPropTreeItem&) = delete;
    CPropTreeItem& operator=(const CPropTreeItem&) = delete;

    // The operations a value class replaces.
    // Draws the value column; the base draws the check box and, while closed, the summary.
    virtual void PaintValue(PropTreeCanvas& dc, const QRect& valueRect);
    virtual int GetRowHeight() const { return kRowHeight; }
    virtual ItemValue GetValue() { return {}; }
    virtual void SetValue(const ItemValue&) {}
    // Moves an open editor to the value rectangle (after a resize or a divider drag).
    virtual void PlaceEditor() {}
    // Pushes the value into the editor control.
    virtual void ShowValue() {}
    // Hides the editor and takes its text as the value.
    virtual void AcceptEditor() {}
    // Shows the editor over the value column and gives it the keyboard focus.
    virtual void OpenEditor() {}

    void SetExpanded(bool expanded);
    void SetChecked(bool checked);
    bool IsExpanded() const { return (flags & PIF_EXPANDED) != 0; }
    bool IsChecked() const { return (flags & PIF_CHECKED) != 0; }
    bool IsDisabled() const { return (flags & PIF_DISABLED) != 0; }
    bool HasCheckBox() const { return (flags & PIF_CHECKBOX) != 0; }
    bool HasChildren() const { return child != nullptr; }
    // A row directly under the tree's invisible root.
    bool IsTopLevel() const;
    // A hidden-text row keeps its check box and label in the label column.
    bool IsHiddenText() const { return type == kSettingHiddenText; }

    // This row's height plus, while open, the subtree heights of the children.
    int GetSubtreeHeight() const;

    // Starts an edit: editing 1, accepted 0, then OpenEditor.
    void BeginEdit();
    // Accepts the edit once and reports TREE_NOTIFY_CHANGED; later calls before the next
    // BeginEdit do nothing, so one edit gives one notification.
    void EndEdit();

    // Draws this row and its open descendants at (x, y) in content coordinates, appends them to
    // the tree's shown chain and answers the height drawn. `inner` is the list's interior.
    int Paint(PropTreeCanvas& dc, const QRect& inner, int x, int y);
    // Draws this row alone at its position (the list draws only the rows it must).
    void PaintRow(PropTreeCanvas& dc, const QRect& inner);
    // Sets the value, expand-box and check-box rectangles from the position, the divider and the
    // scroll position.
    void PlaceRow();

    // Fields, in their order, with their start values.
    PropTreeModel* tree = nullptr;  // set by AddItem
    QString label;                  // left column; empty: not drawn
    QString description;            // shown by the information pane
    QPoint position;                // x = indent, y = row top, content coordinates
    QRect valueRect;                // value column in list client coordinates
    int id = 0;                     // from the tree's counter; the editor's control id
    std::uint32_t flags = 0;        // PIF_*
    int editing = 0;                // 1 from BeginEdit to EndEdit
    int accepted = 0;               // 1 from EndEdit to the next BeginEdit
    QRect expandRect;               // expand box hit area, content coordinates; empty: no children
    QRect checkRect;                // check box hit area, content coordinates; empty: no check box
    CPropTreeItem* parent = nullptr;
    CPropTreeItem* sibling = nullptr;    // next sibling
    CPropTreeItem* child = nullptr;      // first child
    CPropTreeItem* nextShown = nullptr;  // link of the tree's shown chain
    int summary = 0;                     // 1: the closed row shows the summary text
    int invalid = 0;                     // 1: the value is invalid
    int rangeMark = 0;                   // 1: a range rule found the value out of bounds
    std::uint8_t type = 0;               // application setting type
    std::uint8_t instance = 0;           // application setting instance
    int rowNumber = 0;                   // bit, field or serial-port field number
    int maximum = 0;                     // integer limits
    int minimum = 0;
    QString optionText;
    QString summaryText;
    int comboKind = 0;  // 0 for an edit, 1 to 4 for the combo kinds
    std::uint8_t capability = 0;
    int currentCode = -1;
    float floatMaximum = 0.0f;
    float floatMinimum = 0.0f;
    std::uint8_t flagByte = 0;

    // The editor control of a value class, or null.
    PropTreeEditor* Editor() const { return editor_.get(); }

  protected:
    // The editor control of a value class: made through the tree, destroyed with the item.
    std::unique_ptr<PropTreeEditor> editor_;
    friend class PropTreeModel;
};

// The integer a text starts with: leading blanks and a sign allowed, digits up to the first other
// character, 0 without digits. Numbers beyond the int range saturate.
int ReadLeadingInt(const QString& text);

}  // namespace mxbeacon
