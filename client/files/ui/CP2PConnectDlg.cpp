#include "client/files/ui/CP2PConnectDlg.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "client/files/ui/FilesFrame.h"
#include "ui/Prompter.h"

CP2PConnectDlg::CP2PConnectDlg(FilesFrame& frame, QWidget* parent)
    : QDialog(parent), m_frame(frame), m_link(frame.Links(), frame.OwnName()) {
  setWindowTitle("点对点音视频连线");
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel("用户名", this), 0, 0);
  m_member = new QComboBox(this);
  m_member->setObjectName("member");
  m_member->setEditable(true);
  for (const std::string& n : m_frame.OnlineNames())
    if (n != m_frame.OwnName()) m_member->addItem(QString::fromStdString(n));
  grid->addWidget(m_member, 0, 1, 1, 2);
  m_connect = new QPushButton("连接", this);
  m_connect->setObjectName("connect");
  auto* disconnect = new QPushButton("关闭连接", this);
  disconnect->setObjectName("disconnect");
  grid->addWidget(m_connect, 1, 1);
  grid->addWidget(disconnect, 1, 2);
  connect(m_connect, &QPushButton::clicked, this, &CP2PConnectDlg::OnConnect);
  connect(disconnect, &QPushButton::clicked, this, &CP2PConnectDlg::OnDisconnect);
  resize(320, 110);
}

CP2PConnectDlg::~CP2PConnectDlg() { m_link.Unlink(); }

void CP2PConnectDlg::OnConnect() {
  const std::string refusal = m_link.Link(m_member->currentText().toStdString(), m_frame.OnlineNames());
  m_connect->setEnabled(m_link.Linked().empty());
  if (!refusal.empty()) m_frame.Prompter().Inform("提示", refusal);
}

void CP2PConnectDlg::OnDisconnect() {
  m_link.Unlink();
  m_connect->setEnabled(true);
}

void CP2PConnectDlg::reject() {
  OnDisconnect();
  QDialog::reject();
}

void CP2PConnectDlg::closeEvent(QCloseEvent* event) {
  OnDisconnect();
  QDialog::closeEvent(event);
}
