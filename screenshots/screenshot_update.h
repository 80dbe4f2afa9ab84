#pragma once
// The screenshot tool's views of the firmware, update and About dialogs: the dialog for a
// template, and the state it is shown in (set through the dialogs' own controls).

#include <QString>
#include <memory>

#include "platform/ui/dialog.h"

namespace mxbeacon {

// Null for other templates.
std::unique_ptr<platform::Dialog> MakeUpdateScreenshotDialog(int templateId);
// Variants: 155 "online" (default), "manual", "transfer"; 152 "checking" (default), "progress".
void ShowUpdateScreenshotState(platform::Dialog& dialog, const QString& variant);

}  // namespace mxbeacon
