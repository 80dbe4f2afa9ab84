#include "platform/ui/edit_limit.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <algorithm>

namespace platform {
namespace {

const char kEditLimitProperty[] = "editLimit";
// QLineEdit's own largest length, which cuts nothing the program sets.
constexpr int kQtMaxLength = 32767;

// The start of `text` that fits into `room` characters; a surrogate pair stays whole or goes.
QString FittingText(const QString& text, qsizetype room) {
    if (room <= 0) return QString();
    if (text.size() <= room) return text;
    qsizetype n = room;
    if (text[n - 1].isHighSurrogate() && text[n].isLowSurrogate()) --n;
    return text.left(n);
}

// Whether QLineEdit takes the key's text as typed input (and not as a command).
bool TypesText(const QKeyEvent& key) {
    const QString text = key.text();
    if (text.isEmpty()) return false;
    const QChar c = text.front();
    if (c.category() == QChar::Other_Format) return true;
    const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
    if (modifiers == Qt::ControlModifier || modifiers == (Qt::ControlModifier | Qt::ShiftModifier))
        return false;
    return c.isPrint() || c.category() == QChar::Other_PrivateUse ||
           (c.isHighSurrogate() && text.size() > 1 && text[1].isLowSurrogate());
}

// Sits in front of the edit's own handling of every way the user adds text. Whatever fits
// whole is left to the edit, so that its undo steps stay as they are.
class EditLimitFilter final : public QObject {
  public:
    explicit EditLimitFilter(QLineEdit* edit) : QObject(edit), edit_(edit) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != edit_ || edit_->isReadOnly()) return false;
        switch (event->type()) {
            case QEvent::KeyPress:
                return OnKey(*static_cast<QKeyEvent*>(event));
            case QEvent::InputMethod:
                OnComposition(*static_cast<QInputMethodEvent*>(event));
                return false;
            case QEvent::DragEnter:
            case QEvent::DragMove:
            case QEvent::Drop:
                return OnDrop(*static_cast<QDropEvent*>(event));
            case QEvent::MouseButtonRelease:
                return OnMiddleButtonPaste(*static_cast<QMouseEvent*>(event));
            case QEvent::ContextMenu:
                return OnContextMenu(*static_cast<QContextMenuEvent*>(event));
            default:
                return false;
        }
    }

  private:
    // Room for new text once `replaced` characters of the text have gone.
    qsizetype Room(qsizetype replaced) const {
        const int limit = std::max(0, edit_->property(kEditLimitProperty).toInt());
        return limit - (edit_->text().size() - replaced);
    }
    bool Fits(const QString& text, qsizetype replaced) const {
        return text.size() <= Room(replaced);
    }
    // What fits of `text` in place of the selection; nothing at all keeps the selection.
    void InsertFitting(const QString& text) {
        const QString fitting = FittingText(text, Room(edit_->selectionLength()));
        if (!fitting.isEmpty()) edit_->insert(fitting);
        emit edit_->inputRejected();
    }
    // True when the paste was made here, cut; false leaves a paste that fits to the edit.
    bool PasteCut(QClipboard::Mode mode) {
        const QString text = QGuiApplication::clipboard()->text(mode);
        if (Fits(text, edit_->selectionLength())) return false;
        InsertFitting(text);
        return true;
    }

    bool OnKey(const QKeyEvent& key) {
        if (key.matches(QKeySequence::Paste)) {
            // Ctrl+Shift+Insert pastes the selection where there is one.
            const bool selection = key.key() == Qt::Key_Insert &&
                                   key.modifiers() == (Qt::ControlModifier | Qt::ShiftModifier) &&
                                   QGuiApplication::clipboard()->supportsSelection();
            return PasteCut(selection ? QClipboard::Selection : QClipboard::Clipboard);
        }
        if (!TypesText(key) || Fits(key.text(), edit_->selectionLength())) return false;
        InsertFitting(key.text());
        return true;
    }

    void OnComposition(QInputMethodEvent& composition) {
        const QString commit = composition.commitString();
        const qsizetype room = Room(edit_->selectionLength() + composition.replacementLength());
        if (commit.size() <= room) return;
        composition.setCommitString(FittingText(commit, room), composition.replacementStart(),
                                    composition.replacementLength());
        emit edit_->inputRejected();
    }

    bool OnDrop(QDropEvent& drop) {
        const QMimeData* data = drop.mimeData();
        if (data == nullptr || !data->hasText()) return false;
        // Text moved within the edit adds nothing; any other drop goes in at the drop point.
        if (drop.source() == edit_ && drop.dropAction() == Qt::MoveAction) return false;
        if (Fits(data->text(), 0)) return false;
        drop.ignore();
        return true;
    }

    bool OnMiddleButtonPaste(const QMouseEvent& mouse) {
        QClipboard* clipboard = QGuiApplication::clipboard();
        if (mouse.button() != Qt::MiddleButton || !clipboard->supportsSelection()) return false;
        // The edit drops its selection before it pastes at the caret.
        if (Fits(clipboard->text(QClipboard::Selection), 0)) return false;
        edit_->deselect();
        InsertFitting(clipboard->text(QClipboard::Selection));
        return true;
    }

    // The edit's own menu, its Paste limited as Ctrl+V is.
    bool OnContextMenu(const QContextMenuEvent& event) {
        if (edit_->contextMenuPolicy() != Qt::DefaultContextMenu) return false;
        QMenu* menu = edit_->createStandardContextMenu();
        if (menu == nullptr) return false;
        // The Paste item is the one whose click reaches the edit's paste().
        for (QAction* action : menu->actions()) {
            if (!QObject::disconnect(action, &QAction::triggered, edit_, &QLineEdit::paste) &&
                !QObject::disconnect(action, SIGNAL(triggered()), edit_, SLOT(paste()))) {
                continue;
            }
            QObject::connect(action, &QAction::triggered, this, [this] {
                if (!PasteCut(QClipboard::Clipboard)) edit_->paste();
            });
        }
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(event.globalPos());
        return true;
    }

    QLineEdit* edit_;
};

}  // namespace

void SetEditLimit(QLineEdit* edit, int characters) {
    if (edit == nullptr) return;
    const bool first = !edit->property(kEditLimitProperty).isValid();
    edit->setProperty(kEditLimitProperty, std::max(0, characters));
    if (!first) return;
    // Qt's own limit would cut what the program sets; changing it restarts the undo history.
    if (edit->maxLength() != kQtMaxLength) edit->setMaxLength(kQtMaxLength);
    edit->installEventFilter(new EditLimitFilter(edit));
}

int GetEditLimit(const QLineEdit* edit) {
    const QVariant limit = edit != nullptr ? edit->property(kEditLimitProperty) : QVariant();
    return limit.isValid() ? limit.toInt() : -1;
}

}  // namespace platform
