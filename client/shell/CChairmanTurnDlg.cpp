#include "client/shell/CChairmanTurnDlg.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "ui/Prompter.h"

CChairmanTurnDlg::CChairmanTurnDlg(std::vector<videodialogs::MemberRow> members, std::string own,
                                   ui::Prompter& prompter, std::function<void(const std::string&)> transfer,
                                   QWidget* parent)
    : QDialog(parent),
      m_members(std::move(members)),
      m_own(std::move(own)),
      m_prompter(prompter),
      m_transfer(std::move(transfer)) {
  setObjectName("315");
  setWindowTitle("主席权限转移");
  m_list = new QTableWidget(0, 1, this);
  m_list->setObjectName("1102");
  m_list->setHorizontalHeaderLabels({"用户名称"});
  m_list->setColumnWidth(0, 250);
  m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_list->setSelectionMode(QAbstractItemView::SingleSelection);
  m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_list->setShowGrid(true);
  m_list->verticalHeader()->hide();
  m_rows = videodialogs::TransferRows(m_members, m_own);
  for (size_t i : m_rows) {
    const int row = m_list->rowCount();
    m_list->insertRow(row);
    m_list->setItem(row, 0, new QTableWidgetItem(QString::fromStdString(m_members[i].name)));
  }
  auto* ok = new QPushButton("确定");
  ok->setObjectName("1");
  auto* cancel = new QPushButton("取消");
  cancel->setObjectName("2");
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_list);
  layout->addLayout(buttons);
  connect(ok, &QPushButton::clicked, this, [this] { OnOk(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

std::optional<size_t> CChairmanTurnDlg::Chosen() const {
  const int row = m_list->currentRow();
  if (row < 0 || row >= static_cast<int>(m_rows.size()) || m_list->selectedItems().isEmpty())
    return std::nullopt;
  return m_rows[static_cast<size_t>(row)];
}

void CChairmanTurnDlg::OnOk() {
  switch (videodialogs::CheckTransfer(Chosen(), m_members, m_own)) {
    case videodialogs::TransferStep::NoChoice:
      m_prompter.Inform("提示", "请先在列表中选择一个用户");
      return;
    case videodialogs::TransferStep::Self:
      m_prompter.Inform("提示", "自己不能赋予自己主席权限");
      return;
    case videodialogs::TransferStep::Ask:
      break;
  }
  const std::string name = m_members[*Chosen()].name;
  m_prompter.Ask("提示", videodialogs::TransferQuestion(name),
                 [self = QPointer<CChairmanTurnDlg>(this), name](bool yes) {
                   if (!self) return;
                   if (yes && self->m_transfer) self->m_transfer(name);
                   self->accept();  // yes or no, the dialog ends
                 });
}
