#pragma once
// An empty page standing in for a setting page until its own class exists.
// It offers the entry points the main dialog calls, as no-ops, and accepts every save. A page's
// own class replaces it by changing the member's type in CmxBeaconDlg; the free fill functions
// below are then overloaded by the page's own.

#include <QString>
#include <cstdint>

#include "platform/ui/dialog.h"
#include "vexorlib.h"

namespace mxbeacon {

class CPlaceholderPage : public platform::Dialog {
  public:
    explicit CPlaceholderPage(int templateId) : Dialog(templateId) {}

  protected:
    platform::LRESULT WindowProc(platform::UINT msg, platform::WPARAM wParam,
                                 platform::LPARAM lParam) override;
};

// Setting pages: fill calls after a connect or an import, and the Security page's password
// change during Save (non-zero: go on).
inline void LoadNetworkPage(CPlaceholderPage*, ENVSInfo*, std::uint8_t /*usableIPv6*/) {}
inline void LoadGeneralPage(std::uint8_t* /*appenv*/, ENVSInfo*, CPlaceholderPage*,
                            std::uint8_t* /*envs*/) {}
inline void LoadSecurityPage(CPlaceholderPage*, ENVSInfo*) {}
inline void LoadAccessFlags(ENVSInfo*, CPlaceholderPage*) {}
inline void ApplyWLANMode(CPlaceholderPage*, int /*enabled*/, int /*topology*/) {}
inline int ApplyPasswordChange(CPlaceholderPage*) {
    return 1;
}

}  // namespace mxbeacon
