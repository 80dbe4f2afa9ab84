/*
 * Builds a dialog's widgets from its resource template on first use and runs it modally or as an
 * embedded page. Build converts template dialog units to pixels in the template font and sends
 * WM_CREATE before any control exists. When the template names a menu, Build puts a menu bar above
 * a separate client widget, and it records each control by id for the GetDlgItem family. DoModal
 * and Create then send WM_INITDIALOG; OK, Cancel and closing all arrive as WM_COMMAND and go
 * through WindowProc to OnOK and OnCancel.
 */
#include "platform/ui/dialog.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QResizeEvent>
#include <QTimer>

#include "platform/ui/banded_frame_style.h"
#include "platform/ui/controls.h"
#include "platform/ui/menu.h"
#include "platform/ui/modal_script.h"
#include "platform/ui/resources.h"

namespace platform {

Dialog::Dialog(int templateId, QWidget* owner) : Window<QDialog>(owner), templateId_(templateId) {}

Dialog::~Dialog() = default;

bool Dialog::Build() {
    // Build runs once: later calls from DoModal, Create or elsewhere return true without
    // recreating controls.
    if (built_) return true;
    UseBandedFrameStyle();
    const Resources& resources = Resources::Instance();
    const DialogTemplate* found = resources.FindDialog(templateId_);
    // Without a template, built_ stays false, so DoModal returns -1 and Create returns false.
    if (found == nullptr) return false;
    template_ = *found;

    const QFont font = TemplateFont(template_.fontFace, template_.fontPoints, resources.Language());
    setFont(font);
    units_ = DialogUnits::FromFont(font);
    clientSize_ =
        QSize(units_.ToPixelsX(template_.rect.width()), units_.ToPixelsY(template_.rect.height()));
    setWindowTitle(template_.caption);
    // As with any window, creation comes before the template's controls exist.
    if (SendMessage(WM_CREATE) == -1) return false;

    int top = 0;
    QWidget* client = this;
    // With a menu, controls go into client_ below the bar, so template coordinates stay relative
    // to the client area. If the menu is not found, the dialog itself stays the client and top
    // stays 0.
    if (template_.menuId != 0) {
        if (const MenuTemplate* menu = resources.FindMenu(template_.menuId)) {
            menuBar_ = BuildMenuBar(*menu, this, this);
            top = menuBar_->sizeHint().height();
            menuBar_->setGeometry(0, 0, clientSize_.width(), top);
            client = client_ = new QWidget(this);
            client->setGeometry(0, top, clientSize_.width(), clientSize_.height());
        }
    }

    QButtonGroup* group = nullptr;
    const ControlTemplate* previous = nullptr;
    QLabel* previousLabel = nullptr;  // the widget of `previous` when that is a static text
    for (const ControlTemplate& c : template_.controls) {
        // An edit, combo, list or address control (a control without a text of its own) is
        // named, for screen readers, by the static text placed just before it in the template.
        // Anything else keeps its own name: a static text is named by its current text.
        const ControlTemplate* label = previous != nullptr && previous->cls == "static" &&
                                               c.text.isEmpty() && NamedByStaticText(c.cls)
                                           ? previous
                                           : nullptr;
        // This is set only when the previous entry is a static whose widget is a QLabel, so a
        // factory-made or failed static yields null here.
        QLabel* labelWidget =
            previous != nullptr && previous->cls == "static" ? previousLabel : nullptr;
        const QString labelText = previous != nullptr ? previous->text : QString();
        previous = &c;
        QWidget* w = nullptr;
        // A factory from SetControlFactory replaces the template's class for this id; Build itself
        // wires its notifications and applies the disabled style.
        if (const auto f = factories_.find(c.id); f != factories_.end()) {
            w = f->second(client);
            ConnectNotifications(w, c.id);
            if (c.Has("disabled")) w->setEnabled(false);
        } else {
            w = CreateControl(c, client);
        }
        // The class is unknown, so the control is skipped; clearing previousLabel keeps the next
        // control from being named by a static two entries back.
        if (w == nullptr) {
            previousLabel = nullptr;
            continue;
        }
        if (labelWidget != nullptr && NamedByStaticText(c.cls)) {
            // An edit, combo, list or address control also becomes the text's buddy, so that its
            // & mnemonic moves the focus there.
            NameByStaticText(labelWidget, labelText, w);
        } else if (label != nullptr && w->accessibleName().isEmpty()) {
            w->setAccessibleName(StripMnemonic(label->text).trimmed());
        }
        previousLabel = c.cls == "static" ? qobject_cast<QLabel*>(w) : nullptr;
        QRect r = units_.ToPixels(c.rect);
        // The box is capped at its size hint so the closed combo is not stretched. For example, a
        // 120-pixel rect with a 24-pixel hint gets 24.
        if (c.cls == "combo") r.setHeight(std::min(r.height(), w->sizeHint().height()));
        w->setGeometry(r);
        // Consecutive radio buttons share one exclusive QButtonGroup; a "group" style or any other
        // control starts a new one. For example, radio, radio, radio(group) gives {1,2},{3}.
        if (auto* radio = qobject_cast<QRadioButton*>(w)) {
            if (group == nullptr || c.Has("group")) {
                group = new QButtonGroup(this);
                radioGroups_.push_back(group);
            }
            group->addButton(radio);
        } else {
            group = nullptr;
        }
        // Negative ids are never recorded; with duplicate ids, the later widget wins.
        if (c.id >= 0) items_[c.id] = w;
    }

    // Only top-level templates get frame flags; a page set up by Create is no longer a window
    // here.
    if (!template_.Has("child") && isWindow()) {
        // The frame the template asks for; a window shown in the task bar has no owner window.
        Qt::WindowFlags flags = template_.Has("appwindow") ? Qt::Window : Qt::Dialog;
        flags |= Qt::WindowTitleHint;
        if (template_.Has("sysmenu")) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        if (template_.Has("minimizebox")) flags |= Qt::WindowMinimizeButtonHint;
        if (template_.Has("maximizebox")) flags |= Qt::WindowMaximizeButtonHint;
        setWindowFlags(flags);
    }

    // The total height adds the menu bar to the template's client height.
    const QSize total(clientSize_.width(), clientSize_.height() + top);
    // Pages are sized by their owners; only top-level windows without a sizing border are fixed.
    if (template_.Has("thickframe") || template_.Has("child")) {
        resize(total);
    } else {
        setFixedSize(total);
    }
    built_ = true;
    return true;
}

int Dialog::DoModal() {
    if (!Build()) return -1;
    endRequested_ = false;
    SendMessage(WM_INITDIALOG);
    // If EndDialog ran inside OnInitDialog, exec is never entered. WM_DESTROY still follows, and
    // the requested result is returned.
    if (endRequested_) {
        SendMessage(WM_DESTROY);
        return endResult_;
    }
    // The run counter lets a time-limit timer left from an earlier DoModal on the same object do
    // nothing in a later run.
    const unsigned run = ++modalRun_;
    // Under an active ScopedModalScript, the scripted action runs from the event loop once exec
    // has started. The time limit ends the dialog with -1 and counts a timeout.
    if (ScopedModalScript* script = ScopedModalScript::Active()) {
        if (std::function<void(Dialog&)> action = script->Take(templateId_)) {
            QTimer::singleShot(0, this, [this, action] { action(*this); });
        }
        QTimer::singleShot(script->TimeLimitMs(), this, [this, run] {
            if (!running_ || run != modalRun_) return;
            if (ScopedModalScript* active = ScopedModalScript::Active()) active->CountTimeout();
            EndDialog(-1);
        });
    }
    running_ = true;
    const int result = exec();
    running_ = false;
    SendMessage(WM_DESTROY);
    return result;
}

// A page is never exec'd, so EndDialog on it only hides it. page_ makes keyPressEvent pass Escape
// and Enter on to the owner.
bool Dialog::Create(QWidget* parent) {
    setParent(parent, Qt::Widget);
    page_ = true;
    if (!Build()) return false;
    SendMessage(WM_INITDIALOG);
    return true;
}

// Inside exec, done ends the loop with result. Otherwise (during WM_INITDIALOG or on a page), the
// result is kept for DoModal and the widget hidden.
void Dialog::EndDialog(int result) {
    if (running_) {
        done(result);
    } else {
        endRequested_ = true;
        endResult_ = result;
        hide();
    }
}

QRect Dialog::GetWindowRect() const {
    return frameGeometry();
}

// The rect includes the frame. The inner size is the outer size, raised to minTrack_, minus the
// frame, at least 1x1. For example, 400x300 with a 16x39 frame gives 384x261. A built dialog
// without thickframe stays fixed at the new size.
void Dialog::MoveWindow(const QRect& outer) {
    if (isWindow()) create();  // the frame is known once the platform window exists
    const QSize frame = frameGeometry().size() - size();
    QSize inner = outer.size().expandedTo(minTrack_) - frame;
    inner = inner.expandedTo(QSize(1, 1));
    if (!template_.Has("thickframe") && built_) {
        setFixedSize(inner);
    } else {
        resize(inner);
    }
    move(outer.topLeft());
}

// minTrack_ is kept for MoveWindow in every case, but only a sizing frame gets a minimum size,
// converted from outer to inner.
void Dialog::SetMinOuterSize(const QSize& outer) {
    minTrack_ = outer;
    if (template_.Has("thickframe")) {
        if (isWindow()) create();
        const QSize frame = frameGeometry().size() - size();
        setMinimumSize((outer - frame).expandedTo(QSize(0, 0)));
    }
}

bool Dialog::SetIconResource(int iconId) {
    QPixmap pixmap;
    // The ICON resource is decoded as PNG; on failure the current icon stays.
    if (!pixmap.loadFromData(Resources::Instance().FindBinary("ICON", iconId), "PNG")) return false;
    setWindowIcon(QIcon(pixmap));
    return true;
}

QRect Dialog::GetClientRect() const {
    return QRect(QPoint(0, 0), client_ != nullptr ? client_->size() : size());
}

bool Dialog::event(QEvent* e) {
    // With a menu bar, a resize is laid out by hand: the bar goes across the top and client_ below
    // it. Dispatch then gets a resize carrying the client's size, so handlers see the area without
    // the bar. For example, 500x400 with a 22-pixel bar gives 500x378.
    if (e->type() != QEvent::Resize || menuBar_ == nullptr || client_ == nullptr) {
        return Window<QDialog>::event(e);
    }
    const auto* resize = static_cast<QResizeEvent*>(e);
    const int top = menuBar_->sizeHint().height();
    menuBar_->setGeometry(0, 0, resize->size().width(), top);
    client_->setGeometry(0, top, resize->size().width(),
                         std::max(0, resize->size().height() - top));
    QResizeEvent clientResize(client_->size(), resize->oldSize());
    return Dispatch(&clientResize, [this](QEvent* ev) { return QDialog::event(ev); });
}

void Dialog::keyPressEvent(QKeyEvent* e) {
    const bool endKey =
        e->key() == Qt::Key_Escape || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    // QDialog would turn these keys into reject or the default button. A page ignores them so they
    // propagate to its owner, and a control that claims the key keeps it.
    if (endKey && (page_ || IsKeyClaimed(e))) {
        e->ignore();
        return;
    }
    QDialog::keyPressEvent(e);
}

bool Dialog::PreTranslateMessage(const Msg& msg) {
    // Keys go first to a control that claims them.
    if (HandKeyToClaimingControl(msg)) return true;
    return Window<QDialog>::PreTranslateMessage(msg);
}

// QDialog's own accept and reject paths become IDOK and IDCANCEL clicks, so whether the dialog
// ends is up to OnOK and OnCancel.
void Dialog::accept() {
    SendMessage(WM_COMMAND, MakeWParam(IDOK, BN_CLICKED), 0);
}
void Dialog::reject() {
    SendMessage(WM_COMMAND, MakeWParam(IDCANCEL, BN_CLICKED), 0);
}

LRESULT Dialog::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_INITDIALOG:
            // The result is 1 when OnInitDialog returns true.
            return OnInitDialog() ? 1 : 0;
        case WM_COMMAND:
            if (HighWord(wParam) == BN_CLICKED) {
                if (LowWord(wParam) == IDOK) {
                    OnOK();
                    return 0;
                }
                if (LowWord(wParam) == IDCANCEL) {
                    OnCancel();
                    return 0;
                }
            }
            // Other WM_COMMAND codes return 0 here without reaching Window<QDialog>::WindowProc.
            return 0;
        case WM_CLOSE:
            SendMessage(WM_COMMAND, MakeWParam(IDCANCEL, BN_CLICKED), 0);
            return 0;
        default:
            return Window<QDialog>::WindowProc(msg, wParam, lParam);
    }
}

// The argument is a client size; the menu bar height is added.
void Dialog::SetMinTrackSize(const QSize& client) {
    const int top = menuBar_ != nullptr ? menuBar_->sizeHint().height() : 0;
    setMinimumSize(client.width(), client.height() + top);
}

QWidget* Dialog::GetDlgItem(int id) const {
    const auto it = items_.find(id);
    return it == items_.end() ? nullptr : it->second;
}

// Unknown ids and unhandled widget types give an empty string. A non-editable combo with no
// selection is empty too, not its first item.
QString Dialog::GetDlgItemText(int id) const {
    QWidget* w = GetDlgItem(id);
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
    if (auto* t = qobject_cast<QPlainTextEdit*>(w)) return t->toPlainText();
    if (auto* c = qobject_cast<QComboBox*>(w))
        return c->currentIndex() < 0 && !c->isEditable() ? QString() : c->currentText();
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
    if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
    if (auto* g = qobject_cast<QGroupBox*>(w)) return g->title();
    return QString();
}

void Dialog::SetDlgItemText(int id, const QString& text) {
    QWidget* w = GetDlgItem(id);
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        e->setText(text);
    } else if (auto* t = qobject_cast<QPlainTextEdit*>(w)) {
        t->setPlainText(text);
    } else if (auto* c = qobject_cast<QComboBox*>(w)) {
        // A non-editable combo ignores the text.
        if (c->isEditable()) c->setEditText(text);
    } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        b->setText(text);
    } else if (auto* l = qobject_cast<QLabel*>(w)) {
        l->setText(text);
    } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
        g->setTitle(text);
    }
}

void Dialog::EnableDlgItem(int id, bool enabled) {
    if (QWidget* w = GetDlgItem(id)) w->setEnabled(enabled);
}

void Dialog::ShowDlgItem(int id, bool shown) {
    if (QWidget* w = GetDlgItem(id)) w->setVisible(shown);
}

bool Dialog::IsDlgButtonChecked(int id) const {
    auto* b = qobject_cast<QAbstractButton*>(GetDlgItem(id));
    return b != nullptr && b->isChecked();
}

void Dialog::CheckDlgButton(int id, bool checked) {
    auto* b = qobject_cast<QAbstractButton*>(GetDlgItem(id));
    if (b == nullptr) return;
    // An exclusive group refuses to uncheck its checked button, so exclusivity is lifted around
    // the change.
    QButtonGroup* group = b->group();
    const bool exclusive = group && group->exclusive();
    if (exclusive && !checked) group->setExclusive(false);
    b->setChecked(checked);
    if (exclusive && !checked) group->setExclusive(true);
}

void Dialog::CheckRadioButton(int first, int last, int check) {
    // An out-of-range check leaves every button in the range unchecked.
    for (int id = first; id <= last; ++id) CheckDlgButton(id, false);
    if (check >= first && check <= last) CheckDlgButton(check, true);
}

int Dialog::GetCheckedRadioButton(int first, int last) const {
    for (int id = first; id <= last; ++id) {
        if (IsDlgButtonChecked(id)) return id;
    }
    // 0 is returned when none in the range is checked.
    return 0;
}

// Factories must be set before Build runs; afterwards they have no effect.
void Dialog::SetControlFactory(int id, std::function<QWidget*(QWidget*)> factory) {
    factories_[id] = std::move(factory);
}

bool Dialog::ClickButton(int id) {
    auto* b = qobject_cast<QAbstractButton*>(GetDlgItem(id));
    // A missing or disabled button is not clicked and returns false; click() emits the same
    // signals as a user click.
    if (b == nullptr || !b->isEnabled()) return false;
    b->click();
    return true;
}

}  // namespace platform
