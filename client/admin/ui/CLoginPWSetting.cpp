#include "client/admin/ui/CLoginPWSetting.h"

#include <QGridLayout>
#include <QLabel>
#include <QPointer>

#include "client/admin/AdminRules.h"

using namespace adminpages;

CLoginPWSetting::CLoginPWSetting(AdminLink& link, ui::Prompter& prompter, QWidget* parent)
    : QDialog(parent), m_link(link), m_prompter(prompter) {
  setObjectName("313");
  setWindowTitle("修改用户登录密码");
  m_old = Edit("1111", true);
  m_new = Edit("1001", true);
  m_repeated = Edit("1109", true);
  auto* change = Button("修改", "1000");
  auto* cancel = Button("取消", "1078");
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel("旧密码"), 0, 0);
  grid->addWidget(m_old, 0, 1, 1, 2);
  grid->addWidget(new QLabel("新密码"), 1, 0);
  grid->addWidget(m_new, 1, 1, 1, 2);
  grid->addWidget(new QLabel("重复输入密码"), 2, 0);
  grid->addWidget(m_repeated, 2, 1, 1, 2);
  grid->addWidget(change, 3, 1);
  grid->addWidget(cancel, 3, 2);
  connect(change, &QPushButton::clicked, this, [this] { OnChange(); });
  connect(cancel, &QPushButton::clicked, this, [this] { OnCancelButton(); });
}

void CLoginPWSetting::OnChange() {
  const std::string oldPassword = S(m_old->text());
  const std::string repeated = S(m_repeated->text());
  if (S(m_new->text()) != repeated) return m_prompter.Inform("提示", "确认密码错误");
  const std::string own = m_link.OwnName();
  const char* question = own == "adm" ? "是否修改超级管理员（adm）的密码" : "是否修改本用户的密码";
  QPointer<CLoginPWSetting> self(this);
  m_prompter.Ask("提示", question, [self, oldPassword, repeated, own](bool yes) {
    if (!yes || !self) return;
    self->m_link.SendText(admin::kChangePassword, admin::PasswordDocument(oldPassword, repeated), own);
  });
}

void CLoginPWSetting::OnCancelButton() { reject(); }
