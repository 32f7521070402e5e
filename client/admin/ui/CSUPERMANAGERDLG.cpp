#include "client/admin/ui/CSUPERMANAGERDLG.h"

#include <QGridLayout>
#include <QLabel>

#include "client/admin/AdminRules.h"

using namespace adminpages;

CSUPERMANAGERDLG::CSUPERMANAGERDLG(AdminLink& link, ui::Prompter& prompter, QWidget* parent)
    : QDialog(parent), m_link(link), m_prompter(prompter) {
  setObjectName("259");
  setWindowTitle("管理员登录");
  m_password = Edit("1016", true);
  auto* confirm = Button("确定", "1199");
  confirm->setDefault(true);
  auto* cancel = Button("取消", "1200");
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel("超级管理密码"), 0, 0);
  grid->addWidget(m_password, 0, 1, 1, 2);
  grid->addWidget(confirm, 1, 1);
  grid->addWidget(cancel, 1, 2);
  connect(confirm, &QPushButton::clicked, this, [this] { OnConfirm(); });
  connect(cancel, &QPushButton::clicked, this, [this] { OnCancelButton(); });
}

void CSUPERMANAGERDLG::OnConfirm() {
  const std::string password = S(m_password->text());
  if (admin::GbkBytes(password) > admin::kMaxAdminPasswordBytes)
    return m_prompter.Inform("提示", "超级管理密码不能超过23个字符");
  // An empty password goes like any other; the answer comes to the window.
  m_link.SendText(admin::kCheckAdminPassword, password);
  accept();
}

void CSUPERMANAGERDLG::OnCancelButton() { reject(); }
