// "踢走用户": a user name, and after a question the kick (22) that asks
// the server to remove that user from his meeting. The dialog closes before
// the question is put, so answering leaves nothing open. Nothing in the
// program opens it.
#pragma once

#include <QComboBox>
#include <QDialog>

#include "client/admin/ui/AdminPageKit.h"

class CDelUserDlg : public QDialog {
 public:
  CDelUserDlg(AdminLink& link, ui::Prompter& prompter, QWidget* parent = nullptr);

  void OnKickUser();

  QComboBox* m_users;  // 1209

 private:
  AdminLink& m_link;
  ui::Prompter& m_prompter;
};
