#include "diz/management/pages/CUserManageDlg.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

CUserManageDlg::CUserManageDlg(pages::PageContext& context, QWidget* parent)
    : QDialog(parent), m_context(context) {
  setObjectName("206");
  setWindowTitle("管理员登陆 ");
  setWindowIcon(pages::ProgramIcon());
  m_password = pages::Edit("1016", true);
  auto* ok = pages::Button("确定", "1");
  ok->setDefault(true);
  auto* cancel = pages::Button("取消", "2");
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel("密码"), 0, 0);
  grid->addWidget(m_password, 0, 1, 1, 2);
  auto* hint = new QLabel("超级管理员 adm 的初始密码见服务器首次启动时的输出");
  hint->setWordWrap(true);
  grid->addWidget(hint, 1, 1, 1, 2);
  grid->addWidget(ok, 2, 1);
  grid->addWidget(cancel, 2, 2);
  connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CUserManageDlg::OnOK() {
  CAdminDatabase& admin = m_context.admin;
  if (!admin.DatabaseOpen())
    return m_context.prompter.Warn("警告", "数据库链接不成功,请确认是否链接了数据库");
  if (!admin.CheckAdminPassword(m_password->text().toStdString()))
    return m_context.prompter.Inform("提示", "密码错误");
  accept();
}
