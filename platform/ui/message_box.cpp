/*
 * Shows a modal message box built from the classic type and icon bits and returns the classic
 * result code for the button chosen. Button labels are English or Korean depending on the language
 * argument. While a ScopedMessageBoxAnswers exists, no box is shown: the call is recorded and
 * answered from that object's queue. Nested answer scopes stack through a global pointer that each
 * scope saves and restores.
 */
#include "platform/ui/message_box.h"

#include <QMessageBox>
#include <QPushButton>

#include "platform/ui/resources.h"
#include "platform/ui/ui_messages.h"

namespace platform {
namespace {

// The innermost live answer scope, or null when boxes are really shown.
ScopedMessageBoxAnswers* g_messageBoxAnswers = nullptr;

struct ButtonSpec {
    int result;
    const char* english;
    const char* korean;
};

// Type bits the switch does not know, MB_OK included, give a lone OK button. The first button
// listed becomes the default and answers an empty test queue.
std::vector<ButtonSpec> ButtonsFor(unsigned flags) {
    static const ButtonSpec kOk{IDOK, "OK", "확인"};
    static const ButtonSpec kCancel{IDCANCEL, "Cancel", "취소"};
    static const ButtonSpec kYes{IDYES, "&Yes", "예(&Y)"};
    static const ButtonSpec kNo{IDNO, "&No", "아니요(&N)"};
    static const ButtonSpec kRetry{IDRETRY, "&Retry", "다시 시도(&R)"};
    switch (flags & MB_TYPEMASK) {
        case MB_OKCANCEL:
            return {kOk, kCancel};
        case MB_YESNOCANCEL:
            return {kYes, kNo, kCancel};
        case MB_YESNO:
            return {kYes, kNo};
        case MB_RETRYCANCEL:
            return {kRetry, kCancel};
        default:
            return {kOk};
    }
}

QMessageBox::Icon IconFor(unsigned flags) {
    switch (flags & MB_ICONMASK) {
        case MB_ICONHAND:
            return QMessageBox::Critical;
        case MB_ICONQUESTION:
            return QMessageBox::Question;
        case MB_ICONEXCLAMATION:
            return QMessageBox::Warning;
        case MB_ICONASTERISK:
            return QMessageBox::Information;
        default:
            return QMessageBox::NoIcon;
    }
}

// What closing the box without a button gives.
int EscapeResult(const std::vector<ButtonSpec>& buttons) {
    // For example, MB_YESNO has no Cancel and two buttons, so closing it gives IDNO. MB_OK's lone
    // button gives IDOK.
    for (const ButtonSpec& b : buttons) {
        if (b.result == IDCANCEL) return IDCANCEL;
    }
    if (buttons.size() == 1) return buttons.front().result;
    return IDNO;
}

}  // namespace

int MessageBox(QWidget* owner, const QString& text, const QString& caption, unsigned flags,
               int language) {
    const std::vector<ButtonSpec> buttons = ButtonsFor(flags);
    if (g_messageBoxAnswers != nullptr) {
        g_messageBoxAnswers->calls_.push_back({text, caption, flags, language});
        // With the queue empty, the first button's result is returned, e.g. IDYES for MB_YESNO.
        if (g_messageBoxAnswers->answers_.empty()) return buttons.front().result;
        const int answer = g_messageBoxAnswers->answers_.front();
        g_messageBoxAnswers->answers_.pop_front();
        return answer;
    }
    QString shown = text;
    // CRLF pairs become single newlines, so each line break shows once in the box.
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QMessageBox box(IconFor(flags), caption, shown, QMessageBox::NoButton, owner);
    // Plain text, so text that looks like HTML is shown as typed rather than rendered.
    box.setTextFormat(Qt::PlainText);
    std::vector<std::pair<QAbstractButton*, int>> results;
    for (const ButtonSpec& b : buttons) {
        const QString label = QString::fromUtf8(language == kLangKorean ? b.korean : b.english);
        // Retry and OK get AcceptRole. Only No, Cancel and Yes have roles of their own.
        const QMessageBox::ButtonRole role = b.result == IDNO       ? QMessageBox::NoRole
                                             : b.result == IDCANCEL ? QMessageBox::RejectRole
                                             : b.result == IDYES    ? QMessageBox::YesRole
                                                                    : QMessageBox::AcceptRole;
        results.emplace_back(box.addButton(label, role), b.result);
    }
    box.setDefaultButton(static_cast<QPushButton*>(results.front().first));
    box.exec();
    // When none of the added buttons counts as clicked, the result comes from EscapeResult.
    for (const auto& [button, result] : results) {
        if (box.clickedButton() == button) return result;
    }
    return EscapeResult(buttons);
}

// Saves the scope being replaced so the destructor can put it back. Scopes must therefore end in
// reverse order of creation.
ScopedMessageBoxAnswers::ScopedMessageBoxAnswers(std::deque<int> answers)
    : answers_(std::move(answers)), previous_(g_messageBoxAnswers) {
    g_messageBoxAnswers = this;
}

ScopedMessageBoxAnswers::~ScopedMessageBoxAnswers() {
    g_messageBoxAnswers = previous_;
}

}  // namespace platform
