#include "client/admin/ui/CDelUserDlg.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace adminpages;

CDelUserDlg::CDelUserDlg(AdminLink& link, ui::Prompter& prompter, QWidget* parent)
    : QDialog(parent), m_link(link), m_prompter(prompter) {
  setObjectName("274");
  setWindowTitle("踢走用户");
  m_users = EditableCombo("1209");
  m_users->setInsertPolicy(QComboBox::InsertAlphabetically);
  auto* kick = Button("踢走用户", "1208");
  kick->setDefault(true);
  auto* cancel = Button("取消", "2");
  auto* group = new QGroupBox;
  auto* row = new QHBoxLayout(group);
  row->addWidget(new QLabel("用户列表"));
  row->addWidget(m_users, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(kick);
  buttons->addWidget(cancel);
  auto* outer = new QVBoxLayout(this);
  outer->addWidget(group);
  outer->addLayout(buttons);
  connect(kick, &QPushButton::clicked, this, [this] { OnKickUser(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CDelUserDlg::OnKickUser() {
  const std::string name = S(m_users->currentText());
  reject();
  AdminLink& link = m_link;
  m_prompter.Ask("提示", "是否真的要踢走用户:" + name + "?", [&link, name](bool yes) {
    if (yes) link.SendRemoveUser(name);
  });
}
