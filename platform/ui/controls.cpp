/*
 * Builds Qt widgets from control templates and gives them message-style behaviour. Each control
 * carries an integer id property, and its Qt signals become WM_COMMAND or WM_NOTIFY messages to
 * the owning MessageTarget; a control that is itself a MessageTarget first sees its command as
 * OCM_COMMAND. Free functions supply the combo and edit operations (sorted insertion, prefix
 * search, item data, password mask), and TabCtrl, ListCtrl and IPAddressCtrl wrap QTabBar,
 * QTreeWidget and four QLineEdits behind index-based calls. Notifications are wired when a control
 * is created, so template state such as a combo's editability must be set before
 * ConnectNotifications runs.
 */
#include "platform/ui/controls.h"

#include <algorithm>
#include <vector>

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionTabWidgetFrame>
#include <QStylePainter>

#include "platform/ui/edit_limit.h"
#include "platform/ui/resources.h"

namespace platform {
namespace {

// Dynamic property names; a value kept in a widget property travels with the widget and needs no
// side table.
const char kIdProperty[] = "controlId";
const char kSortedProperty[] = "sortedCombo";

const char kPasswordCharProperty[] = "passwordChar";

// A control class of ours sees its own notifications first (reflection); a non-zero answer keeps
// them from the parent.
void Notify(QWidget* control, UINT code) {
    // A widget without an id contributes ControlId's -1 here.
    const WPARAM wParam = MakeWParam(static_cast<unsigned>(ControlId(control)), code);
    const LPARAM lParam = reinterpret_cast<LPARAM>(control);
    if (auto* self = dynamic_cast<MessageTarget*>(control)) {
        if (self->SendMessage(OCM_COMMAND, wParam, lParam) != 0) return;
    }
    MessageTarget* owner = MessageTarget::Owning(control->parentWidget());
    // A control without an owning MessageTarget up its parent chain notifies nobody.
    if (owner == nullptr) return;
    owner->SendMessage(WM_COMMAND, wParam, lParam);
}

// Reports the focus leaving a control (or the edit inside a combo) for somewhere else.
class KillFocusWatch final : public QObject {
  public:
    // Parented to the control, so the filter is deleted together with it.
    KillFocusWatch(QWidget* control, UINT code)
        : QObject(control), control_(control), code_(code) {}

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::FocusOut) return false;
        // Focus lost to a popup (the combo's own list opening) is not a leave.
        if (static_cast<QFocusEvent*>(event)->reason() == Qt::PopupFocusReason) return false;
        // Focus that moves inside the control, or to an active popup parented under it, also
        // counts as staying.
        if (Owns(QApplication::focusWidget()) || Owns(QApplication::activePopupWidget())) {
            return false;
        }
        Notify(control_, code_);
        // Always returns false, so the control still receives its focus-out event.
        return false;
    }

  private:
    // The widget is the control, inside it, or inside a popup it opened (whose parent it is).
    bool Owns(const QWidget* w) const {
        for (; w != nullptr; w = w->parentWidget()) {
            if (w == control_) return true;
        }
        return false;
    }

  public:
  private:
    QWidget* control_;
    UINT code_;
};

Qt::Alignment StaticAlignment(const ControlTemplate& c) {
    // The first listed style wins: "center" beats "right", which beats "centerimage"; only
    // "centerimage" centres vertically.
    if (c.Has("center")) return Qt::AlignHCenter | Qt::AlignTop;
    if (c.Has("right")) return Qt::AlignRight | Qt::AlignTop;
    if (c.Has("centerimage")) return Qt::AlignLeft | Qt::AlignVCenter;
    return Qt::AlignLeft | Qt::AlignTop;
}

QWidget* MakeEdit(const ControlTemplate& c, QWidget* parent) {
    // Multiline edits become QPlainTextEdit. Scroll bars appear only when the template asks for
    // them, and without "hscroll" lines wrap at the widget's width.
    if (c.Has("multiline")) {
        auto* edit = new QPlainTextEdit(parent);
        edit->setPlainText(c.text);
        edit->setReadOnly(c.Has("readonly"));
        edit->setHorizontalScrollBarPolicy(c.Has("hscroll") ? Qt::ScrollBarAsNeeded
                                                            : Qt::ScrollBarAlwaysOff);
        edit->setVerticalScrollBarPolicy(c.Has("vscroll") ? Qt::ScrollBarAsNeeded
                                                          : Qt::ScrollBarAlwaysOff);
        if (!c.Has("hscroll")) edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        return edit;
    }
    auto* edit = new QLineEdit(c.text, parent);
    if (c.Has("password")) {
        edit->setEchoMode(QLineEdit::Password);
        // The style's own masking character, so that it can be read and given back.
        edit->setProperty(kPasswordCharProperty,
                          QString(QChar(static_cast<char16_t>(edit->style()->styleHint(
                              QStyle::SH_LineEdit_PasswordCharacter, nullptr, edit)))));
    }
    edit->setReadOnly(c.Has("readonly"));
    if (c.Has("number")) {
        // Digits only; the empty string is still accepted.
        edit->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    }
    if (c.Has("center")) edit->setAlignment(Qt::AlignCenter);
    // When a template has both flags, right alignment wins because it is set last.
    if (c.Has("right")) edit->setAlignment(Qt::AlignRight);
    return edit;
}

QWidget* MakeCombo(const ControlTemplate& c, QWidget* parent) {
    auto* combo = new ComboBox(parent);
    // Only "dropdown" combos are editable, which in turn decides whether ConnectNotifications adds
    // CBN_EDITCHANGE.
    combo->setEditable(c.Has("dropdown"));
    // Set before the items are added so that ComboAddString already inserts them in sorted order.
    combo->setProperty(kSortedProperty, c.Has("sort"));
    for (const QString& item : c.items) ComboAddString(combo, item);
    // Starts with nothing selected, however many items were added.
    combo->setCurrentIndex(-1);
    return combo;
}

}  // namespace

int ControlId(const QWidget* widget) {
    const QVariant v = widget ? widget->property(kIdProperty) : QVariant();
    // -1 for a null widget or one that never got an id.
    return v.isValid() ? v.toInt() : -1;
}

void SetControlId(QWidget* widget, int id) {
    widget->setProperty(kIdProperty, id);
}

// Drops single '&' markers and turns "&&" into one '&': "Save && &Exit" becomes "Save & Exit", and
// a trailing '&' disappears.
QString StripMnemonic(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&')) {
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('&')) {
                out += QLatin1Char('&');
                ++i;
            }
            continue;
        }
        out += text[i];
    }
    return out;
}

void ConnectNotifications(QWidget* control, int id) {
    SetControlId(control, id);
    // The first matching type decides; labels, group boxes, progress bars and the custom controls
    // get no notifications here. Each lambda uses its control as context, so the connection ends
    // when the control is destroyed.
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        QObject::connect(button, &QAbstractButton::clicked, button,
                         [button] { Notify(button, BN_CLICKED); });
    } else if (auto* line = qobject_cast<QLineEdit*>(control)) {
        // textChanged fires on programmatic setText as well, so filling an edit also sends
        // EN_CHANGE.
        QObject::connect(line, &QLineEdit::textChanged, line, [line] { Notify(line, EN_CHANGE); });
    } else if (auto* text = qobject_cast<QPlainTextEdit*>(control)) {
        QObject::connect(text, &QPlainTextEdit::textChanged, text,
                         [text] { Notify(text, EN_CHANGE); });
    } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        // activated fires only on a user choice, so setCurrentIndex from code sends no
        // CBN_SELCHANGE.
        QObject::connect(combo, &QComboBox::activated, combo,
                         [combo] { Notify(combo, CBN_SELCHANGE); });
        if (combo->isEditable()) {
            QObject::connect(combo, &QComboBox::editTextChanged, combo,
                             [combo] { Notify(combo, CBN_EDITCHANGE); });
        }
    }
}

// Adds the update and kill-focus codes for edits and combos; other widgets are left unchanged.
void ConnectEditNotifications(QWidget* control) {
    if (auto* line = qobject_cast<QLineEdit*>(control)) {
        QObject::connect(line, &QLineEdit::textChanged, line, [line] { Notify(line, EN_UPDATE); });
        line->installEventFilter(new KillFocusWatch(line, EN_KILLFOCUS));
    } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        // One watch serves both the combo and its inner edit, so focus moving between the two
        // counts as staying inside the control.
        auto* watch = new KillFocusWatch(combo, CBN_KILLFOCUS);
        combo->installEventFilter(watch);
        if (QLineEdit* edit = combo->lineEdit()) {
            edit->installEventFilter(watch);
            // textEdited fires only on user typing, so CBN_EDITUPDATE never follows programmatic
            // text.
            QObject::connect(edit, &QLineEdit::textEdited, combo,
                             [combo] { Notify(combo, CBN_EDITUPDATE); });
        }
    }
}

void SetPasswordChar(QLineEdit* edit, QChar mask) {
    // A style sheet is parsed and a style made for the edit each time one is set: a page that
    // sets the same mask again on every fill keeps the one it has.
    const QVariant current = edit->property(kPasswordCharProperty);
    // Nothing changes when the edit already matches: for a null mask, normal echo with no property
    // and no style sheet; otherwise, the same stored mask and password echo.
    if (mask.isNull()
            ? !current.isValid() && edit->echoMode() == QLineEdit::Normal &&
                  edit->styleSheet().isEmpty()
            : current.toString() == QString(mask) && edit->echoMode() == QLineEdit::Password) {
        return;
    }
    edit->setProperty(kPasswordCharProperty, mask.isNull() ? QVariant() : QVariant(QString(mask)));
    if (mask.isNull()) {
        edit->setEchoMode(QLineEdit::Normal);
        // Clearing the mask removes the edit's whole style sheet.
        edit->setStyleSheet(QString());
        return;
    }
    // The character is given by its code point, so '*' becomes "lineedit-password-character: 42;".
    edit->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: %1; }")
                            .arg(static_cast<int>(mask.unicode())));
    edit->setEchoMode(QLineEdit::Password);
}

QChar GetPasswordChar(const QLineEdit* edit) {
    const QString mask = edit->property(kPasswordCharProperty).toString();
    // A null QChar whenever the edit is not in password mode or no mask was recorded.
    return edit->echoMode() == QLineEdit::Password && !mask.isEmpty() ? mask[0] : QChar();
}

QWidget* CreateControl(const ControlTemplate& c, QWidget* parent) {
    QWidget* w = nullptr;
    // Dispatches on the class name; an unknown class returns nullptr before anything is created or
    // connected.
    if (c.cls == "button" || c.cls == "defbutton") {
        auto* button = new QPushButton(c.text, parent);
        // autoDefault is off so that only the "defbutton" button reacts to Enter as the default.
        button->setAutoDefault(false);
        button->setDefault(c.cls == "defbutton");
        w = button;
    } else if (c.cls == "checkbox") {
        w = new QCheckBox(c.text, parent);
    } else if (c.cls == "radio") {
        // Auto-exclusive keeps the radio-button role for assistive technology; a dialog's button
        // groups, made as its template says, take over the exclusivity.
        w = new QRadioButton(c.text, parent);
    } else if (c.cls == "groupbox") {
        w = new QGroupBox(StripMnemonic(c.text), parent);
        // Transparent to the mouse, so clicks on the frame's area reach the controls under it.
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
    } else if (c.cls == "static") {
        // Path labels elide instead of wrapping; see PathLabel::paintEvent.
        QLabel* label = c.Has("pathellipsis") ? new PathLabel(parent) : new QLabel(parent);
        label->setText(StripMnemonic(c.text));
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(StaticAlignment(c));
        label->setWordWrap(!c.Has("pathellipsis") && !c.Has("simple"));
        if (c.Has("sunken")) label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        w = label;
    } else if (c.cls == "edit") {
        w = MakeEdit(c, parent);
    } else if (c.cls == "combo") {
        w = MakeCombo(c, parent);
    } else if (c.cls == "tab") {
        w = new TabCtrl(parent);
    } else if (c.cls == "listview") {
        w = new ListCtrl(parent);
    } else if (c.cls == "progress") {
        auto* bar = new QProgressBar(parent);
        bar->setTextVisible(false);
        bar->setRange(0, 100);
        bar->setValue(0);
        w = bar;
    } else if (c.cls == "icon") {  // the text names an image resource ("ICON", number)
        auto* image = new QLabel(parent);
        QPixmap pixmap;
        // When the resource is missing or does not decode, the pixmap stays null and the label
        // shows nothing.
        pixmap.loadFromData(Resources::Instance().FindBinary("ICON", c.text.toInt()));
        image->setPixmap(pixmap);
        image->setAccessibleName(QStringLiteral("icon"));
        w = image;
    } else if (c.cls == "ipaddress") {
        w = new IPAddressCtrl(parent);
    } else {
        return nullptr;
    }
    // Runs after construction, so a combo's editability from MakeCombo is already in place when
    // its signals are chosen.
    ConnectNotifications(w, c.id);
    if (c.Has("disabled")) w->setEnabled(false);
    if (c.Has("hidden")) w->setVisible(false);
    // Static texts and frames never take the focus.
    if (qobject_cast<QLabel*>(w) || qobject_cast<QGroupBox*>(w)) w->setFocusPolicy(Qt::NoFocus);
    return w;
}

bool NamedByStaticText(const std::string& cls) {
    // The classes whose accessible name comes from the static text placed in front of them.
    return cls == "edit" || cls == "combo" || cls == "listview" || cls == "ipaddress";
}

void NameByStaticText(QLabel* label, const QString& text, QWidget* control) {
    // With a buddy, QLabel shows the mnemonic underlined and hides the single ampersands.
    if (text.contains(QLatin1Char('&'))) label->setText(text);
    control->setAccessibleName(StripMnemonic(text).trimmed());
    // An address control takes the focus in its first field, which then carries the name too.
    QWidget* focus = control;
    if (auto* address = dynamic_cast<IPAddressCtrl*>(control)) {
        focus = address->Field(0);
        focus->setAccessibleName(StripMnemonic(text).trimmed());
    }
    // The mnemonic then moves the focus to the control, or to the first field of an address
    // control.
    label->setBuddy(focus);
}

void PathLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect r = contentsRect();
    // Middle elision keeps both ends of a long path visible: the start of the directory and the
    // file name.
    p.drawText(r, static_cast<int>(alignment()),
               fontMetrics().elidedText(text(), Qt::ElideMiddle, r.width()));
}

int ComboAddString(QComboBox* combo, const QString& text) {
    int index = combo->count();
    // Sorted combos insert after the last item that compares less than or equal, ignoring case, so
    // equal texts keep their insertion order. With "apple" and "Cherry", "banana" goes in at index
    // 1.
    if (combo->property(kSortedProperty).toBool()) {
        index = 0;
        while (index < combo->count() &&
               QString::compare(combo->itemText(index), text, Qt::CaseInsensitive) <= 0) {
            ++index;
        }
    }
    const int current = combo->currentIndex();
    combo->insertItem(index, text);
    // QComboBox selects the first item added to an empty list; this resets that, so adding never
    // creates a selection.
    if (current < 0) combo->setCurrentIndex(-1);  // adding never selects
    return index;
}

// Returns the first whole-text, case-insensitive match, or -1.
int ComboFindStringExact(const QComboBox* combo, const QString& text) {
    for (int i = 0; i < combo->count(); ++i) {
        if (QString::compare(combo->itemText(i), text, Qt::CaseInsensitive) == 0) return i;
    }
    return -1;
}

int ComboSelectString(QComboBox* combo, int startAfter, const QString& prefix) {
    const int count = combo->count();
    // The search starts after startAfter and wraps around; -1 or an out-of-range value starts at
    // 0. With 5 items and startAfter 3, it checks 4, 0, 1, 2, 3.
    const int first = startAfter >= 0 && startAfter < count ? startAfter + 1 : 0;
    for (int n = 0; n < count; ++n) {
        const int i = (first + n) % count;
        if (combo->itemText(i).startsWith(prefix, Qt::CaseInsensitive)) {
            // Signals are blocked, so selecting by prefix sends no change notification; an empty
            // prefix matches the first item checked, and an empty combo returns -1.
            const QSignalBlocker quiet(combo);
            combo->setCurrentIndex(i);
            return i;
        }
    }
    return -1;
}

void ComboSetItemData(QComboBox* combo, int index, std::uintptr_t data) {
    // Stored as qulonglong in the default user role; ComboGetItemData gets 0 for an item without
    // data.
    combo->setItemData(index, QVariant::fromValue<qulonglong>(data));
}

std::uintptr_t ComboGetItemData(const QComboBox* combo, int index) {
    return static_cast<std::uintptr_t>(combo->itemData(index).toULongLong());
}

namespace {

// Keeps a drop-down list that a program opened while the button of a click was still down (a
// click on another control that opens the list as its answer) open when that button comes up: the
// list closes on a press outside it, not on the release that belongs to the press before it. Qt's
// list takes any release outside it for a click away unless the combo itself opened the list from
// its own press. The watch ends with the first press or release that reaches the list, or when
// the list closes.
class OpeningReleaseWatch final : public QObject {
  public:
    // Goes with the list at the latest.
    explicit OpeningReleaseWatch(QWidget* popup) : QObject(popup), popup_(popup) {
        // The application-wide filter sees the mouse events of every object, and the filter on the
        // list sees its Hide.
        QCoreApplication::instance()->installEventFilter(this);
        popup->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        // Once the list is gone, the watch only schedules its own deletion.
        if (popup_.isNull()) {
            deleteLater();
            return false;
        }
        switch (event->type()) {
            case QEvent::Hide:
                if (watched == popup_) End();
                return false;
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
                if (InPopup(watched)) End();
                return false;
            case QEvent::MouseButtonRelease:
                if (!InPopup(watched)) return false;
                End();
                // Swallowing the release that reaches the list keeps Qt from reading it as a click
                // away that closes the list.
                return true;
            default:
                return false;
        }
    }

  private:
    bool InPopup(QObject* watched) const {
        auto* w = qobject_cast<QWidget*>(watched);
        return w != nullptr && w->window() == popup_;
    }
    void End() {
        QCoreApplication::instance()->removeEventFilter(this);
        if (!popup_.isNull()) popup_->removeEventFilter(this);
        // With popup_ null, any event that arrives before the deferred deletion only asks for
        // deletion again.
        popup_ = nullptr;
        deleteLater();
    }

    QPointer<QWidget> popup_;
};

}  // namespace

void ComboShowDropDown(QComboBox* combo, bool shown) {
    if (!shown) {
        combo->hidePopup();
        return;
    }
    // The list opens with the entry that the edit shows as its selection, as the platform's list
    // does; Qt would take the edit's focus moving into the list for a choice of that entry.
    if (const QLineEdit* edit = combo->lineEdit()) {
        // The entry must match the edit's text exactly, case included; the selection is changed
        // with signals blocked, so no notification goes out.
        const int entry = combo->findText(edit->text(), Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (entry >= 0 && entry != combo->currentIndex()) {
            const QSignalBlocker quiet(combo);
            combo->setCurrentIndex(entry);
        }
    }
    // The button state is captured before showPopup, because opening the list changes where the
    // mouse events go.
    const bool buttonDown = QGuiApplication::mouseButtons() != Qt::NoButton;
    combo->showPopup();
    QWidget* popup = combo->view() != nullptr ? combo->view()->window() : nullptr;
    // The watch is needed only when the list opened as a separate, visible window while a button
    // was down.
    if (buttonDown && popup != nullptr && popup != combo->window() && popup->isVisible()) {
        new OpeningReleaseWatch(popup);
    }
}

void ComboBox::showPopup() {
    // CBN_DROPDOWN precedes every opening of the list, whether by the user or by
    // ComboShowDropDown.
    Notify(this, CBN_DROPDOWN);
    QComboBox::showPopup();
}

// ---- TabCtrl

TabCtrl::TabCtrl(QWidget* parent) : QWidget(parent), bar_(new QTabBar(this)) {
    // The tab bar draws no base line; paintEvent draws the frame below it.
    bar_->setDrawBase(false);
    bar_->setExpanding(false);
    QObject::connect(bar_, &QTabBar::currentChanged, this, [this](int) {
        // quiet_ is set around programmatic changes, so only a user's tab change sends
        // TCN_SELCHANGE.
        if (quiet_) return;
        MessageTarget* owner = MessageTarget::Owning(parentWidget());
        if (owner == nullptr) return;
        NotifyHeader header{nullptr, ControlId(this), TCN_SELCHANGE};
        // The header lives on the stack and is valid only for the duration of SendMessage.
        owner->SendMessage(WM_NOTIFY, static_cast<WPARAM>(header.idFrom),
                           reinterpret_cast<LPARAM>(&header));
    });
}

int TabCtrl::InsertItem(int index, const QString& text) {
    quiet_ = true;
    // Inserting into an empty bar makes the new tab current, which emits currentChanged; quiet_
    // keeps that from notifying.
    const int at = bar_->insertTab(index, StripMnemonic(text));
    quiet_ = false;
    // The bar keeps the full width and its preferred height.
    bar_->resize(width(), bar_->sizeHint().height());
    return at;
}

void TabCtrl::DeleteAllItems() {
    quiet_ = true;
    while (bar_->count() > 0) bar_->removeTab(0);
    quiet_ = false;
}

void TabCtrl::SetCurSel(int index) {
    quiet_ = true;
    bar_->setCurrentIndex(index);
    quiet_ = false;
}

QRect TabCtrl::ClientRect() const {
    // The whole widget, tab bar area included.
    return rect();
}

void TabCtrl::resizeEvent(QResizeEvent*) {
    bar_->resize(width(), bar_->sizeHint().height());
}

void TabCtrl::paintEvent(QPaintEvent*) {
    QStylePainter p(this);
    QStyleOptionTabWidgetFrame option;
    option.initFrom(this);
    // The frame starts below the tab bar, or at the very top when there are no tabs.
    const int top = bar_->count() > 0 ? bar_->sizeHint().height() : 0;
    option.rect = rect().adjusted(0, top, 0, 0);
    p.drawPrimitive(QStyle::PE_FrameTabWidget, option);
}

// ---- ListCtrl

ListCtrl::ListCtrl(QWidget* parent) : ScrollWindow<QTreeWidget>(parent) {
    // Configured as a flat list of rows with single selection and no expandable items.
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setItemsExpandable(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setAllColumnsShowFocus(true);
    // Starts without columns; InsertColumn adds them.
    setColumnCount(0);
    header()->setSectionsMovable(true);
    header()->setSectionsClickable(true);
    header()->setStretchLastSection(false);
    QObject::connect(header(), &QHeaderView::sectionClicked, this,
                     [this](int column) { NotifyOwner(LVN_COLUMNCLICK, -1, column); });
}

void ListCtrl::NotifyOwner(int code, int item, int subItem) {
    MessageTarget* owner = MessageTarget::Owning(parentWidget());
    if (owner == nullptr) return;
    // The notification lives on the stack and is valid only for the duration of SendMessage.
    ListNotify notify{{this, ControlId(this), code}, item, subItem};
    owner->SendMessage(WM_NOTIFY, static_cast<WPARAM>(notify.hdr.idFrom),
                       reinterpret_cast<LPARAM>(&notify));
}

LRESULT ListCtrl::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_LBUTTONUP) {
        // Default handling runs first, so the selection is up to date when NM_CLICK reports the
        // row under the point, or -1 when there is none.
        const LRESULT result = DefWindowProc(msg, wParam, lParam);
        NotifyOwner(NM_CLICK, HitTest(QPoint(XFromLParam(lParam), YFromLParam(lParam))), 0);
        return result;
    }
    return ScrollWindow<QTreeWidget>::WindowProc(msg, wParam, lParam);
}

QString ListCtrl::GetColumnText(int index) const {
    return index >= 0 && index < columnCount() ? headerItem()->text(index) : QString();
}

int ListCtrl::InsertColumn(int index, const QString& heading, int width, Qt::Alignment alignment) {
    const int count = columnCount();
    // An out-of-range index appends the column at the end.
    if (index < 0 || index > count) index = count;
    // The new column is shown at its index; the others keep their order.
    std::vector<int> order;
    // Logical columns at or after index move up by one, and the new column takes visual position
    // index. Order [2,0,1] with index 1 becomes [3,0,2], then [3,1,0,2].
    for (const int column : GetColumnOrder())
        order.push_back(column >= index ? column + 1 : column);
    order.insert(order.begin() + std::min<int>(index, static_cast<int>(order.size())), index);
    QTreeWidgetItem* head = headerItem();
    QStringList texts;
    std::vector<Qt::Alignment> aligns;
    std::vector<int> widths;
    // Headings, alignments and widths are captured before the column count and labels change, then
    // reapplied with the new column spliced in.
    for (int i = 0; i < count; ++i) {
        texts << head->text(i);
        aligns.push_back(Qt::Alignment(head->textAlignment(i)));
        widths.push_back(columnWidth(i));
    }
    texts.insert(index, heading);
    aligns.insert(aligns.begin() + index, alignment);
    widths.insert(widths.begin() + index, width);
    setColumnCount(count + 1);
    for (int row = 0; row < topLevelItemCount(); ++row) {
        QTreeWidgetItem* item = topLevelItem(row);
        // Cells shift right starting from the end, so no text is overwritten before it has been
        // moved.
        for (int col = count; col > index; --col) item->setText(col, item->text(col - 1));
        item->setText(index, QString());
    }
    setHeaderLabels(texts);
    for (int i = 0; i <= count; ++i) {
        head->setTextAlignment(i, aligns[static_cast<size_t>(i)]);
        setColumnWidth(i, widths[static_cast<size_t>(i)]);
    }
    // Restores the computed visual order, new column included.
    SetColumnOrder(order);
    return index;
}

bool ListCtrl::DeleteColumn(int index) {
    const int count = columnCount();
    // An out-of-range index changes nothing and returns false.
    if (index < 0 || index >= count) return false;
    std::vector<int> order;
    for (const int column : GetColumnOrder()) {
        // The deleted column leaves the order, and the columns above it move down by one.
        if (column != index) order.push_back(column > index ? column - 1 : column);
    }
    QTreeWidgetItem* head = headerItem();
    QStringList texts;
    std::vector<int> widths;
    for (int i = 0; i < count; ++i) {
        if (i == index) continue;
        texts << head->text(i);
        widths.push_back(columnWidth(i));
    }
    for (int row = 0; row < topLevelItemCount(); ++row) {
        QTreeWidgetItem* item = topLevelItem(row);
        // Cells shift left onto the deleted column; setColumnCount then drops the last, now
        // duplicate, column.
        for (int col = index; col + 1 < count; ++col) item->setText(col, item->text(col + 1));
    }
    setColumnCount(count - 1);
    setHeaderLabels(texts);
    for (int i = 0; i < count - 1; ++i) setColumnWidth(i, widths[static_cast<size_t>(i)]);
    SetColumnOrder(order);
    return true;
}

std::vector<int> ListCtrl::GetColumnOrder() const {
    std::vector<int> order;
    for (int visual = 0; visual < columnCount(); ++visual) {
        // Element v is the logical column shown at visual position v.
        order.push_back(header()->logicalIndex(visual));
    }
    return order;
}

void ListCtrl::SetColumnOrder(const std::vector<int>& order) {
    for (int visual = 0; visual < static_cast<int>(order.size()); ++visual) {
        const int from = header()->visualIndex(order[static_cast<size_t>(visual)]);
        // Moves each column into place from left to right; positions already filled are never
        // disturbed, and an invalid logical index (visualIndex -1) is skipped.
        if (from >= 0) header()->moveSection(from, visual);
    }
}

int ListCtrl::InsertItem(int index, const QString& text) {
    const int count = topLevelItemCount();
    // An out-of-range index appends the row; the return value is where the row went.
    if (index < 0 || index > count) index = count;
    auto* item = new QTreeWidgetItem;
    item->setText(0, text);
    for (int col = 0; col < columnCount(); ++col) {
        // Each cell takes the alignment of its column's heading.
        item->setTextAlignment(col, Qt::Alignment(headerItem()->textAlignment(col)));
    }
    insertTopLevelItem(index, item);
    return index;
}

bool ListCtrl::SetItemText(int item, int column, const QString& text) {
    QTreeWidgetItem* row = topLevelItem(item);
    // False for a missing row or an out-of-range column.
    if (row == nullptr || column < 0 || column >= columnCount()) return false;
    row->setText(column, text);
    return true;
}

QString ListCtrl::GetItemText(int item, int column) const {
    const QTreeWidgetItem* row = topLevelItem(item);
    return row ? row->text(column) : QString();
}

bool ListCtrl::DeleteItem(int item) {
    QTreeWidgetItem* row = takeTopLevelItem(item);
    // takeTopLevelItem gives null for an out-of-range index, and deleting null does nothing, so
    // the result only reports whether a row existed.
    delete row;
    return row != nullptr;
}

void ListCtrl::SetItemData(int item, std::uintptr_t value) {
    if (QTreeWidgetItem* row = topLevelItem(item)) {
        // Kept in column 0 under Qt::UserRole; GetItemData returns 0 for a missing row or one
        // without data.
        row->setData(0, Qt::UserRole, QVariant::fromValue<qulonglong>(value));
    }
}

std::uintptr_t ListCtrl::GetItemData(int item) const {
    const QTreeWidgetItem* row = topLevelItem(item);
    return row ? static_cast<std::uintptr_t>(row->data(0, Qt::UserRole).toULongLong()) : 0;
}

int ListCtrl::GetFirstSelected() const {
    int first = -1;
    // selectedItems is not in row order, so the lowest index is searched for; -1 when nothing is
    // selected.
    for (QTreeWidgetItem* item : selectedItems()) {
        const int index = indexOfTopLevelItem(item);
        if (index >= 0 && (first < 0 || index < first)) first = index;
    }
    return first;
}

void ListCtrl::SetSelected(int item, bool selected) {
    if (QTreeWidgetItem* row = topLevelItem(item)) row->setSelected(selected);
}

int ListCtrl::HitTest(const QPoint& viewportPoint) const {
    QTreeWidgetItem* item = itemAt(viewportPoint);
    return item ? indexOfTopLevelItem(item) : -1;
}

// ---- IPAddressCtrl

IPAddressCtrl::IPAddressCtrl(QWidget* parent) : QWidget(parent) {
    // A single validator, shared by all four fields, limits each field to 0..255.
    auto* validator = new QIntValidator(0, 255, this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 1, 2, 1);
    row->setSpacing(0);
    for (QLineEdit*& field : fields_) {
        // A dot label separates consecutive fields; there is none before the first.
        if (&field != &fields_[0]) row->addWidget(new QLabel(QStringLiteral("."), this));
        field = new QLineEdit(this);
        row->addWidget(field, 1);
        field->setValidator(validator);
        SetEditLimit(field, 3);
        field->setAlignment(Qt::AlignCenter);
        field->setFrame(false);
        // A change in any field is reported as EN_CHANGE from the address control itself.
        QObject::connect(field, &QLineEdit::textChanged, this, [this] { Notify(this, EN_CHANGE); });
    }
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    setFocusProxy(fields_[0]);  // focusing the control puts the caret into its first field
}

int IPAddressCtrl::GetAddress(std::uint32_t& address) const {
    address = 0;
    int filled = 0;
    for (int i = 0; i < 4; ++i) {
        const QString text = fields_[i]->text();
        if (!text.isEmpty()) ++filled;
        // Empty fields count as 0, and the first field fills the highest byte: "192", "168", "",
        // "5" gives 0xC0A80005 and a return of 3.
        address = (address << 8) | (text.toUInt() & 0xFFu);
    }
    return filled;
}

void IPAddressCtrl::SetAddress(std::uint32_t address) {
    for (int i = 0; i < 4; ++i) {
        // Highest byte first: 0xC0A80001 fills the fields "192", "168", "0", "1". Each field whose
        // text changes sends its own EN_CHANGE.
        fields_[i]->setText(QString::number((address >> (24 - 8 * i)) & 0xFFu));
    }
}

void IPAddressCtrl::ClearAddress() {
    for (QLineEdit* field : fields_) field->clear();
}

bool IPAddressCtrl::IsBlank() const {
    for (QLineEdit* field : fields_) {
        // Blank only when all four fields are empty; a "0" counts as filled.
        if (!field->text().isEmpty()) return false;
    }
    return true;
}

}  // namespace platform
