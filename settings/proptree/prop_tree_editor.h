#pragma once
// The in-place editor controls of the value rows, as the items see them. The tree makes them as
// children of its list window; without a window (the General page's builders, the rule engine,
// benchmarks) there are none and the items keep working on their own value, entries and selection.

#include <QChar>
#include <QRect>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace mxbeacon {

class PropTreeEditor {
  public:
    virtual ~PropTreeEditor() = default;
    virtual void SetText(const QString& text) = 0;
    virtual QString Text() const = 0;
    // Moves the control to `rect` (list client coordinates); shows it when `show` is set and
    // otherwise keeps it as shown or hidden as it was.
    virtual void Move(const QRect& rect, bool show) = 0;
    virtual void Hide() = 0;
    virtual bool IsVisible() const = 0;
    // Gives the control the keyboard focus.
    virtual void Focus() = 0;
};

class PropTreeComboEditor : public PropTreeEditor {
  public:
    // Replaces the entries; `data[i]` is the item data of entry i.
    virtual void SetEntries(const QStringList& entries, const std::vector<std::intptr_t>& data) = 0;
    // -1: no selection.
    virtual void SetCurrent(int index) = 0;
    virtual int Current() const = 0;
    virtual void ShowDropDown(bool open) = 0;
};

class PropTreeLineEditor : public PropTreeEditor {
  public:
    // Characters the control takes at most; 0 takes none.
    virtual void SetLimit(int characters) = 0;
    // A null character shows the text as it is.
    virtual void SetPasswordChar(QChar mask) = 0;
    virtual void SelectAll() = 0;
};

}  // namespace mxbeacon
