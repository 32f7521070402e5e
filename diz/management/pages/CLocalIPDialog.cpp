#include "diz/management/pages/CLocalIPDialog.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/util/UtilityFunctions.h"
#include "diz/management/pages/PageKit.h"

CLocalIPDialog::CLocalIPDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("139");
  setWindowTitle("查看本机IP地址");
  m_addresses = new QListWidget;
  m_addresses->setObjectName("1024");
  for (const InterfaceAddress& a : LocalIPv4Interfaces())
    if (a.up && !a.loopback) m_addresses->addItem(QString::fromStdString(IPv4Text(a.address)));
  auto* group = new QGroupBox;
  (new QVBoxLayout(group))->addWidget(m_addresses);
  auto* note = new QLabel(
      "注意：系统只能查看本机IP，不提供修改，如修改请在操作系统的设置IP的地方进行修改。另外，如果多个网络或者"
      "安"
      "装虚拟机会显示多个本地IP地址");
  note->setWordWrap(true);
  auto* ok = pages::Button("确定", "1");
  ok->setDefault(true);
  auto* cancel = pages::Button("取消", "2");
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  buttons->addStretch();
  auto* outer = new QVBoxLayout(this);
  outer->addWidget(group);
  outer->addWidget(note);
  outer->addLayout(buttons);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  resize(300, 260);
}
