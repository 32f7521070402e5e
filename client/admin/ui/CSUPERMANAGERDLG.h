// The super administrator's log-in "管理员登录": the password goes to the
// server (72/8 with the text and its NUL) and the dialog closes at once;
// the server's answer opens the console or says the password was wrong. A
// password longer than the record's 23 bytes is refused here.
#pragma once

#include <QDialog>
#include <QLineEdit>

#include "client/admin/ui/AdminPageKit.h"

class CSUPERMANAGERDLG : public QDialog {
 public:
  CSUPERMANAGERDLG(AdminLink& link, ui::Prompter& prompter, QWidget* parent = nullptr);

  void OnConfirm();
  void OnCancelButton();

  QLineEdit* m_password;  // 1016

 private:
  AdminLink& m_link;
  ui::Prompter& m_prompter;
};
