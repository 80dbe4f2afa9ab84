/*
 * Implements the tree's in-place editors as a combo box and a line edit, made hidden as children
 * of the list, each handing its reflected notifications and accept keys back to the item it was
 * made for. The item holds a handle (ComboHandle, LineHandle) that reaches the control through a
 * QPointer, so every handle call does nothing once the list has deleted the control, and the
 * handle's destructor deletes it otherwise. Typed text goes through the item's filter on each
 * update, which may replace the text and the caret. Hiding an editor that has the focus gives the
 * focus back to the list.
 */
#include "settings/proptree/prop_tree_editors.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>

#include "platform/ui/controls.h"
#include "platform/ui/edit_limit.h"
#include "platform/ui/message_target.h"
#include "settings/proptree/prop_tree.h"

namespace mxbeacon {

using platform::LPARAM;
using platform::LRESULT;
using platform::UINT;
using platform::WPARAM;

namespace {

class TreeCombo final : public platform::Window<QComboBox> {
  public:
    TreeCombo(QWidget* list, CPropTreeItemCombo* item, bool freeText)
        : Window<QComboBox>(list), item_(item) {
        // freeText makes the combo editable, so a value outside the entries may be typed;
        // FilterTyped then vets each change.
        setEditable(freeText);
        setFont(CPropTree::NormalFont());
        setAccessibleName(item->label);
        // The item's id becomes the control id, so the reflected notifications and the parent's
        // commands name this row.
        platform::SetControlId(this, item->id);
        platform::ConnectNotifications(this, item->id);
        platform::ConnectEditNotifications(this);
        // Installed after the list's own, so this one sees the list's keys first.
        view()->installEventFilter(this);
    }

    // Qt's open list closes on the shortcut check that comes before the key press of Escape and
    // chooses on that of Enter; both keys are left to their key press, which pre-translation
    // gives to this control first.
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Only the list view's shortcut checks for these three keys are stopped; any other event
        // goes on to the base filter.
        if (watched == view() && event->type() == QEvent::ShortcutOverride) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
                event->accept();
                return true;
            }
        }
        return Window<QComboBox>::eventFilter(watched, event);
    }

    bool PreTranslateMessage(const platform::Msg& msg) override {
        // Enter and Escape are consumed here (true) whether or not the list is open; every other
        // message goes on (false).
        if (msg.message == platform::WM_KEYDOWN &&
            (msg.wParam == platform::VK_RETURN || msg.wParam == platform::VK_ESCAPE)) {
            // The entry that the open list shows as chosen (the arrows move it there) is the
            // combo's selection, as in the platform's list; Escape accepts like Enter, also when
            // the open list has the key.
            if (view()->isVisible()) {
                const QModelIndex shown = view()->currentIndex();
                // Only a valid shown row that differs from the selection is copied over.
                if (shown.isValid() && shown.row() != currentIndex()) setCurrentIndex(shown.row());
            }
            item_->OnAcceptKey();
            return true;
        }
        return false;
    }

  protected:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
        if (msg == platform::WM_GETDLGCODE) return platform::DLGC_WANTALLKEYS;
        // Only reflected commands are answered here; everything else goes to the base handling.
        if (msg != platform::OCM_COMMAND) return Window<QComboBox>::WindowProc(msg, wParam, lParam);
        switch (platform::HighWord(wParam)) {
            case platform::CBN_SELCHANGE:
                // currentIndex() is -1 when nothing is chosen.
                item_->OnSelChange(currentIndex());
                return 1;
            case platform::CBN_KILLFOCUS:
                item_->OnKillFocus();
                return 1;
            case platform::CBN_EDITUPDATE:
                if (QLineEdit* edit = lineEdit()) {
                    // The filter gets the start of the selection, or the caret without one, and
                    // may answer a replacement text and caret; with no answer the typed text
                    // stays.
                    const int start =
                        edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
                    if (auto kept = item_->FilterTyped(edit->text(), start)) {
                        edit->setText(kept->text);
                        edit->setCursorPosition(kept->caret);
                    }
                }
                return 1;
            default:
                return 1;  // CBN_EDITCHANGE and the rest: nothing
        }
    }

  private:
    CPropTreeItemCombo* item_;
};

class TreeLineEdit final : public platform::Window<QLineEdit> {
  public:
    TreeLineEdit(QWidget* list, CPropTreeItemEdit* item) : Window<QLineEdit>(list), item_(item) {
        setFont(CPropTree::NormalFont());
        setAccessibleName(item->label);
        setFrame(false);
        platform::SetControlId(this, item->id);
        platform::ConnectEditNotifications(this);
    }

  protected:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
        switch (msg) {
            // Claimed, the dialogs around the tree leave Enter and Escape to the edit: Enter
            // accepts, Escape means nothing.
            case platform::WM_GETDLGCODE:
                return platform::DLGC_WANTALLKEYS | DLGC_WANTCHARS_AND_ARROWS;
            case platform::WM_KEYDOWN:
                // OnAccept runs first; the key still goes on to the line edit's own handling.
                if (wParam == platform::VK_RETURN) item_->OnAccept();
                return Window<QLineEdit>::WindowProc(msg, wParam, lParam);
            case platform::OCM_COMMAND:
                // Leaving the edit accepts its text, as Enter does.
                if (platform::HighWord(wParam) == platform::EN_KILLFOCUS) {
                    item_->OnAccept();
                } else if (platform::HighWord(wParam) == platform::EN_UPDATE) {
                    // Unlike the combo, the edit gives its filter the selection's end, or the
                    // caret without a selection.
                    const int end = hasSelectedText() ? selectionEnd() : cursorPosition();
                    if (auto kept = item_->FilterInput(text(), end)) {
                        setText(kept->text);
                        setCursorPosition(kept->caret);
                    }
                }
                return 1;
            default:
                return Window<QLineEdit>::WindowProc(msg, wParam, lParam);
        }
    }

  private:
    static constexpr LRESULT DLGC_WANTCHARS_AND_ARROWS =
        platform::DLGC_WANTCHARS | platform::DLGC_WANTARROWS;
    CPropTreeItemEdit* item_;
};

// Hiding a control that has the focus hands it back to the list, as the rows' keys expect.
void HideKeepingFocus(QWidget* control) {
    // isAncestorOf also covers an editable combo, whose inner line edit holds the focus.
    const bool hadFocus = control->hasFocus() || control->isAncestorOf(QApplication::focusWidget());
    control->hide();
    // The focus goes to the parent, the list window the control was made in.
    if (hadFocus && control->parentWidget() != nullptr) {
        control->parentWidget()->setFocus(Qt::OtherFocusReason);
    }
}

// The item owns its editor; the list may go first (the tree's windows close before its items
// are freed), so the handle only deletes a control that still exists.
class ComboHandle final : public PropTreeComboEditor {
  public:
    explicit ComboHandle(TreeCombo* combo) : combo_(combo) {}
    // The QPointer reads null once the list has deleted the control, and deleting null does
    // nothing.
    ~ComboHandle() override { delete combo_.data(); }

    void SetText(const QString& text) override {
        if (!combo_) return;
        if (combo_->isEditable()) {
            combo_->setEditText(text);
        } else {
            // A text not among the entries gives -1, which clears the selection.
            combo_->setCurrentIndex(combo_->findText(text, Qt::MatchExactly));
        }
    }
    QString Text() const override {
        if (!combo_) return {};
        // A fixed-list combo with nothing chosen reads as empty.
        return combo_->isEditable() || combo_->currentIndex() >= 0 ? combo_->currentText()
                                                                   : QString();
    }
    void Move(const QRect& rect, bool show) override {
        if (!combo_) return;
        combo_->setGeometry(rect);
        if (show) combo_->show();
    }
    void Hide() override {
        if (!combo_) return;
        combo_->hidePopup();
        HideKeepingFocus(combo_);
    }
    bool IsVisible() const override { return combo_ && combo_->isVisible(); }
    void Focus() override {
        if (combo_) combo_->setFocus(Qt::OtherFocusReason);
    }
    void SetEntries(const QStringList& entries, const std::vector<std::intptr_t>& data) override {
        if (!combo_) return;
        combo_->clear();
        // data must hold at least as many values as there are entries; each is stored as its
        // entry's item data.
        for (qsizetype i = 0; i < entries.size(); ++i) {
            combo_->addItem(entries[i],
                            QVariant::fromValue<qlonglong>(data[static_cast<std::size_t>(i)]));
        }
        // The new entries start with no selection; SetCurrent picks one.
        combo_->setCurrentIndex(-1);
    }
    void SetCurrent(int index) override {
        // An index past the last entry clears the selection.
        if (combo_) combo_->setCurrentIndex(index < combo_->count() ? index : -1);
    }
    int Current() const override { return combo_ ? combo_->currentIndex() : -1; }
    void ShowDropDown(bool open) override {
        // The list opens from the press on the row's value; it must outlast that click.
        if (combo_) platform::ComboShowDropDown(combo_, open);
    }
    TreeCombo* Control() const { return combo_; }

  private:
    QPointer<TreeCombo> combo_;
};

class LineHandle final : public PropTreeLineEditor {
  public:
    explicit LineHandle(TreeLineEdit* edit) : edit_(edit) {}
    ~LineHandle() override { delete edit_.data(); }

    void SetText(const QString& text) override {
        if (edit_) edit_->setText(text);
    }
    QString Text() const override { return edit_ ? edit_->text() : QString(); }
    void Move(const QRect& rect, bool show) override {
        if (!edit_) return;
        edit_->setGeometry(rect);
        if (show) edit_->show();
    }
    void Hide() override {
        if (edit_) HideKeepingFocus(edit_);
    }
    bool IsVisible() const override { return edit_ && edit_->isVisible(); }
    void Focus() override {
        if (edit_) edit_->setFocus(Qt::OtherFocusReason);
    }
    void SetLimit(int characters) override {
        if (edit_) platform::SetEditLimit(edit_, characters);
    }
    void SetPasswordChar(QChar mask) override {
        if (edit_) platform::SetPasswordChar(edit_, mask);
    }
    void SelectAll() override {
        if (edit_) edit_->selectAll();
    }
    TreeLineEdit* Control() const { return edit_; }

  private:
    QPointer<TreeLineEdit> edit_;
};

}  // namespace

std::unique_ptr<PropTreeComboEditor> MakeComboEditor(QWidget* list, CPropTreeItemCombo* item,
                                                     bool freeText) {
    auto* combo = new TreeCombo(list, item, freeText);
    // Made hidden; the first Move with show set shows it.
    combo->hide();
    return std::make_unique<ComboHandle>(combo);
}

std::unique_ptr<PropTreeLineEditor> MakeLineEditor(QWidget* list, CPropTreeItemEdit* item) {
    auto* edit = new TreeLineEdit(list, item);
    edit->hide();
    return std::make_unique<LineHandle>(edit);
}

QComboBox* ComboControl(CPropTreeItemCombo* item) {
    // Null when the item has no editor or its editor was not made by these functions.
    auto* handle = dynamic_cast<ComboHandle*>(item->Editor());
    return handle != nullptr ? handle->Control() : nullptr;
}

QLineEdit* LineControl(CPropTreeItemEdit* item) {
    auto* handle = dynamic_cast<LineHandle*>(item->Editor());
    return handle != nullptr ? handle->Control() : nullptr;
}

}  // namespace mxbeacon
