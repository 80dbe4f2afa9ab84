#pragma once
// The General tab page: the device's comment and, below it, the tree of the device's application
// settings, built from the application settings block after every load. Every committed edit goes
// at once into the main window's device settings block; the page's save step stores the comment
// and refuses while a row is marked invalid. Gateway models show their own variant of the page
// (settings/general_gateway.h).

#include <QLineEdit>
#include <cstdint>

#include "platform/ui/dialog.h"
#include "settings/general/item_rules.h"
#include "settings/general/numeric_rows.h"
#include "settings/proptree/prop_tree.h"
#include "shared/controls/my_list_ctrl.h"
#include "vexorlib.h"

namespace mxbeacon {

class CDlgGeneral : public platform::Dialog {
  public:
    static constexpr int kTemplate = 134;
    static constexpr int kComment = 1021;
    static constexpr int kTree = 1063;
    static constexpr int kPorts = 1010;
    static constexpr int kCommentBytes = 32;

    CDlgGeneral();
    ~CDlgGeneral() override;

    bool PreTranslateMessage(const platform::Msg& msg) override;

    // Fills the page: the comment from the record, the tree from the two blocks (the main
    // window's buffers, which the page keeps and edits in place).
    friend void LoadGeneralPage(std::uint8_t* appenv, ENVSInfo* settings, CDlgGeneral* page,
                                std::uint8_t* envs);

    // What the gateway variant (and the tests) work on.
    CPropTree& Tree() { return m_tree; }
    CMyListCtrl* PortList() const { return m_listPorts; }
    ENVSInfo* Settings() const { return m_pSettings; }
    std::uint8_t* ENVSBlock() const { return m_pENVSBlock; }
    const ItemRules& Rules() const { return m_listRules; }

  protected:
    bool OnInitDialog() override;
    platform::LRESULT WindowProc(platform::UINT msg, platform::WPARAM wParam,
                                 platform::LPARAM lParam) override;

  private:
    GeneralRowsTarget Rows();
    void OnSize(int cx, int cy);
    platform::LRESULT OnTreeNotify(int code, CPropTreeItem* item);
    void OnAPPItemChanged(CPropTreeItem* item);
    void OnAPPItemChecked(CPropTreeItem* item);
    void OnAPPItemExpanding(CPropTreeItem* item);
    void OnAPPTreeExpandAll(CPropTreeItem* item);
    int SaveGeneralPage();
    int OnListItemDblclk(int port);

    ENVSInfo* m_pSettings = nullptr;
    std::uint8_t* m_pENVSBlock = nullptr;
    std::uint8_t* m_pAPPENVBlock = nullptr;
    int m_bExpandAll = 0;
    ItemRules m_listRules;
    std::vector<CPropTreeItem*> m_valuelessRows;  // rows of this load that hold no value
    CPropTree m_tree;
    CMyListCtrl* m_listPorts = nullptr;
    QLineEdit* m_editComment = nullptr;
};

void LoadGeneralPage(std::uint8_t* appenv, ENVSInfo* settings, CDlgGeneral* page,
                     std::uint8_t* envs);

}  // namespace mxbeacon
