#include "client/content/CMoreMsgDlg.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "client/content/rules/CChatHistory.h"
#include "client/controls/CMultiLineListBox.h"
#include "ui/Prompter.h"

CMoreMsgDlg::CMoreMsgDlg(CChatHistory& history, ui::Prompter& prompter, QWidget* parent)
    : QDialog(parent), m_history(history), m_prompter(prompter) {
  setObjectName("234");
  setWindowTitle("历史消息");
  resize(520, 420);
  m_list = new CMultiLineListBox(this);
  m_list->setObjectName("1102");
  auto* remove = new QPushButton("删除", this);
  remove->setObjectName("1162");
  auto* removeAll = new QPushButton("删除全部消息", this);
  removeAll->setObjectName("1184");
  auto* ok = new QPushButton("确定", this);
  ok->setObjectName("1");
  for (QPushButton* b : {remove, removeAll}) b->setAutoDefault(false);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(remove);
  buttons->addWidget(removeAll);
  buttons->addStretch();
  buttons->addWidget(ok);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_list);
  layout->addLayout(buttons);
  connect(remove, &QPushButton::clicked, this, [this] { OnDelete(); });
  connect(removeAll, &QPushButton::clicked, this, [this] { OnDeleteAll(); });
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);

  for (const std::string& text : m_history.Messages())
    m_list->InsertItem(QString::fromStdString(text), QColor(255, 255, 255), 0);
}

void CMoreMsgDlg::OnDelete() {
  if (m_list->count() == 0) return;
  const QList<QListWidgetItem*> chosen = m_list->selectedItems();
  QListWidgetItem* item = chosen.isEmpty() ? nullptr : chosen.front();
  const std::string text = item ? item->text().toStdString() : std::string();
  QPointer<CMoreMsgDlg> self(this);
  const int row = item ? m_list->row(item) : -1;
  m_prompter.Ask("提示", "是否删除消息", [self, row, text](bool yes) {
    if (!yes || !self) return;
    if (row >= 0 && row < self->m_list->count() && self->m_list->item(row)->text().toStdString() == text)
      delete self->m_list->takeItem(row);
    self->m_history.DeleteMessage(text);
  });
}

void CMoreMsgDlg::OnDeleteAll() {
  QPointer<CMoreMsgDlg> self(this);
  m_prompter.Ask("提示", "是否删除全部消息", [self](bool yes) {
    if (!yes || !self) return;
    self->m_list->clear();
    self->m_history.DeleteAllMessages();
  });
}
