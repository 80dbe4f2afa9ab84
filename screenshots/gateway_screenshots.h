#pragma once
// The serial-port dialog as the screenshot tool shows it: port 3 of a sample 16-port table.

#include <memory>

#include "platform/ui/dialog.h"

namespace mxbeacon {

// The port dialog for its template, or null for any other.
std::unique_ptr<platform::Dialog> MakeGatewayScreenshot(int templateId);

}  // namespace mxbeacon
