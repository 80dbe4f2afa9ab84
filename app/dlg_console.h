#pragma once
// The console window: the device's output and the replies of its console channel 1 in the
// Output view, its firmware log in the FW Log view, typed commands with a history, the device's
// eight quick commands, and a capture of the Output view into a text file.

#include <QLineEdit>
#include <QStringDecoder>
#include <QStringList>

#include "app/device_tool_dialog.h"
#include "platform/ui/controls.h"
#include "shared/controls/edit_log.h"

namespace mxbeacon {

// One of the device's quick commands: the button's name and the line it sends (8-bit texts).
struct QuickCommand {
    char name[32];
    char line[32];
};
static_assert(sizeof(QuickCommand) == 64);

class CDlgConsole : public CDeviceToolDialog {
  public:
    static constexpr int kTemplate = 151;
    static constexpr int kCommand = 1001;
    static constexpr int kClearOutput = 1066;
    static constexpr int kSaveOutput = 1067;
    static constexpr int kCaptureSize = 1068;
    static constexpr int kTabs = 1069;
    static constexpr int kTimestamp = 1072;
    static constexpr int kSend = 1073;
    static constexpr int kQuickFirst = 1074;
    static constexpr int kQuickCount = 8;
    static constexpr int kAutoScroll = 1082;
    static constexpr int kChannel = 1;
    static constexpr int kCommandLimit = 62;
    // Bytes a command may have in the device's encoding, and the buffer it is converted into.
    static constexpr int kLongCommand = 64;
    static constexpr int kSendBuffer = 128;

    explicit CDlgConsole(QWidget* owner = nullptr);

    CEditLog& OutputView() { return m_logOutput; }
    CEditLog& FirmwareView() { return m_logFirmware; }
    bool IsCapturing() const { return m_bCapturing != 0; }
    const QString& CaptureFile() const { return m_strCaptureFile; }
    const QStringList& History() const { return m_listHistory; }

  protected:
    bool OnInitDialog() override;
    platform::LRESULT WindowProc(platform::UINT msg, platform::WPARAM wParam,
                                 platform::LPARAM lParam) override;
    bool PreTranslateMessage(const platform::Msg& msg) override;
    void OnDeviceText(const char* text, int kind) override;
    void OnTimer(std::uintptr_t id) override;
    void OnSize(int cx, int cy) override;
    void OnIdleExpired() override;
    bool IdleTimeoutPaused() const override { return m_bCapturing != 0; }

  private:
    void LayoutConsole(int cx, int cy);
    void LoadQuickCommands();
    void EnableCommandControls(int tab);
    void OnSendCommand();
    void ShowHistoryEntry();
    void QueueQuickCommand(int index);
    void SendQueuedCommand();
    void AppendConsoleOutput(const QString& text);
    void OnSaveOutput();
    void OnTabChanged();

    CEditLog m_logOutput;
    CEditLog m_logFirmware;
    QString m_strCaptureFile;
    QLineEdit* m_editCommand = nullptr;
    platform::TabCtrl* m_tabLogs = nullptr;
    std::uint8_t m_bCapturing = 0;
    int m_nHistoryIndex = -1;
    QStringList m_listHistory;
    QStringList m_listSendQueue;
    QuickCommand m_QuickCommands[kQuickCount] = {};
    // One decoder per kind of text, so a character split between two texts stays whole.
    QStringDecoder m_decodeOutput{QStringDecoder::Utf8};
    QStringDecoder m_decodeFirmware{QStringDecoder::Utf8};
    QStringDecoder m_decodeReply{QStringDecoder::Utf8};
};

}  // namespace mxbeacon
