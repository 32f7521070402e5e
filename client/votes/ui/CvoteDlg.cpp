#include "client/votes/ui/CvoteDlg.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "client/controls/CEditListCtrl.h"
#include "client/votes/VoteRequests.h"
#include "client/votes/VoteRules.h"
#include "ui/Prompter.h"

CvoteDlg::CvoteDlg(VoteRequests& requests, ui::Prompter& prompter, const VoteInfo* editing, QWidget* parent)
    : QDialog(parent), m_requests(requests), m_prompter(prompter) {
  if (editing) m_editing = *editing;
  setWindowTitle("投票");
  setObjectName("CvoteDlg");
  m_multi = new QCheckBox("多选", this);
  m_named = new QCheckBox("是否记名投票", this);
  m_content = new QLineEdit(this);
  m_add = new QPushButton("+", this);
  m_remove = new QPushButton("-", this);
  m_options = new CEditListCtrl(this);
  m_options->setObjectName("list1102");
  m_ok = new QPushButton("确定", this);
  m_cancel = new QPushButton("取消", this);
  m_options->InsertColumn(0, "选项名称", 100 * logicalDpiX() / 96);
  m_options->InsertColumn(1, "投票项名称", 200 * logicalDpiX() / 96);

  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel("投票内容", this));
  top->addWidget(m_content, 1);
  auto* checks = new QHBoxLayout;
  checks->addWidget(m_multi);
  checks->addWidget(m_named);
  checks->addStretch();
  checks->addWidget(m_add);
  checks->addWidget(m_remove);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch();
  bottom->addWidget(m_ok);
  bottom->addWidget(m_cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(checks);
  layout->addWidget(m_options, 1);
  layout->addLayout(bottom);
  resize(360 * logicalDpiX() / 96, 320 * logicalDpiX() / 96);

  if (m_editing) {
    m_content->setText(QString::fromStdString(m_editing->MSG));
    m_multi->setChecked(m_editing->isMulti != "0");
    m_named->setChecked(m_editing->isSinged != "0");
    for (const VoteOption& o : m_editing->options) addRow(o.value);
  }
  connect(m_add, &QPushButton::clicked, this, &CvoteDlg::OnAdd);
  connect(m_remove, &QPushButton::clicked, this, &CvoteDlg::OnRemove);
  connect(m_ok, &QPushButton::clicked, this, &CvoteDlg::OnSave);
  connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CvoteDlg::addRow(const std::string& value) {
  const int row = m_options->InsertItem(m_rows, QString(QChar::fromLatin1(m_label)));
  m_options->SetItemText(row, 1, QString::fromStdString(value));
  ++m_label;
  ++m_rows;
}

void CvoteDlg::OnAdd() {
  if (const auto refusal = votes::AddOptionRefusal(m_rows)) return m_prompter.Inform("提示", *refusal);
  addRow({});
}

void CvoteDlg::OnRemove() {
  if (m_options->rowCount() == 0) return;
  m_options->removeRow(m_options->rowCount() - 1);
  --m_label;
  --m_rows;
}

std::vector<std::string> CvoteDlg::optionTexts() const {
  std::vector<std::string> texts;
  for (int r = 0; r < m_options->rowCount(); ++r) texts.push_back(m_options->GetItemText(r, 1).toStdString());
  return texts;
}

void CvoteDlg::OnSave() {
  const std::string content = m_content->text().toStdString();
  const std::vector<std::string> options = optionTexts();
  if (const auto refusal = votes::CheckVote(content, options)) return m_prompter.Inform("提示", *refusal);
  const bool multi = m_multi->isChecked(), named = m_named->isChecked();
  const std::string text = votes::VoteDocument(m_editing ? &*m_editing : nullptr, content, multi, named,
                                               m_requests.Room(), options);
  if (!VoteRequests::Fits(text)) return m_prompter.Inform("提示", kTooLong);
  m_prompter.Ask("提示", "是否确定保存投票", [this, text](bool yes) {
    if (!yes) return;
    m_requests.SendText(m_editing ? 2 : 0, text);
    accept();
  });
}
