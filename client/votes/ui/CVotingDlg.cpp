#include "client/votes/ui/CVotingDlg.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "client/controls/ReportList.h"
#include "client/votes/VoteRequests.h"
#include "client/votes/VoteRules.h"
#include "client/votes/ui/CVoteResult.h"
#include "ui/Prompter.h"

CVotingDlg::CVotingDlg(VoteRequests& requests, ui::Prompter& prompter, QWidget* parent)
    : QDialog(parent), m_requests(requests), m_prompter(prompter) {
  setWindowTitle("正在投票列表");
  setObjectName("CVotingDlg");
  m_list = new QTableWidget(this);
  m_list->setObjectName("list1102");
  SetUpReportList(*m_list, {{"投票内容", 180}, {"投票状态", 100}, {"投票类型", 100}}, true);
  m_options = new QTableWidget(this);
  m_options->setObjectName("list1143");
  SetUpReportList(*m_options, {{"选项名称", 100}, {"投票项名称", 300}});
  m_cast = new QPushButton("投票", this);
  m_result = new QPushButton("查看投票信息", this);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(m_cast);
  buttons->addWidget(m_result);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_list, 1);
  layout->addWidget(m_options, 1);
  layout->addLayout(buttons);
  resize(440 * logicalDpiX() / 96, 420 * logicalDpiX() / 96);

  connect(m_list, &QTableWidget::itemSelectionChanged, this, &CVotingDlg::OnClickList);
  connect(m_cast, &QPushButton::clicked, this, &CVotingDlg::OnCast);
  connect(m_result, &QPushButton::clicked, this, &CVotingDlg::OnResult);
  connect(&m_timer, &QTimer::timeout, this, &CVotingDlg::OnTimer);
  m_timer.start(kTimerMs);
  m_requests.SendList(9);
}

void CVotingDlg::OnTimer() {
  bool changed = false;
  const std::vector<VoteInfo> list = m_requests.TakeVotes(changed);
  if (static_cast<int>(list.size()) == m_shown && !changed) return;
  const QSignalBlocker quiet(m_list);
  m_list->clearContents();
  m_list->setRowCount(static_cast<int>(list.size()));
  for (size_t i = 0; i < list.size(); ++i)
    SetReportRow(*m_list, static_cast<int>(i),
                 {QString::fromStdString(list[i].MSG), QString::fromUtf8(votes::StatusText(list[i].status)),
                  QString::fromUtf8(votes::SignedText(list[i].isSinged))},
                 true);
  m_shown = static_cast<int>(list.size());
  m_selected = -1;
  m_options->setRowCount(0);
}

void CVotingDlg::OnClickList() {
  const auto rows = m_list->selectionModel()->selectedRows();
  m_selected = -1;
  for (const QModelIndex& r : rows) m_selected = m_selected < 0 ? r.row() : std::min(m_selected, r.row());
  if (m_selected < 0) return;
  const std::vector<VoteInfo> list = m_requests.Votes();
  if (m_selected >= static_cast<int>(list.size())) return;
  const VoteInfo& v = list[static_cast<size_t>(m_selected)];
  m_options->setRowCount(0);
  m_options->setRowCount(static_cast<int>(v.options.size()));
  for (size_t k = 0; k < v.options.size(); ++k) {
    auto* name = new QTableWidgetItem(QString::fromStdString(v.options[k].name));
    name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    name->setCheckState(Qt::Unchecked);
    m_options->setItem(static_cast<int>(k), 0, name);
    m_options->setItem(static_cast<int>(k), 1,
                       new QTableWidgetItem(QString::fromStdString(v.options[k].value)));
  }
}

void CVotingDlg::OnCast() {
  const std::vector<VoteInfo> list = m_requests.Votes();
  if (m_selected < 0 || m_selected >= static_cast<int>(list.size())) return;
  const VoteInfo& v = list[static_cast<size_t>(m_selected)];
  std::vector<bool> ticked;
  for (int r = 0; r < m_options->rowCount(); ++r)
    ticked.push_back(m_options->item(r, 0) && m_options->item(r, 0)->checkState() == Qt::Checked);
  if (const auto refusal = votes::CheckBallot(v, ticked))
    return m_prompter.Inform(
        refusal->applicationTitle ? QApplication::applicationName().toStdString() : "提示", refusal->text);
  m_requests.SendText(4, votes::BallotDocument(v, m_requests.Room(), m_requests.OwnName(), ticked));
}

void CVotingDlg::OnResult() {
  const std::vector<VoteInfo> list = m_requests.Votes();
  if (m_selected < 0 || m_selected >= static_cast<int>(list.size())) return;
  // The last result shown goes first, so that the dialog draws this vote's
  // when it comes, also when it has as many entries as the last.
  m_requests.ClearResults();
  m_requests.SendText(8, list[static_cast<size_t>(m_selected)].id);
  auto* result = new CVoteResult(m_requests, this);
  result->setAttribute(Qt::WA_DeleteOnClose);
  result->open();
}
