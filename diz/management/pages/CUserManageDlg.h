// The administrator's log-in in front of the administration sheet: the
// password of the super administrator (user 1), checked on the server's
// database. The dialog ends accepted only for the right password; the
// sheet then acts with the super administrator's scope.
#pragma once

#include <QDialog>
#include <QLineEdit>

#include "diz/management/pages/PageKit.h"

class CUserManageDlg : public QDialog {
 public:
  explicit CUserManageDlg(pages::PageContext& context, QWidget* parent = nullptr);

  void OnOK();
  QLineEdit* PasswordEdit() const { return m_password; }

 private:
  pages::PageContext& m_context;
  QLineEdit* m_password;
};
