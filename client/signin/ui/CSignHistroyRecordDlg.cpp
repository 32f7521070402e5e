#include "client/signin/ui/CSignHistroyRecordDlg.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "client/signin/CoreSignInLink.h"
#include "client/signin/SignInExport.h"
#include "client/signin/ui/SignInLists.h"
#include "ui/Prompter.h"

CSignHistroyRecordDlg::CSignHistroyRecordDlg(CoreSignInLink& link, ui::Prompter& prompter, QWidget* parent)
    : QWidget(parent), m_link(link), m_prompter(prompter) {
  setObjectName("CSignHistroyRecordDlg");
  m_list = new QTableWidget(this);
  m_list->setObjectName("list1257");
  SetUpSignInList(*m_list);
  m_content = new QLineEdit(this);
  m_content->setReadOnly(true);
  m_names = new QLineEdit(this);
  m_names->setReadOnly(true);
  m_clear = new QPushButton("清空历史记录", this);
  m_export = new QPushButton("导出数据", this);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(m_clear);
  buttons->addWidget(m_export);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Grouped("签到信息", m_list, this), 1);
  layout->addWidget(Grouped("签到内容", m_content, this));
  layout->addWidget(Grouped("签到人员", m_names, this));
  layout->addLayout(buttons);
  connect(m_list, &QTableWidget::itemSelectionChanged, this, &CSignHistroyRecordDlg::OnClickList);
  connect(m_clear, &QPushButton::clicked, this, &CSignHistroyRecordDlg::OnClear);
  connect(m_export, &QPushButton::clicked, this, &CSignHistroyRecordDlg::OnExport);
  connect(&m_timer, &QTimer::timeout, this, &CSignHistroyRecordDlg::OnTimer);
  m_timer.start(kTimerMs);
}

void CSignHistroyRecordDlg::RequestHistory() { m_link.RequestHistory(); }

void CSignHistroyRecordDlg::OnTimer() {
  const std::vector<CSignRecord> history = m_link.History();
  if (static_cast<int>(history.size()) == m_shown) return;
  const QSignalBlocker quiet(m_list);
  m_list->setRowCount(0);
  m_list->setRowCount(static_cast<int>(history.size()));
  for (size_t i = 0; i < history.size(); ++i)
    SetReportRow(*m_list, static_cast<int>(i),
                 {QString::number(i + 1), QString::fromStdString(history[i].signTime),
                  QString::number(history[i].count), "结束"},
                 true);
  m_shown = static_cast<int>(history.size());
}

void CSignHistroyRecordDlg::OnClickList() {
  const auto rows = m_list->selectionModel()->selectedRows();
  if (rows.isEmpty()) return;
  const std::vector<CSignRecord> history = m_link.History();
  const int row = rows.front().row();
  if (row < 0 || row >= static_cast<int>(history.size())) return;
  m_names->setText(QString::fromStdString(history[static_cast<size_t>(row)].userNames));
  m_content->setText(QString::fromStdString(history[static_cast<size_t>(row)].content));
}

void CSignHistroyRecordDlg::OnClear() {
  m_prompter.Ask("提示", "是否删除这个会议室所有历史的签到记录", [this](bool yes) {
    if (!yes) return;
    // The rows go now; the history and the number shown stay until a reply
    // brings another number of records.
    m_list->setRowCount(0);
    m_content->clear();
    m_names->clear();
    m_link.ClearHistory();
  });
}

void CSignHistroyRecordDlg::OnExport() {
  ui::Prompter::FileChoice choice;
  choice.mode = ui::Prompter::FileChoice::Save;
  choice.caption = "导出数据";
  choice.filter = "(*.xlsx)";
  choice.suffix = "xlsx";
  choice.name = kFileName;
  m_prompter.ChooseFile(choice, [this](std::string path) {
    if (path.empty()) return;
    const std::string failure = signin::ExportHistory(m_link.History(), m_link.RoomName(), path);
    m_prompter.Inform("提示", failure.empty() ? "生成Excel成功" : failure);
  });
}
