#include "client/votes/ui/CVoteListDlg.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "client/controls/ReportList.h"
#include "client/votes/VoteRequests.h"
#include "client/votes/VoteRules.h"
#include "client/votes/ui/CvoteDlg.h"
#include "ui/Prompter.h"

CVoteListDlg::CVoteListDlg(VoteRequests& requests, ui::Prompter& prompter, QWidget* parent)
    : QDialog(parent), m_requests(requests), m_prompter(prompter) {
  setWindowTitle("投票管理");
  setObjectName("CVoteListDlg");
  m_list = new QTableWidget(this);
  m_list->setObjectName("list1102");
  SetUpReportList(*m_list, {{"投票内容", 180}, {"投票状态", 100}, {"投票类型", 100}, {"选择类型", 100}},
                  true);
  m_new = new QPushButton("新增", this);
  m_edit = new QPushButton("修改", this);
  m_delete = new QPushButton("删除", this);
  m_publish = new QPushButton("发布", this);
  m_new->setAutoDefault(false);
  auto* buttons = new QHBoxLayout;
  for (QPushButton* b : {m_new, m_edit, m_delete, m_publish}) buttons->addWidget(b);
  buttons->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_list);
  layout->addLayout(buttons);
  resize(560 * logicalDpiX() / 96, 340 * logicalDpiX() / 96);

  connect(m_list, &QTableWidget::itemSelectionChanged, this, &CVoteListDlg::OnClickList);
  connect(m_new, &QPushButton::clicked, this, &CVoteListDlg::OnNew);
  connect(m_edit, &QPushButton::clicked, this, &CVoteListDlg::OnEdit);
  connect(m_delete, &QPushButton::clicked, this, &CVoteListDlg::OnDelete);
  connect(m_publish, &QPushButton::clicked, this, &CVoteListDlg::OnPublish);
  connect(&m_timer, &QTimer::timeout, this, &CVoteListDlg::OnTimer);
  m_timer.start(kTimerMs);
  m_requests.SendList(3);
}

void CVoteListDlg::OnTimer() {
  bool changed = false;
  const std::vector<VoteInfo> list = m_requests.TakeVotes(changed);
  if (static_cast<int>(list.size()) == m_shown && !changed) return;
  const QSignalBlocker quiet(m_list);
  m_list->clearContents();
  m_list->setRowCount(static_cast<int>(list.size()));
  for (size_t i = 0; i < list.size(); ++i) {
    const VoteInfo& v = list[i];
    SetReportRow(
        *m_list, static_cast<int>(i),
        {QString::fromStdString(v.MSG), QString::fromUtf8(votes::StatusText(v.status)),
         QString::fromUtf8(votes::SignedText(v.isSinged)), QString::fromUtf8(votes::MultiText(v.isMulti))},
        true);
  }
  m_shown = static_cast<int>(list.size());
  m_selected = -1;
}

bool CVoteListDlg::selectedVote(VoteInfo& out) const {
  if (m_selected < 0) return false;
  const std::vector<VoteInfo> list = m_requests.Votes();
  if (m_selected >= static_cast<int>(list.size())) return false;
  out = list[static_cast<size_t>(m_selected)];
  return true;
}

void CVoteListDlg::OnClickList() {
  const auto rows = m_list->selectionModel()->selectedRows();
  m_selected = rows.isEmpty() ? -1 : rows.front().row();
  for (const QModelIndex& r : rows) m_selected = std::min(m_selected, r.row());
  VoteInfo v;
  if (selectedVote(v)) m_publish->setText(votes::Unpublished(v.status) ? "发布" : "结束");
}

void CVoteListDlg::OnPublish() {
  VoteInfo v;
  if (!selectedVote(v)) return;
  const bool publish = votes::Unpublished(v.status);
  const std::string status = publish ? "1" : "2";
  const char* question =
      publish ? "是否确定发布投票，发布后不能修改" : "是否确定结束投票，结束后不能进行投票";
  m_prompter.Ask("提示", question, [this, v, status](bool yes) {
    if (yes) m_requests.SendText(2, votes::StatusDocument(v, status));
  });
}

void CVoteListDlg::OnEdit() {
  VoteInfo v;
  if (!selectedVote(v)) return;
  const std::string title = QApplication::applicationName().toStdString();
  if (v.status == "2") return m_prompter.Inform(title, "结束投票后不能修改投票资料");
  if (v.status == "1") return m_prompter.Inform(title, "投票开始后不能修改投票资料");
  auto* edit = new CvoteDlg(m_requests, m_prompter, &v, this);
  edit->setAttribute(Qt::WA_DeleteOnClose);
  edit->open();
}

void CVoteListDlg::OnDelete() {
  VoteInfo v;
  if (!selectedVote(v)) return;
  m_prompter.Ask("提示", "是否确定删除投票", [this, id = v.id](bool yes) {
    if (!yes) return;
    m_requests.SendText(1, id);
    m_requests.RemoveVote(id);
  });
}

void CVoteListDlg::OnNew() {
  auto* edit = new CvoteDlg(m_requests, m_prompter, nullptr, this);
  edit->setAttribute(Qt::WA_DeleteOnClose);
  edit->open();
}
