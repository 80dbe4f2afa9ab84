#pragma once
// The property tree control: a window that lays out the row list (CPropTreeList, id 100) and the
// information pane (CPropTreeInfo, id 0xFFFF) and reports to its parent with WM_NOTIFY. The item
// bookkeeping is PropTreeModel's; this class adds the windows, the notifications, the editors'
// controls and the fonts that every tree of the process shares.

#include <QFont>

#include "platform/ui/message_target.h"
#include "settings/proptree/prop_tree_model.h"

namespace mxbeacon {

class CPropTreeList;
class CPropTreeInfo;

// Window style bit: without it the tree sends no notification.
inline constexpr unsigned TREE_STYLE_NOTIFY = 1;

// lParam of the tree's WM_NOTIFY: the layer's header, then the item concerned (or null).
struct PropTreeNotify {
    platform::NotifyHeader hdr;
    CPropTreeItem* item;
};

class CPropTree : public platform::Window<QWidget>, public PropTreeModel {
  public:
    // The string-table entries that name the tree with its list and its description pane for
    // screen readers.
    static constexpr int kStrPropertiesName = 246;
    static constexpr int kStrDescriptionName = 247;

    static constexpr int kListId = 100;
    static constexpr int kInfoId = 0xFFFF;
    static constexpr int kInfoHeight = 25;

    CPropTree();
    ~CPropTree() override;

    // Makes the window a child of `parent` with the style bits (TREE_STYLE_NOTIFY) and an id;
    // false when the children could not be made.
    bool Create(unsigned style, const QRect& rect, QWidget* parent, int id);

    CPropTreeList* List() const { return list_; }
    CPropTreeInfo* Info() const { return info_; }
    // Enables or disables the tree as WM_ENABLE does: greyed, presses and keys do nothing, the
    // wheel still scrolls.
    void EnableWindow(bool enabled) { SendMessage(platform::WM_ENABLE, enabled ? 1 : 0); }

    // The two fonts every tree shares ("Arial" 12 pixels, normal and bold); made with the first
    // tree and freed with the last.
    static const QFont& NormalFont();
    static const QFont& BoldFont();
    static int InstanceCount();

    // PropTreeModel's window side.
    std::intptr_t NotifyParent(int code, CPropTreeItem* item) override;
    bool IsTreeEnabled() const override;
    bool HasWindows() const override { return list_ != nullptr; }
    void Repaint() override;
    void InvalidateTree() override;
    void InvalidateList() override;
    void UpdateNow() override;
    void SetListFocus() override;
    std::unique_ptr<PropTreeComboEditor> CreateComboEditor(CPropTreeItem* item,
                                                           bool freeText) override;
    std::unique_ptr<PropTreeLineEditor> CreateLineEditor(CPropTreeItem* item) override;
    void ScrollRangeChanged() override;

  protected:
    platform::LRESULT WindowProc(platform::UINT msg, platform::WPARAM wParam,
                                 platform::LPARAM lParam) override;

  private:
    static void CreateTreeFonts();
    void LayOutChildren(int cx, int cy);

    CPropTreeList* list_ = nullptr;
    CPropTreeInfo* info_ = nullptr;
    unsigned style_ = 0;
    bool enabled_ = true;
    bool rangePending_ = false;  // a scroll-range update is queued for this event-loop turn
    bool destroying_ = false;
};

}  // namespace mxbeacon
