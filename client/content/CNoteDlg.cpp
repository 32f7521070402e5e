#include "client/content/CNoteDlg.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "client/controls/CRichEditCtrlEx.h"
#include "ui/Prompter.h"

CNoteDlg::CNoteDlg(Host host, ui::Prompter& prompter, QWidget* parent)
    : QDialog(parent), m_host(std::move(host)), m_prompter(prompter) {
  setObjectName("338");
  setWindowTitle("个人笔记");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_edit = new CRichEditCtrlEx(this));
  m_edit->setObjectName("1014");
  m_edit->setTabChangesFocus(true);
  auto* buttons = new QHBoxLayout;
  auto* format = new QPushButton("格式", this);
  format->setObjectName("1026");
  auto* submit = new QPushButton("提交", this);
  submit->setObjectName("1078");
  for (QPushButton* b : {format, submit}) b->setAutoDefault(false);
  buttons->addWidget(format);
  buttons->addStretch();
  buttons->addWidget(submit);
  layout->addLayout(buttons);
  resize(420, 360);

  QTextCharFormat normal;
  normal.setFontFamilies({"宋体"});
  normal.setFontPointSize(10);
  normal.setForeground(Qt::black);
  normal.setVerticalAlignment(QTextCharFormat::AlignNormal);
  m_edit->SetDefaultCharFormat(normal);
  m_edit->setPlainText(kStartText);
  connect(format, &QPushButton::clicked, m_edit, &CRichEditCtrlEx::OnFont);
  connect(submit, &QPushButton::clicked, this, &CNoteDlg::SubmitNote);
}

void CNoteDlg::RequestNote() {
  if (m_host.request) m_host.request();
}

void CNoteDlg::SubmitNote() {
  QPointer<CNoteDlg> self(this);
  m_prompter.Ask("提示", kQuestion, [self](bool yes) {
    if (!self || !yes || !self->m_host.submit) return;
    if (self->m_host.submit(self->m_edit->GetRtf()) == NoteSend::TooLarge)
      self->m_prompter.Inform("提示", kTooLarge);
  });
}

void CNoteDlg::SetNoteText(const std::string& rtf) { m_edit->SetRtf(rtf); }
