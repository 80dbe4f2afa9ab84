/*
 * Makes the tree's row list and information pane on WM_CREATE, lays them out on WM_SIZE and serves
 * PropTreeModel's window-side calls: repaints, focus, scroll range, editors and WM_NOTIFY to the
 * parent. Every tree of the process shares one pair of fonts, counted through a function-local
 * static that each constructor raises and each destructor lowers. Most of those calls check list_
 * first, so before the list exists they do nothing or answer 0 or null. Repaint queues at most one
 * scroll-range update per event-loop turn, which UpdateNow can run early.
 */
#include "settings/proptree/prop_tree.h"

#include <QTimer>
#include <optional>

#include "platform/ui/controls.h"
#include "platform/ui/fonts.h"
#include "platform/ui/resources.h"
#include "settings/proptree/prop_tree_editors.h"
#include "settings/proptree/prop_tree_list.h"

namespace mxbeacon {

using platform::LPARAM;
using platform::LRESULT;
using platform::UINT;
using platform::WPARAM;

namespace {

// The fonts every tree shares, counted over the trees of the process.
struct SharedFonts {
    int trees = 0;
    std::optional<QFont> normal;
    std::optional<QFont> bold;
};

SharedFonts& Fonts() {
    static SharedFonts fonts;
    return fonts;
}

}  // namespace

CPropTree::CPropTree() {
    // The old count is tested, so only the tree that takes it from 0 to 1 makes the fonts.
    if (Fonts().trees++ == 0) CreateTreeFonts();
    setAccessibleName(platform::ResourceString(kStrPropertiesName));
}

CPropTree::~CPropTree() {
    // The parent is going away as well: emptying the tree asks it nothing.
    destroying_ = true;
    RemoveItem(nullptr);
    nextId = 1;
    // The last tree frees both fonts; NormalFont or BoldFont make them again if asked later.
    if (--Fonts().trees == 0) {
        Fonts().normal.reset();
        Fonts().bold.reset();
    }
}

void CPropTree::CreateTreeFonts() {
    Fonts().normal = platform::MakeFont(QStringLiteral("Arial"), -12, 400);
    Fonts().bold = platform::MakeFont(QStringLiteral("Arial"), -12, 700);
}

const QFont& CPropTree::NormalFont() {
    if (!Fonts().normal) CreateTreeFonts();  // an item painted without any tree
    return *Fonts().normal;
}

const QFont& CPropTree::BoldFont() {
    if (!Fonts().bold) CreateTreeFonts();
    return *Fonts().bold;
}

int CPropTree::InstanceCount() {
    return Fonts().trees;
}

bool CPropTree::Create(unsigned style, const QRect& rect, QWidget* parent, int id) {
    style_ = style;
    WantMessages(kWantEnable | kWantSysColor);
    return CreateChild(parent, rect, id);
}

LRESULT CPropTree::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case platform::WM_CREATE: {
            auto* list = new CPropTreeList(this);
            // Returning -1 fails the window's creation; until LayOutChildren below, the list
            // covers the whole client area.
            if (!list->CreateChild(this, rect(), kListId)) {
                delete list;
                return -1;
            }
            list_ = list;
            auto* info = new CPropTreeInfo(this);
            if (!info->CreateChild(this, QRect(0, 0, width(), kInfoHeight), kInfoId)) {
                delete info;
                return -1;
            }
            info_ = info;
            LayOutChildren(width(), height());
            return 0;
        }
        case platform::WM_SIZE:
            LayOutChildren(platform::XFromLParam(lParam), platform::YFromLParam(lParam));
            return 0;
        case platform::WM_ENABLE:
            // Kept apart from the widget's own enabled state; IsTreeEnabled asks for both.
            enabled_ = wParam != 0;
            InvalidateTree();
            InvalidateList();
            return 0;
        case platform::WM_SYSCOLORCHANGE:
            InvalidateTree();
            InvalidateList();
            return DefWindowProc(msg, wParam, lParam);
        default:
            return Window<QWidget>::WindowProc(msg, wParam, lParam);
    }
}

void CPropTree::LayOutChildren(int cx, int cy) {
    SetTreeWidth(cx);
    // Example: cy = 300 gives the list rows 0 to 274 and the pane rows 275 to 299; under 25 pixels
    // the list's height is 0.
    if (list_ != nullptr) list_->setGeometry(0, 0, cx, std::max(0, cy - kInfoHeight));
    if (info_ != nullptr) info_->setGeometry(0, cy - kInfoHeight, cx, kInfoHeight);
}

std::intptr_t CPropTree::NotifyParent(int code, CPropTreeItem* item) {
    if (list_ == nullptr || destroying_ || (style_ & TREE_STYLE_NOTIFY) == 0) return 0;
    // Codes outside TREE_NOTIFY_HEADER_DBLCLK to TREE_NOTIFY_INSERTED, and the two codes listed,
    // are never sent.
    if (code < TREE_NOTIFY_HEADER_DBLCLK || code > TREE_NOTIFY_INSERTED || code == -1111 ||
        code == -1104) {
        return 0;
    }
    platform::MessageTarget* parent = platform::MessageTarget::Owning(parentWidget());
    if (parent == nullptr) return 0;
    const int id = platform::ControlId(this);
    // The record lives on this stack frame, so its address is good only during the send; the
    // parent's reply is returned as is.
    PropTreeNotify record{{this, id, code}, item};
    return parent->SendMessage(platform::WM_NOTIFY, static_cast<WPARAM>(id),
                               reinterpret_cast<LPARAM>(&record));
}

bool CPropTree::IsTreeEnabled() const {
    return enabled_ && isEnabled();
}

void CPropTree::Repaint() {
    if (list_ == nullptr || destroying_) return;
    InvalidateTree();
    InvalidateList();
    // Building a tree adds rows one by one: the range follows once per event-loop turn.
    if (rangePending_) return;
    rangePending_ = true;
    // With the tree as the timer's context, Qt drops the call if the tree is deleted first; the
    // flag check skips it when UpdateNow has already done the update.
    QTimer::singleShot(0, this, [this] {
        if (!rangePending_) return;
        rangePending_ = false;
        list_->UpdateScrollRange();
    });
}

void CPropTree::UpdateNow() {
    if (list_ == nullptr || !rangePending_) return;
    rangePending_ = false;
    list_->UpdateScrollRange();
}

void CPropTree::InvalidateTree() {
    if (list_ == nullptr) return;
    update();
    info_->update();
    // Screen readers read the focused row from the pane.
    const CPropTreeItem* focus = GetFocus();
    // With no focused row, the pane's accessible name and description are empty.
    info_->setAccessibleName(focus != nullptr ? focus->label : QString());
    info_->setAccessibleDescription(focus != nullptr ? focus->description : QString());
}

void CPropTree::InvalidateList() {
    if (list_ != nullptr) list_->update();
}

void CPropTree::SetListFocus() {
    if (list_ != nullptr) list_->setFocus(Qt::OtherFocusReason);
}

void CPropTree::ScrollRangeChanged() {
    if (list_ == nullptr) return;
    platform::ScrollInfo info;
    info.nMax = ScrollMax();
    info.nPage = ScrollPage();
    info.nPos = GetScrollPos();
    list_->ScrollBar().SetScrollInfo(info);
}

std::unique_ptr<PropTreeComboEditor> CPropTree::CreateComboEditor(CPropTreeItem* item,
                                                                  bool freeText) {
    // Null without windows or for an item of another kind; the item then works on its own value.
    auto* combo = dynamic_cast<CPropTreeItemCombo*>(item);
    if (list_ == nullptr || combo == nullptr) return nullptr;
    return MakeComboEditor(list_, combo, freeText);
}

std::unique_ptr<PropTreeLineEditor> CPropTree::CreateLineEditor(CPropTreeItem* item) {
    auto* edit = dynamic_cast<CPropTreeItemEdit*>(item);
    if (list_ == nullptr || edit == nullptr) return nullptr;
    return MakeLineEditor(list_, edit);
}

}  // namespace mxbeacon
