#pragma once
// Shows the text of a certificate the device holds, read-only, in a monospace face.

#include <QPlainTextEdit>

#include "platform/ui/dialog.h"

namespace mxbeacon {

class CDlgCertInfo : public platform::Dialog {
  public:
    static constexpr int kTemplate = 137;
    static constexpr int kText = 1001;

    explicit CDlgCertInfo(QWidget* owner = nullptr) : Dialog(kTemplate, owner) {}

    // The certificate text (8-bit, NUL-terminated within CERT_TEXT_SIZE bytes), owned by the
    // caller; null shows an empty box.
    const char* m_pText = nullptr;

  protected:
    bool OnInitDialog() override;

  private:
    QPlainTextEdit* m_editText = nullptr;
};

// The text as the box shows it: decoded, every line end (CR LF, LF or CR) one line break.
QString CertificateTextForDisplay(const char* text);

}  // namespace mxbeacon
