#pragma once
// Dialogs built from templates: modal (DoModal/EndDialog, nesting allowed) or as child pages
// (Create), controls found by identifier, commands and notifications as messages.

#include <QButtonGroup>
#include <QDialog>
#include <QMenuBar>
#include <functional>
#include <map>

#include "platform/ui/dialog_units.h"
#include "platform/ui/message_target.h"
#include "platform/ui/resource_script.h"

namespace platform {

class Dialog : public Window<QDialog> {
  public:
    explicit Dialog(int templateId, QWidget* owner = nullptr);
    ~Dialog() override;

    // Runs the dialog modally; returns what EndDialog was given, or -1 when the template is
    // missing.
    int DoModal();
    // Builds the dialog as a child window of `parent` (a page); false when the template is
    // missing.
    bool Create(QWidget* parent);
    void EndDialog(int result);
    bool IsRunningModal() const { return running_; }

    int TemplateId() const { return templateId_; }
    const DialogTemplate& Template() const { return template_; }
    const DialogUnits& Units() const { return units_; }
    // The template's size in pixels, without menu bar and frame.
    QSize ClientSize() const { return clientSize_; }
    // The area below the menu bar as it is now; the controls' coordinates are relative to it.
    QRect GetClientRect() const;
    QMenuBar* MenuBar() const { return menuBar_; }
    // The smallest client area the user can size a resizable dialog to.
    void SetMinTrackSize(const QSize& client);

    // The window's outer rectangle (frame included) on the screen.
    QRect GetWindowRect() const;
    // Moves and sizes the window by its outer rectangle; a window without a sizing border keeps
    // its fixed size, now the one given. Never below the minimum tracking size.
    void MoveWindow(const QRect& outer);
    // The smallest outer size (frame included) to which the user or code may size the window.
    void SetMinOuterSize(const QSize& outer);
    QSize MinOuterSize() const { return minTrack_; }
    // The caption's and task bar's icon from the program's "ICON" resource; false when missing.
    bool SetIconResource(int iconId);

    QWidget* GetDlgItem(int id) const;
    template <class T>
    T* Item(int id) const {
        return dynamic_cast<T*>(GetDlgItem(id));
    }
    QString GetDlgItemText(int id) const;
    void SetDlgItemText(int id, const QString& text);
    void EnableDlgItem(int id, bool enabled);
    void ShowDlgItem(int id, bool shown);
    bool IsDlgButtonChecked(int id) const;
    void CheckDlgButton(int id, bool checked);
    // Checks `check` and clears the other buttons of the range; a `check` outside the range
    // clears them all.
    void CheckRadioButton(int first, int last, int check);
    // The checked button of the range, or 0.
    int GetCheckedRadioButton(int first, int last) const;

    // Makes the control with this identifier with a class of the caller's (call before the
    // dialog is built).
    void SetControlFactory(int id, std::function<QWidget*(QWidget* parent)> factory);

    // Clicks a button as the user would (tests and keyboard handling).
    bool ClickButton(int id);

    // A key that the control it is for claims goes to it before any dialog further up sees it;
    // a derived dialog's own filtering runs before this.
    bool PreTranslateMessage(const Msg& msg) override;

  protected:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    virtual bool OnInitDialog() { return true; }
    virtual void OnOK() { EndDialog(IDOK); }
    virtual void OnCancel() { EndDialog(IDCANCEL); }

    // Keeps the menu bar and the client area fitted to the window; WM_SIZE tells the client
    // area's size, as it does for windows without a menu.
    bool event(QEvent* e) override;
    // Enter and Escape that a control claimed are left alone; a child page passes them on to
    // the dialog it sits in and never ends or hides itself on them.
    void keyPressEvent(QKeyEvent* e) override;
    void accept() override;
    void reject() override;

  private:
    bool Build();

    int templateId_;
    DialogTemplate template_;
    DialogUnits units_;
    QSize clientSize_;
    bool built_ = false;
    bool running_ = false;
    bool page_ = false;  // made with Create
    bool endRequested_ = false;
    int endResult_ = 0;
    unsigned modalRun_ = 0;
    QSize minTrack_;
    QMenuBar* menuBar_ = nullptr;
    QWidget* client_ = nullptr;  // holds the controls below a menu bar
    std::map<int, QWidget*> items_;
    std::vector<QButtonGroup*> radioGroups_;
    std::map<int, std::function<QWidget*(QWidget*)>> factories_;
};

}  // namespace platform
