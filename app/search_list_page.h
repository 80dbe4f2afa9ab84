#pragma once
// What the three search pages share: the device list (control 1010) made by the page, its
// columns chosen by the user from the header's context menu and kept as a layout text such as
// "MAC:110,IP:110,Comment:120", the rows made from search records, the grey background and the
// keys a page swallows.

#include <QString>
#include <cstddef>

#include "platform/ui/dialog.h"
#include "shared/controls/my_list_ctrl.h"
#include "vexorlib.h"

namespace mxbeacon {

// Column flags of m_nColumnFlags.
inline constexpr int COLUMN_MAC = 1;
inline constexpr int COLUMN_IP = 2;
inline constexpr int COLUMN_PRODUCT = 4;
inline constexpr int COLUMN_COMMENT = 8;

// The layout of a page whose layout text is empty.
inline constexpr const char* kDefaultColumnLayout = "MAC:110,IP:110";
// A layout text fills at most this much of its 260-character field.
inline constexpr int kColumnLayoutLimit = 259;

class CSearchListPage : public platform::Dialog {
  public:
    static constexpr int kList = 1010;
    static constexpr int kColumnMenu = 131;
    // Menu 131.
    static constexpr int kMenuMac = 32777;
    static constexpr int kMenuIP = 32778;
    static constexpr int kMenuProduct = 32779;
    static constexpr int kMenuComment = 32780;
    // The label before the host edit and the port list: the room up to the field, as a word
    // such as "Port" is wider in the fonts here than in 20 pixels.
    static constexpr int kLabelWidth = 29;

    explicit CSearchListPage(int templateId) : Dialog(templateId) {}

    bool PreTranslateMessage(const platform::Msg& msg) override;

    // Builds the columns from a layout text (empty: the default layout).
    void LoadColumnLayout(const QString& layout);
    // The columns in display order as a layout text, whole tokens only.
    void SaveColumnLayout(QString& layout) const;
    // Adds the column of `flag` at the end with its width when switched on, or deletes the
    // first column (in display order) that shows it; then the rows are made again.
    void ToggleColumn(int flag, bool on);

    CMyListCtrl* m_list = nullptr;
    int m_nColumnFlags = COLUMN_MAC;

  protected:
    platform::LRESULT WindowProc(platform::UINT msg, platform::WPARAM wParam,
                                 platform::LPARAM lParam) override;

    // Makes the list: report view, single selection, movable centred headers; `border` for the
    // pages whose list is for display only.
    void CreateList(bool border);
    // Adds a row for a record with a MAC text; the row carries `recordIndex` as its item data.
    void AddRecordRow(const _NETWORK& record, std::size_t recordIndex, bool select);
    // Makes the rows again after the columns changed.
    virtual void RefillList() = 0;
    // Places the page's own controls (the list is placed by the caller).
    virtual void LayoutControls(int cx, int cy) = 0;

  private:
    void OnContextMenu(const QPoint& screenPoint);
};

// The header text of a column flag in the current language; empty for no flag.
QString ColumnHeading(int flag);

}  // namespace mxbeacon
