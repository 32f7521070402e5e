#include "client/files/ui/CFileUserDlg.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>

#include "client/files/FileRules.h"
#include "client/files/ui/FilesFrame.h"
#include "common/records/ProtocolRecords.h"
#include "ui/Prompter.h"

CFileUserDlg::CFileUserDlg(FilesFrame& frame, std::string fileName, QWidget* parent)
    : QDialog(parent), m_frame(frame), m_fileName(std::move(fileName)) {
  setWindowTitle("选择接收文件的用户");
  auto* grid = new QGridLayout(this);
  m_list = new QTreeWidget(this);
  m_list->setObjectName("users");
  m_list->setHeaderLabels({"用户名"});
  m_list->setColumnWidth(0, 250);
  m_list->header()->setDefaultAlignment(Qt::AlignCenter);
  m_list->setRootIsDecorated(false);
  m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->addWidget(m_list, 0, 0, 1, 3);
  m_online = new QCheckBox("在线", this);
  m_table = new QCheckBox("用户表", this);
  m_all = new QCheckBox("全选", this);
  grid->addWidget(m_online, 1, 0);
  grid->addWidget(m_table, 1, 1);
  grid->addWidget(m_all, 1, 2);
  auto* ok = new QPushButton("确定", this);
  ok->setObjectName("ok");
  ok->setDefault(true);
  auto* cancel = new QPushButton("取消", this);
  cancel->setObjectName("cancel");
  grid->addWidget(ok, 2, 1);
  grid->addWidget(cancel, 2, 2);
  connect(ok, &QPushButton::clicked, this, &CFileUserDlg::accept);
  connect(cancel, &QPushButton::clicked, this, &CFileUserDlg::reject);
  connect(m_online, &QCheckBox::clicked, this, &CFileUserDlg::RefreshUsers);
  connect(m_table, &QCheckBox::clicked, this, &CFileUserDlg::RefreshUsers);
  connect(m_all, &QCheckBox::clicked, this, [this](bool on) {
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
      m_list->topLevelItem(i)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
  });
  m_timer = new QTimer(this);
  m_timer->setInterval(kTimerMs);
  connect(m_timer, &QTimer::timeout, this, &CFileUserDlg::onTimer);
  resize(300, 400);

  m_frame.RequestUserTable();
  char line[160];
  std::snprintf(line, sizeof line, "FileUserDlg请求用户列表: socket=%s 当前列表数=%d",
                m_frame.HasControlChannel() ? "有效" : "空", static_cast<int>(m_frame.TableNames().size()));
  m_frame.Log(line);
  m_online->setChecked(true);
  m_table->setChecked(false);
  RefreshUsers();
  m_timer->start();
}

void CFileUserDlg::RefreshUsers() {
  const auto names = files::ReceiverCandidates(m_frame.OnlineNames(), m_frame.TableNames(), m_frame.OwnName(),
                                               m_online->isChecked(), m_table->isChecked());
  // The ticks the user made stay on the names still listed: the user
  // table may come while the user is ticking.
  std::vector<std::string> ticked;
  for (int i = 0; i < m_list->topLevelItemCount(); ++i)
    if (m_list->topLevelItem(i)->checkState(0) == Qt::Checked)
      ticked.push_back(m_list->topLevelItem(i)->text(0).toStdString());
  m_list->clear();
  for (const std::string& n : names) {
    auto* item = new QTreeWidgetItem(m_list, {QString::fromStdString(n)});
    item->setTextAlignment(0, Qt::AlignCenter);
    const bool on = std::find(ticked.begin(), ticked.end(), n) != ticked.end();
    item->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
  }
  char line[160];
  std::snprintf(line, sizeof line, "FileUserDlg刷新: 在线=%d 用户表=%d 显示=%d",
                m_online->isChecked() ? 1 : 0, m_table->isChecked() ? 1 : 0, static_cast<int>(names.size()));
  m_frame.Log(line);
}

std::vector<std::string> CFileUserDlg::Shown() const {
  std::vector<std::string> out;
  for (int i = 0; i < m_list->topLevelItemCount(); ++i)
    out.push_back(m_list->topLevelItem(i)->text(0).toStdString());
  return out;
}

void CFileUserDlg::Tick(const std::vector<std::string>& names, bool on) {
  for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = m_list->topLevelItem(i);
    if (std::find(names.begin(), names.end(), item->text(0).toStdString()) != names.end())
      item->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
  }
}

bool CFileUserDlg::TimerActive() const { return m_timer->isActive(); }

void CFileUserDlg::onTimer() {
  ++m_ticks;
  const int size = static_cast<int>(m_frame.TableNames().size());
  if (size > 0 && size != m_lastSize) {
    m_lastSize = size;
    RefreshUsers();
    if (m_ticks > 2) m_timer->stop();
  }
  if (m_ticks > 9) {
    m_timer->stop();
    char line[160];
    std::snprintf(line, sizeof line, "FileUserDlg超时: 数据库用户数=%d 在线用户数=%d", size,
                  static_cast<int>(m_frame.OnlineNames().size()));
    m_frame.Log(line);
    if (m_list->topLevelItemCount() == 0) RefreshUsers();
  }
}

void CFileUserDlg::accept() {
  m_timer->stop();
  std::vector<std::string> ticked;
  for (int i = 0; i < m_list->topLevelItemCount(); ++i)
    if (m_list->topLevelItem(i)->checkState(0) == Qt::Checked)
      ticked.push_back(m_list->topLevelItem(i)->text(0).toStdString());
  const files::ReceiverChoice choice = files::ChooseReceivers(ticked);
  if (!choice.refusal.empty()) return m_frame.Prompter().Inform("提示", choice.refusal);
  if (m_fileName.empty()) return QDialog::accept();
  QPointer<CFileUserDlg> self(this);
  m_frame.Prompter().Ask("提示", "是否给勾选的用户发送文件？", [self, names = choice.names](bool yes) {
    if (self && yes) self->send(names);
  });
}

void CFileUserDlg::send(const std::vector<std::string>& names) {
  if (m_frame.HasFileChannel()) {
    const FileReceiversPacket p = files::MakeReceiversPacket(m_fileName, m_frame.RoomName(), names);
    m_frame.SendFileRecord(Bytes(p));
  }
  m_frame.PostSystemMessage(files::SentMessage(m_fileName, names));
  QDialog::accept();
}
