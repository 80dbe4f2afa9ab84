#pragma once
// Menus from templates: a window's menu bar and context menus, items by identifier.

#include <QMenu>
#include <QMenuBar>
#include <functional>
#include <memory>

#include "platform/ui/resource_script.h"

namespace platform {

class MessageTarget;

// Choosing an item sends WM_COMMAND(id) to `target`; each of its menus sends WM_INITMENU to
// `target` before it opens.
QMenuBar* BuildMenuBar(const MenuTemplate& menu, QWidget* parent, MessageTarget* target);
// The popup at `index` of a menu template, for a context menu; null when there is none.
std::unique_ptr<QMenu> BuildPopupMenu(const MenuTemplate& menu, int index);

// The item with an identifier anywhere below a menu or menu bar; null when none.
QAction* FindMenuItem(const QWidget* menu, int id);
void CheckMenuItem(const QWidget* menu, int id, bool checked);
void EnableMenuItem(const QWidget* menu, int id, bool enabled);

// Shows a context menu at a screen point and returns the chosen item's identifier, 0 when the
// menu was dismissed.
int TrackPopupMenu(QMenu& menu, const QPoint& screenPoint);

// Tests: while set, TrackPopupMenu shows nothing and returns what the answer function gives.
class ScopedPopupMenuAnswer {
  public:
    explicit ScopedPopupMenuAnswer(std::function<int(QMenu&)> answer);
    ~ScopedPopupMenuAnswer();
    ScopedPopupMenuAnswer(const ScopedPopupMenuAnswer&) = delete;
    ScopedPopupMenuAnswer& operator=(const ScopedPopupMenuAnswer&) = delete;

  private:
    std::function<int(QMenu&)> previous_;
};

}  // namespace platform
