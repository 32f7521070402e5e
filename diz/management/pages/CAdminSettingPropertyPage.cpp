#include "diz/management/pages/CAdminSettingPropertyPage.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

using pages::S;

CAdminSettingPropertyPage::CAdminSettingPropertyPage(pages::PageContext& context, QWidget* parent)
    : QWidget(parent), m_context(context) {
  setObjectName("211");
  setWindowTitle("超级管理员设置");
  m_old = pages::Edit("1111", true);
  m_new = pages::Edit("1001", true);
  m_again = pages::Edit("1109", true);
  auto* change = pages::Button("修改", "1000");
  auto* group = new QGroupBox("超级管理员设置");
  auto* grid = new QGridLayout(group);
  grid->addWidget(new QLabel("旧密码"), 0, 0);
  grid->addWidget(m_old, 0, 1);
  grid->addWidget(new QLabel("新密码"), 1, 0);
  grid->addWidget(m_new, 1, 1);
  grid->addWidget(new QLabel("重新输入密码"), 2, 0);
  grid->addWidget(m_again, 2, 1);
  grid->addWidget(change, 2, 2);
  grid->setRowStretch(3, 1);
  grid->setColumnStretch(3, 1);
  auto* outer = new QVBoxLayout(this);
  outer->addWidget(group);
  connect(change, &QPushButton::clicked, this, [this] { OnChangePassword(); });
}

void CAdminSettingPropertyPage::OnChangePassword() {
  PasswordChangeRecord change;
  change.newPassword = S(m_new->text());
  if (change.newPassword != S(m_again->text())) return m_context.prompter.Inform("提示", "确认密码错误");
  change.oldPassword = S(m_old->text());
  CAdminDatabase& admin = m_context.admin;
  // Without the database the check cannot run: nothing is shown.
  if (!admin.DatabaseOpen()) return;
  if (admin.ChangePassword(change, CAdminDatabase::kAdministratorId))
    return m_context.prompter.Inform("Warning", "超级管理员密码修改成功");
  if (admin.Refusal() == CAdminDatabase::kWrongOldPassword) m_context.prompter.Inform("提示", "原密码错误");
}
