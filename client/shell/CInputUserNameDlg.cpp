#include "client/shell/CInputUserNameDlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CInputUserNameDlg::CInputUserNameDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("344");
  setWindowTitle("查找用户");
  auto* label = new QLabel("用户名", this);
  m_edit = new QLineEdit(this);
  m_edit->setObjectName("1265");
  m_edit->setMaxLength(64);
  auto* find = new QPushButton("查找", this);
  find->setObjectName("1");
  find->setDefault(true);
  auto* cancel = new QPushButton("取消", this);
  cancel->setObjectName("2");
  connect(find, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  auto* field = new QHBoxLayout;
  field->addWidget(label);
  field->addWidget(m_edit, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(find);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(field);
  layout->addLayout(buttons);
  setMinimumWidth(260);
}

void CInputUserNameDlg::accept() {
  m_text = m_edit->text();
  QDialog::accept();
}
