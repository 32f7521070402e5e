// The console's page "超级管理员设置": the administrator's password, the
// server's switch of the log-in password check (read when the page opens,
// shown within one 500 ms tick of each answer, and read again after each
// change, so the combo box shows what the server keeps), and the kick of a
// user from his meeting.
#pragma once

#include <QComboBox>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>

#include "client/admin/ui/AdminPageKit.h"

class CSupperManagerSetting : public QWidget {
 public:
  explicit CSupperManagerSetting(adminpages::PageContext& context, QWidget* parent = nullptr);

  void OnTimer();
  void OnApplyPasswordCheck();
  void OnChangePassword();
  void OnKickUser();
  int ShownValue() const { return m_shown; }

  QLineEdit* m_old;       // 1111
  QLineEdit* m_new;       // 1001
  QLineEdit* m_repeated;  // 1109
  QComboBox* m_check;     // 1021
  QLineEdit* m_kickName;  // 1016
  QTimer* m_timer;

 private:
  adminpages::PageContext& m_context;
  int m_shown = -1;  // the password-check value last shown
};
