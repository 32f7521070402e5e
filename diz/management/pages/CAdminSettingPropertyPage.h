// The page "超级管理员设置" of the server's administration sheet: changes
// the super administrator's password (user 1) after checking the old one.
#pragma once

#include <QLineEdit>
#include <QWidget>

#include "diz/management/pages/PageKit.h"

class CAdminSettingPropertyPage : public QWidget {
 public:
  explicit CAdminSettingPropertyPage(pages::PageContext& context, QWidget* parent = nullptr);

  void OnChangePassword();

  QLineEdit* OldEdit() const { return m_old; }
  QLineEdit* NewEdit() const { return m_new; }
  QLineEdit* AgainEdit() const { return m_again; }

 private:
  pages::PageContext& m_context;
  QLineEdit* m_old;
  QLineEdit* m_new;
  QLineEdit* m_again;
};
