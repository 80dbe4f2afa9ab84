#include "settings/security/dlg_cert_info.h"

#include <QFont>

#include "shared/controls/text_convert.h"
#include "vexorlib.h"

namespace mxbeacon {

QString CertificateTextForDisplay(const char* text) {
    if (text == nullptr) return QString();
    QString shown = Utf8ToString(CERT_TEXT_SIZE, text);
    // The library ends lines with CR LF already; turning each LF into CR LF again would show
    // every line break twice.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

bool CDlgCertInfo::OnInitDialog() {
    Dialog::OnInitDialog();
    m_editText = Item<QPlainTextEdit>(kText);
    QFont font;
    font.setFamilies({QStringLiteral("Consolas"), QStringLiteral("DejaVu Sans Mono"),
                      QStringLiteral("Liberation Mono"), QStringLiteral("monospace")});
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setPixelSize(12);
    font.setWeight(QFont::Normal);
    m_editText->setFont(font);
    m_editText->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_editText->setPlainText(CertificateTextForDisplay(m_pText));
    return true;
}

}  // namespace mxbeacon
