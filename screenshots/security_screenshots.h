#pragma once
// The Security page and the certificate dialogs filled with sample content, for the screenshot
// tool: no device is needed.

#include <QString>
#include <memory>

#include "platform/ui/dialog.h"

namespace mxbeacon {

// The page (135, as logged in as "admin" with the default password), the certificate text
// (137, a root certificate), the form (157; variant "client" asks for the CA files) or the
// selection (164); null for other templates.
std::unique_ptr<platform::Dialog> MakeSecurityScreenshot(int templateId, const QString& variant);

}  // namespace mxbeacon
