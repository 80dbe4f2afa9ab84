#pragma once
// The ID and password of a login. The caller presets m_strID and m_strPassword and reads them
// back after OK; each may hold at most 32 bytes in UTF-8, which the library's buffers take with
// their terminator. Enter is OK.

#include <QLineEdit>
#include <QString>

#include "platform/ui/dialog.h"

namespace mxbeacon {

class CDlgLogin : public platform::Dialog {
  public:
    static constexpr int kTemplate = 138;
    static constexpr int kID = 1016;
    static constexpr int kPassword = 1019;

    explicit CDlgLogin(QWidget* owner = nullptr) : Dialog(kTemplate, owner) {}

    bool PreTranslateMessage(const platform::Msg& msg) override;

    QLineEdit* m_editID = nullptr;
    QLineEdit* m_editPassword = nullptr;
    int m_nIDLimit = 32;
    int m_nPasswordLimit = 32;
    QString m_strID;
    QString m_strPassword;

  protected:
    bool OnInitDialog() override;
    void OnOK() override;
};

}  // namespace mxbeacon
