#pragma once
// A read-only multi-line view that appends device text: line ends normalised, each new line
// stamped with the local time, the oldest text dropped in steps so the view stays below its limit,
// and Ctrl+C and Ctrl+A for copying.

#include <QFont>
#include <QPlainTextEdit>
#include <QString>

#include "platform/ui/message_target.h"

namespace mxbeacon {

class CEditLog : public platform::Window<QPlainTextEdit> {
  public:
    // Characters dropped from the start at a time, and the room kept free below the limit.
    static constexpr int kTrimStep = 2048;
    static constexpr int kTrimMargin = 8192;

    explicit CEditLog(QWidget* parent = nullptr);

    // Appends `text` and returns what was appended (line ends as CR LF, stamps included); an
    // empty text appends nothing.
    QString AppendLogText(const QString& text);
    QString StampLines(const QString& text) const;

    QFont m_font;
    int m_nTextLimit = 0x80000;
    int m_bTimestamp = 1;
    int m_bAutoScroll = 1;

  protected:
    platform::LRESULT WindowProc(platform::UINT msg, platform::WPARAM wParam,
                                 platform::LPARAM lParam) override;
    bool PreTranslateMessage(const platform::Msg& msg) override;
};

// The device texts' line ends as the views keep them: every LF dropped, every CR made CR LF.
QString NormalizeLineEnds(const QString& text);

}  // namespace mxbeacon
