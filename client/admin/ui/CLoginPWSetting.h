// "修改用户登录密码": the own password changed on the server (72/19 with the
// own name); the dialog stays open and the server's answer is shown by the
// window.
#pragma once

#include <QDialog>
#include <QLineEdit>

#include "client/admin/ui/AdminPageKit.h"

class CLoginPWSetting : public QDialog {
 public:
  CLoginPWSetting(AdminLink& link, ui::Prompter& prompter, QWidget* parent = nullptr);

  void OnChange();
  void OnCancelButton();

  QLineEdit* m_old;       // 1111
  QLineEdit* m_new;       // 1001
  QLineEdit* m_repeated;  // 1109

 private:
  AdminLink& m_link;
  ui::Prompter& m_prompter;
};
