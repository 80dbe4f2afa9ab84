#pragma once
// The list of the search pages and the General page: it reports double clicks (and single
// clicks where its owner asks) to its parent, keeps the selection on clicks beside the rows and
// ignores the Up and Down keys.

#include <cstdint>

#include "platform/ui/controls.h"

namespace mxbeacon {

class CMyListCtrl : public platform::ListCtrl {
  public:
    explicit CMyListCtrl(QWidget* parent = nullptr) : platform::ListCtrl(parent) {}

    std::uint8_t m_bNotifyClick = 0;  // 1: single clicks are reported too

    bool PreTranslateMessage(const platform::Msg& msg) override;

  protected:
    platform::LRESULT WindowProc(platform::UINT msg, platform::WPARAM wParam,
                                 platform::LPARAM lParam) override;

  private:
    void ReportToParent(platform::UINT msg);
};

}  // namespace mxbeacon
