#include "client/admin/ui/CSupperManagerSetting.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include "client/admin/AdminRules.h"

using namespace adminpages;

CSupperManagerSetting::CSupperManagerSetting(PageContext& context, QWidget* parent)
    : QWidget(parent), m_context(context) {
  setObjectName("256");
  setWindowTitle("超级管理员设置");
  m_old = Edit("1111", true);
  m_new = Edit("1001", true);
  m_repeated = Edit("1109", true);
  auto* change = Button("修改", "1000");
  auto* passwords = new QGroupBox("超级管理员密码修改");
  auto* grid = new QGridLayout(passwords);
  grid->addWidget(new QLabel("旧密码"), 0, 0);
  grid->addWidget(m_old, 0, 1);
  grid->addWidget(new QLabel("新密码"), 1, 0);
  grid->addWidget(m_new, 1, 1);
  grid->addWidget(new QLabel("重复输入密码"), 2, 0);
  grid->addWidget(m_repeated, 2, 1);
  grid->addWidget(change, 2, 2);

  m_check = new QComboBox;
  m_check->setObjectName("1021");
  m_check->addItems({"否", "是"});
  auto* apply = Button("确定", "1078");
  auto* checkGroup = new QGroupBox("用户认证设置");
  auto* checkRow = new QHBoxLayout(checkGroup);
  checkRow->addWidget(new QLabel("是否需要用户密码验证"));
  checkRow->addWidget(m_check, 1);
  checkRow->addWidget(apply);

  m_kickName = Edit("1016");
  auto* kick = Button("确定", "1079");
  auto* kickGroup = new QGroupBox("踢走用户");
  auto* kickRow = new QHBoxLayout(kickGroup);
  kickRow->addWidget(new QLabel("需要踢走用户名"));
  kickRow->addWidget(m_kickName, 1);
  kickRow->addWidget(kick);

  auto* outer = new QVBoxLayout(this);
  outer->addWidget(passwords);
  outer->addWidget(checkGroup);
  outer->addWidget(kickGroup);
  outer->addStretch();

  connect(change, &QPushButton::clicked, this, [this] { OnChangePassword(); });
  connect(apply, &QPushButton::clicked, this, [this] { OnApplyPasswordCheck(); });
  connect(kick, &QPushButton::clicked, this, [this] { OnKickUser(); });
  m_timer = new QTimer(this);
  connect(m_timer, &QTimer::timeout, this, [this] { OnTimer(); });
  m_timer->start(kRedrawMs);
  m_context.link.SendBare(admin::kReadPasswordSwitch);
  m_check->setCurrentIndex(0);
}

void CSupperManagerSetting::OnTimer() {
  const int flag = m_context.link.Lists().passwordValidation ? 1 : 0;
  if (flag == m_shown) return;
  m_check->setCurrentIndex(flag);
  m_shown = flag;
}

void CSupperManagerSetting::OnApplyPasswordCheck() {
  const int value = m_check->currentIndex() == 0 ? 0 : 1;
  if (!m_context.link.SendBare(admin::kSetPasswordSwitch, static_cast<uint8_t>(value))) {
    // Nothing changed: the next tick shows the switch as last known.
    m_shown = -1;
    return m_context.prompter.Inform("提示", "未连接服务器，修改没有发送");
  }
  m_shown = value;
  m_context.link.UpdateLists([value](AdminLists& l) { l.passwordValidation = value != 0; });
  // The server does not answer the change: the switch is read back, and
  // the combo box follows what the server says.
  m_context.link.SendBare(admin::kReadPasswordSwitch);
  m_context.prompter.Inform("提示", "修改成功");
}

void CSupperManagerSetting::OnChangePassword() {
  const std::string repeated = S(m_repeated->text());
  if (S(m_new->text()) != repeated) return m_context.prompter.Inform("提示", "确认密码错误");
  m_context.link.SendText(admin::kChangeAdminPassword, admin::PasswordDocument(S(m_old->text()), repeated));
}

void CSupperManagerSetting::OnKickUser() {
  const std::string name = S(m_kickName->text());
  if (name.empty()) return m_context.prompter.Inform("提示", "请填入用户名");
  AdminLink& link = m_context.link;
  m_context.prompter.Ask("提示", "是否真的要踢走用户:" + name + "?", [&link, name](bool yes) {
    if (yes) link.SendRemoveUser(name);
  });
}
