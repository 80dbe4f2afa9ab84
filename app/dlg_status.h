#pragma once
// The status window: the device's product, packageware, uptime and addresses read again and
// again from the library, and below them the device's answer to its status command (its quick
// command 0) on console channel 0. Copy status puts both texts on the clipboard.

#include <QFont>
#include <QPlainTextEdit>
#include <QStringDecoder>

#include "app/device_tool_dialog.h"

namespace mxbeacon {

class CDlgStatus : public CDeviceToolDialog {
  public:
    static constexpr int kTemplate = 150;
    static constexpr int kCopyStatus = 1058;
    static constexpr int kStatusText = 1065;
    static constexpr int kConsoleText = 1066;
    static constexpr int kChannel = 0;
    // Replies shown together in one cycle.
    static constexpr int kRepliesPerCycle = 3;

    explicit CDlgStatus(QWidget* owner = nullptr);

  protected:
    bool OnInitDialog() override;
    platform::LRESULT WindowProc(platform::UINT msg, platform::WPARAM wParam,
                                 platform::LPARAM lParam) override;
    bool PreTranslateMessage(const platform::Msg& msg) override;
    void OnDeviceText(const char* text, int kind) override;
    void OnTimer(std::uintptr_t id) override;
    void OnSize(int cx, int cy) override;

  private:
    void LayoutStatus(int cx, int cy);
    void RefreshStatus();
    void OnCopyStatus();

    QPlainTextEdit* m_editStatus = nullptr;
    QPlainTextEdit* m_editConsole = nullptr;
    QFont m_font;
    char m_szStatusCommand[33] = {};
    int m_nReplyCount = 0;
    QString m_strStatus;
    QString m_strConsole;
    QStringDecoder m_decodeReply{QStringDecoder::Utf8};
};

// The upper text of the status window from the library's status getters.
QString ComposeStatusText();

}  // namespace mxbeacon
