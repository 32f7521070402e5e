#include "client/screen/ui/CSelShareTypeDlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

CSelShareTypeDlg::CSelShareTypeDlg(std::function<void(const speakrequest::Choice&)> ask, QWidget* parent)
    : QDialog(parent), m_ask(std::move(ask)) {
  setWindowTitle("请选择申请发言的类型");
  m_audio = new QCheckBox("音频", this);
  m_video = new QCheckBox("视频", this);
  m_screen = new QCheckBox("屏幕", this);
  m_document = new QCheckBox("文档", this);
  m_audio->setChecked(true);
  m_video->setChecked(true);
  // Audio always goes with the floor: a click checks it again.
  connect(m_audio, &QCheckBox::toggled, this, [this](bool on) {
    if (!on) m_audio->setChecked(true);
  });
  connect(m_screen, &QCheckBox::toggled, this, [this](bool on) {
    if (on) m_document->setChecked(false);
  });
  connect(m_document, &QCheckBox::toggled, this, [this](bool on) {
    if (on) m_screen->setChecked(false);
  });
  auto* boxes = new QHBoxLayout;
  for (QCheckBox* b : {m_audio, m_video, m_screen, m_document}) boxes->addWidget(b);
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* apply = buttons->addButton("申请", QDialogButtonBox::AcceptRole);
  apply->setDefault(true);
  buttons->addButton("取消", QDialogButtonBox::RejectRole);
  connect(buttons, &QDialogButtonBox::accepted, this, &CSelShareTypeDlg::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* column = new QVBoxLayout(this);
  column->addLayout(boxes);
  column->addWidget(buttons);
}

speakrequest::Choice CSelShareTypeDlg::Choice() const {
  return {m_video->isChecked(), m_screen->isChecked(), m_document->isChecked()};
}

void CSelShareTypeDlg::accept() {
  // The dialog closes first: the request may ask its own question.
  const speakrequest::Choice choice = Choice();
  QDialog::accept();
  if (m_ask) m_ask(choice);
}
