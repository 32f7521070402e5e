#include "client/content/CFlowTextSettingDlg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include <limits>

#include "client/controls/CBannerStatic.h"
#include "ui/Prompter.h"

namespace {

template <class W>
W* Named(W* w, int id) {
  w->setObjectName(QString::number(id));
  return w;
}

QPushButton* Button(const char* text, int id, QWidget* parent) {
  auto* b = Named(new QPushButton(text, parent), id);
  // No button is the default: Enter ends the dialog, as Esc does.
  b->setAutoDefault(false);
  return b;
}

}  // namespace

CFlowTextSettingDlg::CFlowTextSettingDlg(Host host, ui::Prompter& prompter, QWidget* parent)
    : QDialog(parent), m_host(std::move(host)), m_prompter(prompter) {
  setObjectName("280");
  setWindowTitle("即时公告设置");
  auto* layout = new QVBoxLayout(this);
  auto* previewGroup = new QGroupBox("滚动即时公告", this);
  auto* previewLayout = new QVBoxLayout(previewGroup);
  previewLayout->addWidget(m_preview = Named(new CBannerStatic(previewGroup), 1219));
  m_preview->setFixedHeight(24);
  layout->addWidget(previewGroup);
  auto* textGroup = new QGroupBox("文字", this);
  auto* textLayout = new QVBoxLayout(textGroup);
  textLayout->addWidget(m_text = Named(new QPlainTextEdit(textGroup), 1216));
  m_text->setFixedHeight(60);
  // Tab moves on, as in a dialog's edit; the text takes the first keys.
  m_text->setTabChangesFocus(true);
  m_text->setFocus();
  layout->addWidget(textGroup);

  auto* grid = new QGridLayout;
  QPushButton* background = Button("公告颜色", 1165, this);
  QPushButton* textColour = Button("文字颜色", 1166, this);
  grid->addWidget(background, 0, 0);
  grid->addWidget(textColour, 0, 1);
  grid->addWidget(new QLabel("位置", this), 0, 2);
  grid->addWidget(m_positions = Named(new QComboBox(this), 1036), 0, 3);
  m_positions->addItems({"居上", "居中", "居下"});
  const auto* digits = new QRegularExpressionValidator(QRegularExpression("[0-9]*"), this);
  grid->addWidget(new QLabel("时间(秒)", this), 1, 0);
  grid->addWidget(m_duration = Named(new QLineEdit(this), 1016), 1, 1);
  grid->addWidget(new QLabel("速度(倍)", this), 1, 2);
  grid->addWidget(m_speed = Named(new QLineEdit(this), 1217), 1, 3);
  m_duration->setValidator(digits);
  m_speed->setValidator(digits);
  layout->addLayout(grid);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  QPushButton* test = Button("测试", 1214, this);
  QPushButton* send = Button("确定", 1002, this);
  buttons->addWidget(test);
  buttons->addWidget(send);
  layout->addLayout(buttons);

  // The defaults of every opening.
  m_positions->setCurrentIndex(0);
  m_duration->setText(QString::number(kDefaultDuration));
  m_speed->setText(QString::number(kDefaultSpeed));
  m_preview->SetBkColor(m_background);
  m_preview->SetSpeed(kDefaultSpeed * 100);

  connect(background, &QPushButton::clicked, this, &CFlowTextSettingDlg::OnBackColour);
  connect(textColour, &QPushButton::clicked, this, &CFlowTextSettingDlg::OnTextColour);
  connect(test, &QPushButton::clicked, this, &CFlowTextSettingDlg::OnTest);
  connect(send, &QPushButton::clicked, this, &CFlowTextSettingDlg::OnSend);
  connect(m_positions, &QComboBox::currentIndexChanged, this, [this](int index) { m_position = index; });
}

int CFlowTextSettingDlg::number(const QLineEdit* edit) {
  int64_t n = 0;
  for (const QChar c : edit->text()) {
    if (c < '0' || c > '9') break;
    n = std::min<int64_t>(n * 10 + (c.unicode() - '0'), std::numeric_limits<int32_t>::max());
  }
  return int(n);
}

void CFlowTextSettingDlg::setPreviewText(const QString& text) {
  if (text.isEmpty()) return;
  const CTextPiece piece(text, m_textColour);
  if (!m_preview->SetPiece(0, piece)) m_preview->AddPiece(piece);
}

void CFlowTextSettingDlg::OnBackColour() {
  QPointer<CFlowTextSettingDlg> self(this);
  m_prompter.ChooseColour("公告颜色", kDefaultBackground, [self](std::optional<uint32_t> colour) {
    if (!self) return;
    // Cancelling gives the default back, not the previous choice.
    self->m_background = colour.value_or(kDefaultBackground);
    self->m_preview->SetBkColor(self->m_background);
  });
}

void CFlowTextSettingDlg::OnTextColour() {
  QPointer<CFlowTextSettingDlg> self(this);
  m_prompter.ChooseColour("文字颜色", kDefaultTextColour, [self](std::optional<uint32_t> colour) {
    if (!self) return;
    self->m_textColour = colour.value_or(kDefaultTextColour);
    self->setPreviewText(self->m_text->toPlainText());
  });
}

void CFlowTextSettingDlg::OnTest() {
  m_durationSeconds = number(m_duration);
  m_speedFactor = number(m_speed);
  const QString text = m_text->toPlainText();
  if (text.isEmpty()) return m_prompter.Inform("提示", kNoText);
  setPreviewText(text);
  m_preview->SetBkColor(m_background);
  m_preview->SetSpeed(int(std::min<int64_t>(int64_t(m_speedFactor) * 100, 1001)));
}

void CFlowTextSettingDlg::OnSend() {
  if (!m_host.isChairman || !m_host.isChairman()) return m_prompter.Inform("提示", kChairmanOnly);
  const QString text = m_text->toPlainText();
  if (text.isEmpty()) return m_prompter.Inform("提示", kNoText);
  m_durationSeconds = number(m_duration);
  m_speedFactor = number(m_speed);
  if (m_host.send)
    m_host.send(InstantNotice{text.toStdString(), m_durationSeconds, m_position, m_background, m_textColour,
                              m_speedFactor});
  accept();
}

void CFlowTextSettingDlg::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) return reject();
  QDialog::keyPressEvent(event);
}
