#include "client/votes/ui/CVoteResult.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "client/controls/ReportList.h"
#include "client/votes/VoteRequests.h"
#include "client/votes/VoteRules.h"

CVoteResult::CVoteResult(VoteRequests& requests, QWidget* parent) : QDialog(parent), m_requests(requests) {
  setWindowTitle("查看投票");
  setObjectName("CVoteResult");
  m_content = new QLineEdit(this);
  m_content->setReadOnly(true);
  m_list = new QTableWidget(this);
  m_list->setObjectName("list1102");
  SetUpReportList(
      *m_list,
      {{"选项名称", 100}, {"投票项名称", 150}, {"投票人数", 100}, {"投票占比例", 100}, {"投票人", 100}});
  m_ok = new QPushButton("确定", this);
  m_cancel = new QPushButton("取消", this);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(m_ok);
  buttons->addWidget(m_cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_content);
  layout->addWidget(m_list, 1);
  layout->addLayout(buttons);
  resize(600 * logicalDpiX() / 96, 300 * logicalDpiX() / 96);
  connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(&m_timer, &QTimer::timeout, this, &CVoteResult::OnTimer);
  m_timer.start(kTimerMs);
}

void CVoteResult::OnTimer() {
  const std::vector<VoteResult> results = m_requests.Results();
  if (static_cast<int>(results.size()) == m_shown) return;
  m_list->setRowCount(0);
  m_shown = static_cast<int>(results.size());
  if (results.empty()) return;
  const VoteResult& r = results.front();
  m_content->setText(QString::fromStdString(r.MSG));
  size_t all = 0;
  for (const VoteOptionResult& o : r.options) all += o.usernames.size();
  m_list->setRowCount(static_cast<int>(r.options.size()));
  for (size_t k = 0; k < r.options.size(); ++k) {
    const VoteOptionResult& o = r.options[k];
    SetReportRow(
        *m_list, static_cast<int>(k),
        {QString::fromStdString(o.name), QString::fromStdString(o.value), QString::number(o.usernames.size()),
         QString::fromStdString(votes::ShareText(o.usernames.size(), all)),
         QString::fromStdString(votes::VotersText(r, o))});
  }
}
