#include "client/shell/CSmallDialogs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CWaitingDlg::CWaitingDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("361");
  setWindowTitle("等待会议室");
  auto* text = new QLabel("正在等待主席进行审批", this);
  auto* ok = new QPushButton("确定", this);
  ok->setObjectName("1");
  ok->hide();
  auto* cancel = new QPushButton("取消", this);
  cancel->setObjectName("2");
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(text);
  layout->addLayout(buttons);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CWaitingDlg::OnAdmitted() { accept(); }
void CWaitingDlg::OnRefused() { reject(); }
