#pragma once
// The Remote search page: a typed host name or address with an optional port, connected to by
// the main dialog; the connected device's row below.

#include <QLineEdit>

#include "app/device_record_page.h"

namespace mxbeacon {

class CDlgRemote : public CDeviceRecordPage {
  public:
    static constexpr int kTemplate = 130;
    static constexpr int kLabel = 1090;
    static constexpr int kHost = 1088;
    static constexpr int kSearch = 1006;
    static constexpr int kDefaultPort = 57457;
    static constexpr int kHostLimit = 127;  // bytes of the record's address field

    CDlgRemote() : CDeviceRecordPage(kTemplate) {}

    QLineEdit* m_editHost = nullptr;

  protected:
    bool OnInitDialog() override;
    platform::LRESULT WindowProc(platform::UINT msg, platform::WPARAM wParam,
                                 platform::LPARAM lParam) override;
    void LayoutControls(int cx, int cy) override;

  private:
    void OnTypedConnect();
};

// The port of a typed "host:port" text: the decimal number up to the next ':', 0 when it is
// missing, no number or beyond 65535.
int ParseTypedPort(const QString& text);

}  // namespace mxbeacon
