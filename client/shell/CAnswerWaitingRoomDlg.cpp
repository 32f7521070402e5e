#include "client/shell/CAnswerWaitingRoomDlg.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

CAnswerWaitingRoomDlg::CAnswerWaitingRoomDlg(Hooks hooks, QWidget* parent)
    : QDialog(parent), m_hooks(std::move(hooks)) {
  setObjectName("359");
  setWindowTitle("审批等候室");
  QFont font = this->font();
  font.setPointSizeF(font.pointSizeF() * 1.2);
  m_list = new QListWidget(this);
  m_list->setObjectName("1102");
  m_list->setFont(font);
  m_all = new QCheckBox("全选", this);
  m_all->setObjectName("1264");
  m_all->setFont(font);
  auto* approve = new QPushButton("审核通过", this);
  approve->setObjectName("1");
  approve->setDefault(true);
  auto* refuse = new QPushButton("审核不通过", this);
  refuse->setObjectName("2");
  refuse->setAutoDefault(false);
  auto* refresh = new QPushButton("刷新", this);
  refresh->setObjectName("1000");
  refresh->setAutoDefault(false);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(m_all);
  buttons->addStretch();
  buttons->addWidget(refresh);
  buttons->addWidget(approve);
  buttons->addWidget(refuse);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_list);
  layout->addLayout(buttons);
  connect(approve, &QPushButton::clicked, this, [this] { OnAnswer(true); });
  connect(refuse, &QPushButton::clicked, this, [this] { OnAnswer(false); });
  connect(refresh, &QPushButton::clicked, this, [this] { OnRefresh(); });
  connect(m_all, &QCheckBox::clicked, this, [this](bool on) { OnSelectAll(on); });
  resize(360, 320);
  if (m_hooks.query) m_hooks.query();
}

void CAnswerWaitingRoomDlg::clear() {
  m_list->clear();
  m_all->setChecked(false);
}

void CAnswerWaitingRoomDlg::OnWaitingListReady() {
  clear();
  if (!m_hooks.waiting) return;
  for (const std::string& name : m_hooks.waiting()) {
    auto* item = new QListWidgetItem(QString::fromStdString(name), m_list);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
  }
}

void CAnswerWaitingRoomDlg::OnRefresh() {
  clear();
  if (m_hooks.refresh) m_hooks.refresh();
}

std::vector<std::string> CAnswerWaitingRoomDlg::Checked() const {
  std::vector<std::string> names;
  for (int i = 0; i < m_list->count(); ++i)
    if (m_list->item(i)->checkState() == Qt::Checked) names.push_back(m_list->item(i)->text().toStdString());
  return names;
}

void CAnswerWaitingRoomDlg::OnAnswer(bool admit) {
  const std::vector<std::string> names = Checked();
  clear();
  if (m_hooks.answer) m_hooks.answer(names, admit);
}

void CAnswerWaitingRoomDlg::OnSelectAll(bool on) {
  for (int i = 0; i < m_list->count(); ++i) m_list->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}
