/*
 * Runs the login dialog. It presets the edits from m_strID and m_strPassword and caps their
 * lengths. On OK or Enter, it accepts only texts whose UTF-8 length fits the byte limits.
 */
#include "shared/dlg_login.h"

#include "platform/ui/edit_limit.h"
#include "shared/controls/message_box.h"

namespace mxbeacon {

using namespace platform;

bool CDlgLogin::PreTranslateMessage(const Msg& msg) {
    if (msg.message == WM_KEYDOWN && msg.wParam == VK_RETURN) {
        // Enter goes through OnOK's checks and is not passed on.
        OnOK();
        return true;
    }
    return Dialog::PreTranslateMessage(msg);
}

bool CDlgLogin::OnInitDialog() {
    Dialog::OnInitDialog();
    m_editID = Item<QLineEdit>(kID);
    m_editPassword = Item<QLineEdit>(kPassword);
    if (!m_strID.isEmpty()) m_editID->setText(m_strID);
    if (!m_strPassword.isEmpty()) m_editPassword->setText(m_strPassword);
    SetEditLimit(m_editID, m_nIDLimit);
    SetEditLimit(m_editPassword, m_nPasswordLimit);
    // With an ID preset and no password, the caret starts in the password edit.
    if (!m_strID.isEmpty() && m_strPassword.isEmpty()) {
        m_editPassword->setFocus();
        return false;
    }
    m_editID->setFocus();
    return true;
}

void CDlgLogin::OnOK() {
    m_strID = m_editID->text();
    // The members take the texts before the checks and keep them on a refusal. For example, 20 "é"
    // characters fit a 32-character edit but take 40 bytes, so they are refused and the dialog
    // stays open.
    m_strPassword = m_editPassword->text();
    // The edits count characters; the device counts bytes.
    if (m_strID.toUtf8().size() > m_nIDLimit) {
        ShowMessageBox(QStringLiteral("The ID is too long."), this, 48);
        m_editID->setFocus();
        return;
    }
    if (m_strPassword.toUtf8().size() > m_nPasswordLimit) {
        ShowMessageBox(QStringLiteral("The password is too long."), this, 48);
        m_editPassword->setFocus();
        return;
    }
    EndDialog(IDOK);
}

}  // namespace mxbeacon
