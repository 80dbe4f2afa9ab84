#include "shared/controls/edit_log.h"

#include <QFontDatabase>

#include "platform/ui/clock.h"
#include "platform/ui/text_edit.h"

namespace mxbeacon {

using namespace platform;

namespace {

QString TimeStamp() {
    const QTime t = LocalDateTime().time();
    return QStringLiteral("[%1:%2:%3] ")
        .arg(t.hour(), 2, 10, QLatin1Char('0'))
        .arg(t.minute(), 2, 10, QLatin1Char('0'))
        .arg(t.second(), 2, 10, QLatin1Char('0'));
}

}  // namespace

QString NormalizeLineEnds(const QString& text) {
    QString out;
    out.reserve(text.size() + text.size() / 8);
    for (const QChar c : text) {
        if (c == QLatin1Char('\n')) continue;
        out += c;
        if (c == QLatin1Char('\r')) out += QLatin1Char('\n');
    }
    return out;
}

CEditLog::CEditLog(QWidget* parent) : Window<QPlainTextEdit>(parent) {
    setReadOnly(true);
    setUndoRedoEnabled(false);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
}

LRESULT CEditLog::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_CREATE) {
        // The desktop's fixed-pitch face; Hangul comes from the fallback fonts.
        m_font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        m_font.setPixelSize(12);
        m_font.setWeight(QFont::Normal);
        setFont(m_font);
        return 0;
    }
    return Window<QPlainTextEdit>::WindowProc(msg, wParam, lParam);
}

bool CEditLog::PreTranslateMessage(const Msg& msg) {
    if (msg.message == WM_KEYDOWN && (msg.keyState & MK_CONTROL) != 0) {
        if (msg.wParam == 'C') {
            copy();
            return true;
        }
        if (msg.wParam == 'A') {
            selectAll();
            return true;
        }
    }
    return Window<QPlainTextEdit>::PreTranslateMessage(msg);
}

QString CEditLog::AppendLogText(const QString& text) {
    if (text.isEmpty()) return QString();
    const bool redrawOff = isVisible();
    if (redrawOff) SetRedraw(this, false);

    int length = EditTextLength(this);
    int selStart = 0;
    int selEnd = 0;
    EditGetSel(this, selStart, selEnd);
    if (length > m_nTextLimit - kTrimMargin) {
        // Only the oldest characters go; the rest of the text is not touched.
        EditDeleteRange(this, 0, kTrimStep);
        length = EditTextLength(this);
        selStart = std::max(0, selStart - kTrimStep);
        selEnd = std::max(0, selEnd - kTrimStep);
    }

    QString appended = NormalizeLineEnds(text);
    if (m_bTimestamp) appended = StampLines(appended);

    // The view takes no more than its limit; a line break is one character in it.
    const int room = m_nTextLimit - length;
    if (room > 0) {
        QString fits = appended;
        fits.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        if (fits.size() > room) fits.truncate(room);
        EditAppendText(this, fits);
    }
    // The caret goes to the end once, after the text is in: each move lays out the view. A
    // caret that stood at the end has moved along with the text already.
    if (m_bAutoScroll) {
        const int end = EditTextLength(this);
        int caretStart = 0;
        int caretEnd = 0;
        EditGetSel(this, caretStart, caretEnd);
        if (caretStart != end || caretEnd != end) EditSetSel(this, end, end);
        EditScrollToEnd(this);
    } else {
        EditSetSel(this, selStart, selEnd);
        ensureCursorVisible();
    }

    if (redrawOff) SetRedraw(this, true);
    return appended;
}

QString CEditLog::StampLines(const QString& text) const {
    // A first line continues the view's last line unless that one is finished.
    const bool continues = EditTextLength(this) > 1 && !EditEndsWithLineBreak(this);
    QString out;
    out.reserve(text.size() + 16);
    // One reading of the clock for the whole text: the local time costs a time-zone check.
    QString stampText;
    qsizetype begin = 0;
    bool first = true;
    while (begin < text.size()) {
        const qsizetype lf = text.indexOf(QLatin1Char('\n'), begin);
        const qsizetype end = lf < 0 ? text.size() : lf + 1;
        const QStringView line = QStringView(text).mid(begin, end - begin);
        const bool last = end == text.size();
        bool stamp = true;
        if (first) {
            stamp = !continues;
        } else if (last) {
            stamp = line != QLatin1String("\r\n");
        }
        if (stamp) {
            if (stampText.isEmpty()) stampText = TimeStamp();
            out += stampText;
        }
        out += line;
        first = false;
        begin = end;
    }
    return out;
}

}  // namespace mxbeacon
