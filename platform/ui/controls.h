#pragma once
// The standard controls of dialog templates, as Qt widgets that report to their dialog with
// WM_COMMAND and WM_NOTIFY.

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QTreeWidget>
#include <QWidget>
#include <cstdint>

#include "platform/ui/message_target.h"
#include "platform/ui/resource_script.h"

namespace platform {

// Creates the control a template line describes as a child of `parent`; notifications go to the
// nearest window of ours above it. Null for an unknown class.
QWidget* CreateControl(const ControlTemplate& control, QWidget* parent);

// Wires the standard notifications of a control that was made elsewhere (a class of the
// program's own that stands in for a template control).
void ConnectNotifications(QWidget* control, int id);

// Edits and combos also report EN_UPDATE and EN_KILLFOCUS, CBN_EDITUPDATE (typed text) and
// CBN_KILLFOCUS; a focus that the control's own popup takes (a context menu, the open list) is no
// loss. Asked for per control, as handlers written for the standard set do not expect them.
void ConnectEditNotifications(QWidget* control);

// An edit that shows its text as `mask` characters; a null character shows it as it is.
void SetPasswordChar(QLineEdit* edit, QChar mask);
QChar GetPasswordChar(const QLineEdit* edit);

// The control identifier a widget was created with; -1 when none.
int ControlId(const QWidget* widget);
void SetControlId(QWidget* widget, int id);

// "&Save" as a label shows it: the mnemonic marker removed, "&&" kept as one "&".
QString StripMnemonic(const QString& text);

// Whether a static text just before a control of template class `cls` names it.
bool NamedByStaticText(const std::string& cls);
// Makes `label` (holding the template's `text`) the name of `control`: its buddy, so that the &
// mnemonic moves the focus there, and the control's accessible name.
void NameByStaticText(QLabel* label, const QString& text, QWidget* control);

// A static text that shortens a path in the middle when it does not fit.
class PathLabel : public QLabel {
  public:
    using QLabel::QLabel;

  protected:
    void paintEvent(QPaintEvent* event) override;
};

// Combo boxes: a sorted box keeps its items in order as they are added.
int ComboAddString(QComboBox* combo, const QString& text);
int ComboFindStringExact(const QComboBox* combo, const QString& text);
// Selects the first item that begins with `prefix` (case-insensitive), searching from the item
// after `startAfter` to the end and on from the top (-1: the whole list from the top); sends no
// notification. Returns the index, or -1 with the selection unchanged.
int ComboSelectString(QComboBox* combo, int startAfter, const QString& prefix);
void ComboSetItemData(QComboBox* combo, int index, std::uintptr_t data);
// Opens or closes the combo's drop-down list. A list opened while a mouse button is down stays
// open when that button comes up; a press outside it closes it.
void ComboShowDropDown(QComboBox* combo, bool shown);
std::uintptr_t ComboGetItemData(const QComboBox* combo, int index);

// The combo of templates: it tells its dialog with CBN_DROPDOWN just before its list opens, so
// that the dialog can fill the list first.
class ComboBox : public QComboBox {
  public:
    using QComboBox::QComboBox;
    void showPopup() override;
};

// A tab strip with the client area below it, in which the owner places its pages.
class TabCtrl : public QWidget {
  public:
    explicit TabCtrl(QWidget* parent = nullptr);
    int InsertItem(int index, const QString& text);
    void DeleteAllItems();
    int GetItemCount() const { return bar_->count(); }
    int GetCurSel() const { return bar_->currentIndex(); }
    void SetCurSel(int index);  // sends no notification
    // Where pages go, in the control's own coordinates.
    QRect ClientRect() const;
    QTabBar* Bar() const { return bar_; }

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    QTabBar* bar_;
    bool quiet_ = false;
};

// A report-view list: columns with movable headers, one row per item, item data per row. A click
// on a column's header reports LVN_COLUMNCLICK and a left click in the list NM_CLICK to the
// dialog. Inserting or deleting a column keeps the display order of the others.
class ListCtrl : public ScrollWindow<QTreeWidget> {
  public:
    explicit ListCtrl(QWidget* parent = nullptr);

    int InsertColumn(int index, const QString& heading, int width,
                     Qt::Alignment alignment = Qt::AlignLeft);
    bool DeleteColumn(int index);
    int GetColumnCount() const { return columnCount(); }
    int GetColumnWidth(int index) const { return columnWidth(index); }
    QString GetColumnText(int index) const;
    // Display order of the columns: the column shown at each position.
    std::vector<int> GetColumnOrder() const;
    void SetColumnOrder(const std::vector<int>& order);

    int InsertItem(int index, const QString& text);
    bool SetItemText(int item, int column, const QString& text);
    QString GetItemText(int item, int column) const;
    bool DeleteItem(int item);
    void DeleteAllItems() { clear(); }
    int GetItemCount() const { return topLevelItemCount(); }
    void SetItemData(int item, std::uintptr_t value);
    std::uintptr_t GetItemData(int item) const;
    // The first selected row, or -1.
    int GetFirstSelected() const;
    void SetSelected(int item, bool selected);
    // The row at a point of the list's viewport, or -1.
    int HitTest(const QPoint& viewportPoint) const;

  protected:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

  private:
    void NotifyOwner(int code, int item, int subItem);
};

// Four number fields of an IPv4 address.
class IPAddressCtrl : public QWidget {
  public:
    explicit IPAddressCtrl(QWidget* parent = nullptr);
    // Returns the number of fields that are not blank; the address has field 0 as its highest byte.
    int GetAddress(std::uint32_t& address) const;
    void SetAddress(std::uint32_t address);
    void ClearAddress();
    bool IsBlank() const;
    QLineEdit* Field(int index) const { return fields_[index]; }

  private:
    QLineEdit* fields_[4];
};

}  // namespace platform
