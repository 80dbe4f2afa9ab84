#pragma once
// The WLAN page, its Advanced dialog and the two searches filled with sample content, for the
// screenshot tool: no device is needed.

#include <QString>
#include <memory>

#include "platform/ui/dialog.h"

namespace mxbeacon {

// The page (133; variant "soft-ap"), the Advanced dialog (142), the access-point search (143;
// variant "searching" shows its animation) or the channel search (149); null for other
// templates.
std::unique_ptr<platform::Dialog> MakeWLANScreenshot(int templateId, const QString& variant);

}  // namespace mxbeacon
