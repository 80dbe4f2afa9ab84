/*
 * Builds the serial-port settings dialog for a screenshot. For that dialog's template it fills the
 * shared port table with sixteen alike ports and opens the dialog on the third port; for any other
 * template it returns null.
 */
#include "screenshots/gateway_screenshots.h"

#include <QString>

#include "settings/gateway/dlg_tty.h"
#include "settings/gateway/port_texts.h"

namespace mxbeacon {

std::unique_ptr<platform::Dialog> MakeGatewayScreenshot(int templateId) {
    if (templateId != CDlgTTY::kTemplate) return nullptr;
    constexpr int kPorts = 16;
    GatewayPortCount = kPorts;
    GatewayPortTable = std::make_unique<TTYPortRecord[]>(kPorts);
    for (int i = 0; i < kPorts; ++i) {
        TTYPortRecord& port = GatewayPortTable[static_cast<std::size_t>(i)];
        port.baud = 115200;
        port.lineFormat = 3u << 2;  // no parity, 8 data bits, 1 stop bit
        port.options = 1;
        port.tcpPort = static_cast<std::uint16_t>(4001 + i);
        port.timeoutMinutes = 30;
        SetPortDescription(port, QStringLiteral("Line %1").arg(i + 1));
    }
    auto dlg = std::make_unique<CDlgTTY>();
    dlg->m_nPortIndex = 2;
    return dlg;
}

}  // namespace mxbeacon
