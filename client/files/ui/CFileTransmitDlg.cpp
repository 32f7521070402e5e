#include "client/files/ui/CFileTransmitDlg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <algorithm>
#include <cstdio>

#include "client/files/ui/FilesFrame.h"
#include "common/records/ControlTypes.h"
#include "common/records/ProtocolRecords.h"
#include "ui/Prompter.h"

CFileTransmitDlg::CFileTransmitDlg(FilesFrame& frame, QWidget* parent)
    : QDialog(parent), m_frame(frame), m_send(frame.PeerChannel(), *this) {
  setWindowTitle("P2P文件传输");
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel("文件的路径", this), 0, 0);
  m_pathEdit = new QLineEdit(this);
  m_pathEdit->setObjectName("path");
  m_pathEdit->setReadOnly(true);
  grid->addWidget(m_pathEdit, 0, 1);
  auto* browse = new QPushButton("浏览文件", this);
  browse->setObjectName("browse");
  grid->addWidget(browse, 0, 2);
  grid->addWidget(new QLabel("请选择传输的用户", this), 1, 0);
  m_users = new QComboBox(this);
  m_users->setObjectName("users");
  m_users->setEditable(true);
  m_users->setInsertPolicy(QComboBox::InsertAlphabetically);
  grid->addWidget(m_users, 1, 1);
  auto* transmit = new QPushButton("传输", this);
  transmit->setObjectName("transmit");
  grid->addWidget(transmit, 1, 2);
  grid->addWidget(new QLabel("发送进度:", this), 2, 0);
  m_progress = new QLabel(this);
  m_progress->setObjectName("progress");
  grid->addWidget(m_progress, 2, 1);
  m_cancel = new QPushButton("取消", this);
  m_cancel->setObjectName("cancel");
  grid->addWidget(m_cancel, 2, 2);
  connect(browse, &QPushButton::clicked, this, &CFileTransmitDlg::OnBrowse);
  connect(transmit, &QPushButton::clicked, this, &CFileTransmitDlg::OnTransmit);
  connect(m_cancel, &QPushButton::clicked, this, &CFileTransmitDlg::OnCancelSend);
  m_cancel->setEnabled(false);
  resize(460, 140);
  RefreshUserCombo();
}

CFileTransmitDlg::~CFileTransmitDlg() { m_send.Stop(); }

void CFileTransmitDlg::RefreshUserCombo() {
  const QString typed = m_users->currentText();
  m_users->clear();
  std::vector<std::string> names = m_frame.OnlineNames();
  std::sort(names.begin(), names.end());
  for (const std::string& n : names)
    if (n != m_frame.OwnName()) m_users->addItem(QString::fromStdString(n));
  m_users->setCurrentText(typed);
}

void CFileTransmitDlg::SetPath(const std::string& path) {
  m_path = path;
  m_name = files::WireNameOf(path);
  m_pathEdit->setText(QString::fromStdString(path));
}

void CFileTransmitDlg::SetReceiver(const std::string& name) {
  m_users->setCurrentText(QString::fromStdString(name));
}

void CFileTransmitDlg::OnBrowse() {
  QPointer<CFileTransmitDlg> self(this);
  m_frame.Prompter().ChooseFile({ui::Prompter::FileChoice::Open, "打开", "所有文件 (*)", "", ""},
                                [self](std::string path) {
                                  if (self && !path.empty()) self->SetPath(path);
                                });
}

void CFileTransmitDlg::OnTransmit() {
  if (m_path.empty()) return m_frame.Prompter().Inform("提示", "请选择文件");
  if (m_name.verdict != files::NameVerdict::Ok)
    return m_frame.Prompter().Inform("提示", files::RefusalText(m_name.verdict));
  if (m_send.Running()) return m_frame.Prompter().Inform("提示", "正在发送文件，请稍候");
  FilePacket request(FileOp::P2pRequest);
  SetName(request.fileName, m_name.gbk);
  SetNameUtf8(request.roomName, m_users->currentText().toStdString());
  SetName(request.localAddress, m_frame.LocalAddress());
  m_requested = true;
  m_frame.SendPeerRequest(request);
}

void CFileTransmitDlg::PeerAnswered(bool accepted) {
  if (!accepted || !m_requested) return;
  m_requested = false;
  m_progress->setText("0%");
  if (m_send.Start({m_path, m_name.gbk, PeerFileSend::kCloseDelay})) m_cancel->setEnabled(true);
}

void CFileTransmitDlg::OnCancelSend() {
  QPointer<CFileTransmitDlg> self(this);
  m_frame.Prompter().Ask("提示", "是否取消发送文件", [self](bool yes) {
    if (!self || !yes) return;
    self->m_send.Cancel();
    self->m_cancel->setEnabled(false);
  });
}

std::string CFileTransmitDlg::Progress() const { return m_progress->text().toStdString(); }

void CFileTransmitDlg::PeerSendProgress(uint64_t sent, uint64_t total) {
  char text[16];
  std::snprintf(text, sizeof text, "%.0f%%",
                total ? static_cast<double>(sent) * 100.0 / static_cast<double>(total) : 100.0);
  QMetaObject::invokeMethod(
      this, [this, t = QString(text)] { m_progress->setText(t); }, Qt::QueuedConnection);
}

void CFileTransmitDlg::PeerSendEnded(PeerFileSend::Result result) {
  QMetaObject::invokeMethod(
      this,
      [this, result] {
        m_cancel->setEnabled(false);
        if (result == PeerFileSend::Result::Done) m_progress->setText("100%");
        m_frame.Log(result == PeerFileSend::Result::Done ? "退出p2p发送线程: 发送完成" : "退出p2p发送线程");
      },
      Qt::QueuedConnection);
}
