#include "client/shell/CDoModelDlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CDoModelDlg::CDoModelDlg(Kind kind, const std::string& requester, Answer answer, QWidget* parent)
    : QDialog(parent), m_kind(kind), m_requester(requester), m_answer(std::move(answer)) {
  setObjectName("226");
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowFlag(Qt::WindowStaysOnTopHint);
  m_text = new QLabel(this);
  m_text->setObjectName("1150");
  m_text->setTextFormat(Qt::PlainText);
  m_text->setWordWrap(true);
  m_text->setMinimumWidth(280);
  auto* yes = new QPushButton("是", this);
  yes->setObjectName("1");
  auto* no = new QPushButton("否", this);
  no->setObjectName("2");
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(yes);
  buttons->addWidget(no);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_text);
  layout->addLayout(buttons);
  connect(yes, &QPushButton::clicked, this, [this] { finish(true); });
  connect(no, &QPushButton::clicked, this, [this] { finish(false); });
  connect(this, &QDialog::rejected, this, [this] { finish(false); });
}

void CDoModelDlg::SetText(const std::string& caption, const std::string& text) {
  setWindowTitle(QString::fromStdString(caption));
  m_text->setText(QString::fromStdString(text));
}

QString CDoModelDlg::Text() const { return m_text->text(); }

void CDoModelDlg::finish(bool yes) {
  if (m_answered) return;
  m_answered = true;
  if (m_answer) m_answer(m_kind, m_requester, yes);
  if (yes)
    accept();
  else
    reject();
}
