/*
 * Turns menu templates into Qt menu bars and popup menus whose items send their identifier to a
 * MessageTarget as WM_COMMAND, and finds items by identifier to check or enable them. The
 * identifier is kept in each action's data, which FindMenuItem and TrackPopupMenu read back. A
 * popup's choice can come from an answer function for tests; answer functions stack, and the
 * newest is used.
 */
#include "platform/ui/menu.h"

#include "platform/ui/message_target.h"

namespace platform {
namespace {

std::function<int(QMenu&)> g_popupAnswer;

void AddItems(QMenu* into, const std::vector<MenuItemTemplate>& items, MessageTarget* target) {
    for (const MenuItemTemplate& item : items) {
        if (item.separator) {
            into->addSeparator();
        } else if (item.popup || !item.children.empty()) {
            QMenu* sub = into->addMenu(item.text);
            AddItems(sub, item.children, target);
        } else {
            QAction* action = into->addAction(item.text);
            action->setData(item.id);
            // Only items styled "checked" start as checkable; the others become checkable once
            // CheckMenuItem is called on them.
            action->setCheckable(item.styles.count("checked") != 0);
            action->setChecked(item.styles.count("checked") != 0);
            action->setEnabled(item.styles.count("grayed") == 0);
            if (target != nullptr) {
                const int id = item.id;
                // The action is the connection's context, so the connection ends with the action;
                // the target is not owned here and must outlive the menu.
                QObject::connect(action, &QAction::triggered, action, [target, id] {
                    target->SendMessage(WM_COMMAND, MakeWParam(static_cast<unsigned>(id), 0), 0);
                });
            }
        }
    }
}

}  // namespace

QMenuBar* BuildMenuBar(const MenuTemplate& menu, QWidget* parent, MessageTarget* target) {
    auto* bar = new QMenuBar(parent);
    for (const MenuItemTemplate& item : menu.items) {
        if (item.popup || !item.children.empty()) {
            QMenu* sub = bar->addMenu(item.text);
            AddItems(sub, item.children, target);
            if (target != nullptr) {
                // Only top-level submenus send WM_INITMENU, each time one opens, so the target can
                // set checks and enabled states first; nested submenus send nothing when they
                // open.
                QObject::connect(sub, &QMenu::aboutToShow, sub,
                                 [target] { target->SendMessage(WM_INITMENU, 0, 0); });
            }
        } else if (!item.separator) {
            // A plain item directly on the bar gets neither its "checked" nor its "grayed" style,
            // and a separator at this level is dropped.
            QAction* action = bar->addAction(item.text);
            action->setData(item.id);
            const int id = item.id;
            QObject::connect(action, &QAction::triggered, action, [target, id] {
                if (target)
                    target->SendMessage(WM_COMMAND, MakeWParam(static_cast<unsigned>(id), 0), 0);
            });
        }
    }
    return bar;
}

// `index` counts only the top-level submenus: with File, a separator and Edit, index 1 is Edit,
// and an index out of range gives null. The popup has no target, so its items send nothing and the
// choice comes back from TrackPopupMenu.
std::unique_ptr<QMenu> BuildPopupMenu(const MenuTemplate& menu, int index) {
    int seen = 0;
    for (const MenuItemTemplate& item : menu.items) {
        if (!(item.popup || !item.children.empty())) continue;
        if (seen++ != index) continue;
        auto popup = std::make_unique<QMenu>(item.text);
        AddItems(popup.get(), item.children, nullptr);
        return popup;
    }
    return nullptr;
}

// Depth first, so a submenu is searched before the items after it and the first match wins;
// actions without data, such as submenu titles, never match.
QAction* FindMenuItem(const QWidget* menu, int id) {
    if (menu == nullptr) return nullptr;
    for (QAction* action : menu->actions()) {
        if (action->menu() != nullptr) {
            if (QAction* found = FindMenuItem(action->menu(), id)) return found;
        } else if (!action->isSeparator() && action->data().isValid() &&
                   action->data().toInt() == id) {
            return action;
        }
    }
    return nullptr;
}

void CheckMenuItem(const QWidget* menu, int id, bool checked) {
    if (QAction* action = FindMenuItem(menu, id)) {
        action->setCheckable(true);
        action->setChecked(checked);
    }
}

void EnableMenuItem(const QWidget* menu, int id, bool enabled) {
    if (QAction* action = FindMenuItem(menu, id)) action->setEnabled(enabled);
}

int TrackPopupMenu(QMenu& menu, const QPoint& screenPoint) {
    if (g_popupAnswer) return g_popupAnswer(menu);
    QAction* chosen = menu.exec(screenPoint);
    // Dismissing the menu and choosing an item without an identifier both give 0.
    return chosen && chosen->data().isValid() ? chosen->data().toInt() : 0;
}

// The previous answer is moved out and put back by the destructor, so nested answers must end in
// the reverse order of their making.
ScopedPopupMenuAnswer::ScopedPopupMenuAnswer(std::function<int(QMenu&)> answer)
    : previous_(std::move(g_popupAnswer)) {
    g_popupAnswer = std::move(answer);
}

ScopedPopupMenuAnswer::~ScopedPopupMenuAnswer() {
    g_popupAnswer = std::move(previous_);
}

}  // namespace platform
